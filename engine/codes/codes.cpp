#include "codes.h"

#include <vector>

namespace engine {
namespace {

constexpr bool RowsInIdOrder() {
    for (std::size_t i = 0; i < std::size(kCodes); ++i)
        if (static_cast<std::size_t>(kCodes[i].id) != i) return false;
    return true;
}
static_assert(RowsInIdOrder(), "CodeOf indexes the table by id");

// A family is named by its first row, which is of the family itself.
constexpr bool FamiliesNamedByFirst() {
    for (const CodeInfo& c : kCodes) {
        const CodeInfo& head = kCodes[static_cast<std::size_t>(c.family)];
        if (head.family != head.id || head.id > c.id || head.decoding != c.decoding) return false;
    }
    return true;
}
static_assert(FamiliesNamedByFirst());

// That every row has its tables is checked by the tests, not here: GCC's null-pointer sanitizer
// keeps it from taking the address of a table as non-null at compile time.

// The first codes come first, so that the menus keep their items' places.
constexpr bool SeparatorSplitsOnce() {
    bool after = false;
    for (const CodeInfo& c : kCodes) {
        if (after && !c.afterSeparator) return false;
        after = c.afterSeparator;
    }
    return true;
}
static_assert(SeparatorSplitsOnce());

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool Names(const CodeInfo& c, std::string_view wanted) {
    // iconv's name too, so that a command line written for iconv works as it is.
    if (SameName(c.name, wanted) || (!c.iconvName.empty() && SameName(c.iconvName, wanted)))
        return true;
    std::string_view rest = c.aliases;
    while (!rest.empty()) {
        std::size_t blank = rest.find(' ');
        std::string_view alias = rest.substr(0, blank);
        if (!alias.empty() && SameName(alias, wanted)) return true;
        if (blank == std::string_view::npos) break;
        rest.remove_prefix(blank + 1);
    }
    return false;
}

}  // namespace

std::optional<Code> FindCode(std::string_view nameOrAlias) {
    for (const CodeInfo& c : kCodes)
        if (Names(c, nameOrAlias)) return c.id;
    return std::nullopt;
}

std::string CodeNames(bool writable) {
    std::vector<std::string_view> names;
    for (const CodeInfo& c : kCodes)
        if (writable ? c.writable() : c.readable()) names.push_back(c.name);
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
        out += names[i];
    }
    return out;
}

}  // namespace engine
