#pragma once
// The window's one conversion point between the engine's bytes and Qt's strings. The engine keeps
// every text as Windows-1251 bytes; the window only decodes them for display.

#include <QString>
#include <string>
#include <string_view>

#include "line_text.h"

namespace recode {

// File contents (lines, rows): Windows-1251 bytes to a QString, one byte per character.
QString FromCp1251(std::string_view bytes);
// Back to Windows-1251 for texts the user may have typed (the help view); '?' where it has no byte.
std::string ToCp1251(const QString& text);
// Captions, hints, notices and help lines: Windows-1251 with file names in the system's bytes.
QString FromMessage(std::string_view bytes);

// A line of the text view as it is shown: its controls as their pictures (engine::ControlPicture),
// one character for one, so that a place in the line is the same place in what is shown.
QString ShownLine(engine::LineText line);
// Whether a character is a control that no view passes as it is.
bool IsPicturedControl(QChar c);

}  // namespace recode
