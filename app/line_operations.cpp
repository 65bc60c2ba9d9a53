/*
 * Edits the lines held by the text view, without writing to the file. Cutting and transliteration
 * work on the selected lines with the busy cursor on and the help view in front, and bring the
 * text view back before telling that nothing was selected. Tab expansion needs no selection.
 */
#include "line_operations.h"

#include <string>

#include "code_pages.h"
#include "cp1251.h"
#include "true_tables.h"
#include "utf_decoders.h"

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

void mnuTabsClick(Session& s) {
    if (ExpandTabsOfLines(s.text)) s.state.TextChanged = true;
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
        const LineText line = s.text.lineText(i);
        const auto* p = reinterpret_cast<const std::uint8_t*>(line.bytes().data());
        const std::uint8_t* const end = p + line.bytes().size();
        while (p < end) {
            // A character the Windows code lacks has no letters to spell it; it stays.
            const std::uint8_t* from = p;
            // Both branches move p past one character, so from..p are exactly its bytes. A
            // negative w means Windows-1251 has no such character.
            const int w = line.wide() ? WindowsByteOf(NextOfValidUtf8(p)) : *p++;
            // In a wide line the characters at 0x80 to 0xBF also keep their UTF-8 bytes; in a
            // Windows line such bytes go through WinToLatin like the rest.
            if (w < 0 || (line.wide() && w >= 0x80 && w < 0xC0)) {
                latin.append(reinterpret_cast<const char*>(from), static_cast<std::size_t>(p - from));
                continue;
            }
            WriteBytes out = WinToLatin(static_cast<std::uint8_t>(w));
            latin.append(reinterpret_cast<const char*>(out.bytes.data()), out.count);
        }
        // The line's form is kept, because the characters copied unchanged are still in it.
        s.text.replaceLine(i, {latin, line.form()});
    }
    s.window.setBusyCursor(false);
    ShowView(s, kTextView);
    if (!metSelected) s.dialogs.ShowNotice("Укажите диапазон строк!"_w, NoticeKind::Confirmation);
}

}  // namespace engine
