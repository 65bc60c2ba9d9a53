#pragma once
// How a file's bytes are taken before they are read, and how written lines end: what a read and
// a write are told, whichever menu or option chose it.

namespace engine {

// Mail: the whole file read as letters (MIME), by a LetterReader (letter_reader.h).
enum class Unpacking { None, Base64, Uu, QuotedPrintable, Mail };
enum class LineEnds { Dos, Unix };

}  // namespace engine
