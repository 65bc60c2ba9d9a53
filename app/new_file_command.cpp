/*
 * Chooses the input file and resets what belonged to the previous one, leaving the reading to
 * mnuReadClick. That command comes back here when no name is set, with the flag false, so that the
 * file is not read twice.
 */
#include <unistd.h>

#include <climits>

#include "cp1251.h"
#include "read_command.h"

namespace engine {
namespace {
std::string CurrentDirectory() {
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}
}  // namespace

void mnuNewFileClick(Session& s, bool fromNewFileItem) {
    std::string start = s.state.InputFileName.empty() ? CurrentDirectory() : s.state.InputFileName;
    std::string name = s.dialogs.SelectInputFile("Укажите имя входного файла"_w, start, "");
    if (name.empty() || name == s.state.InputFileName) return;
    ChooseInputFile(s, name);
    if (fromNewFileItem) mnuReadClick(s, std::nullopt);
}

void ChooseInputFile(Session& s, const std::string& name) {
    s.state.ShowHeaderNotice = true;
    // The runs belong to the old file's lines; kept, they would be applied to the new one.
    s.state.LineRuns.clear();
    s.state.InputFileName = name;
    std::string caption = std::string("Просмотр и перекодировка файла "_w) + name;
    s.window.setCaption(caption);
    s.text.clear();
    s.text.setHint(caption);
    s.hex.clear();
    s.hex.setHint(caption);
}

}  // namespace engine
