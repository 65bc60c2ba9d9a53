/*
 * Fills the help view from HelpText() and answers the window's caption queries by copying what the
 * caption functions return into new strings.
 */
#include "memory_ports.h"

#include "codes.h"
#include "help_text.h"

namespace engine {

MemoryHelpView::MemoryHelpView() {
    for (auto line : HelpText()) lines.emplace_back(line);
}

std::string MemoryWindow::readCodeCaption(ReadCode code) const {
    return std::string(ReadCodeCaption(code));
}
std::string MemoryWindow::writeCodeCaption(WriteCode code) const {
    return std::string(WriteCodeCaption(code));
}

}  // namespace engine
