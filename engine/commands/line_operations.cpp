/*
 * Menu commands that rewrite the session's text in place: one removes the selected lines, one
 * turns tabs into blanks in every line, one puts the selected lines into Latin letters. The two
 * that work on a selection show the help view and a busy cursor meanwhile, and give a notice if
 * nothing was selected.
 */
#include "line_operations.h"

#include <string>

#include "code_pages.h"
#include "cp1251.h"

namespace engine {

void mnuCutSelectedClick(Session& s) {
    s.window.setBusyCursor(true);
    ShowView(s, kHelpView);
    std::int64_t cut = s.text.removeSelected();
    if (cut > 0) s.state.TextChanged = true;
    s.window.setBusyCursor(false);
    ShowView(s, kTextView);
    if (cut == 0)
        s.dialogs.ShowNotice("У Вас ни одной строки не выделено !"_w, NoticeKind::Confirmation);
}

// Clears out before reading line, so line must not view out's own buffer. Returns whether a tab
// was met.
bool ExpandTabs(std::string_view line, std::string& out) {
    out.clear();
    bool tab = false;
    for (char c : line) {
        if (c != '\t') {
            out += c;
            continue;
        }
        tab = true;
        // Stops stand every 8 bytes of output: after "ab" a tab adds 6 blanks, after 8 bytes a
        // full 8.
        out.append(8 - out.size() % 8, ' ');
    }
    return tab;
}

void mnuTabsClick(Session& s) {
    std::string expanded;
    const std::int64_t n = s.text.count();
    for (std::int64_t i = 0; i < n; ++i) {
        if (ExpandTabs(s.text.line(i), expanded)) s.state.TextChanged = true;
        s.text.replace(i, expanded);
    }
}

void mnuBackToLatinClick(Session& s) {
    bool metSelected = false;
    s.window.setBusyCursor(true);
    ShowView(s, kHelpView);
    std::string latin;
    const std::int64_t n = s.text.count();
    for (std::int64_t i = 0; i < n; ++i) {
        if (!s.text.isSelected(i)) continue;
        metSelected = true;
        latin.clear();
        for (char c : s.text.line(i)) {
            WriteBytes out = WinToLatin(static_cast<std::uint8_t>(c));
            // One byte may give several, hence the separate buffer.
            latin.append(reinterpret_cast<const char*>(out.bytes.data()), out.count);
        }
        s.text.replace(i, latin);
    }
    s.window.setBusyCursor(false);
    ShowView(s, kTextView);
    if (!metSelected) s.dialogs.ShowNotice("Укажите диапазон строк!"_w, NoticeKind::Confirmation);
}

}  // namespace engine
