#include "statistics.h"

#include <algorithm>
#include <vector>

#include "codes.h"
#include "cp1251.h"
#include "hex_rows.h"
#include "ports.h"

namespace engine {
namespace {

// The count zero-padded to `width` digits.
void AppendDigits(std::string& line, std::int64_t count, std::size_t width) {
    auto n = static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0));
    const std::size_t at = line.size();
    line.append(width, '0');
    for (std::size_t k = width; k > 0 && n > 0; --k, n /= 10)
        line[at + k - 1] = static_cast<char>('0' + n % 10);
}

std::size_t DigitCount(std::int64_t count) {
    std::size_t digits = 1;
    for (auto n = static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0)); n >= 10; n /= 10)
        ++digits;
    return digits;
}

// The true rules' label of byte value k: the character the read code makes of it, one column
// wide. A control below 0x20 is a blank, as in the classic report; DEL and the C1 controls stay
// themselves, for the views to show as their pictures; the soft hyphen, which shows as nothing,
// is shown as the sign editors give it; a byte that is no character of its own in the code (part
// of a UTF-16 character, one of UTF-8's or BESM-6's upper half), or one that would not be seen
// (a format character), as a middle dot. A character the Windows code lacks (KOI-8's and DOS's
// box drawing) is put in UTF-8: the views and perekod-cli show a line's well-formed UTF-8 as
// such and its other bytes as Windows-1251, and a label is always followed by a blank, so no
// Windows-1251 label can run into a UTF-8 one.
std::string TrueLabel(int k, Code code) {
    const CodeInfo& info = CodeOf(code);
    const std::string kNoCharacter(1, static_cast<char>(0xB7));  // ·
    if (k < 0x20) return " ";
    if (k < 0x80) {
        if (info.decoding == Decoding::Utf16) return kNoCharacter;
        return std::string(1, static_cast<char>(k));
    }
    char32_t c = 0;
    if (info.decoding == Decoding::Bytes && info.unicode)
        c = (*info.unicode)[static_cast<std::size_t>(k - 0x80)];
    else if (info.decoding == Decoding::Bytes)
        c = Cp1251CodePoint(static_cast<std::uint8_t>(k));
    if (c == 0) return kNoCharacter;
    if (c == 0xAD) return std::string(1, static_cast<char>(0xAC));  // ¬
    const int windows = detail::Cp1251ByteOf(c);
    if (windows >= 0) return std::string(1, static_cast<char>(windows));
    const bool unseen = c < 0xA0 || (c >= 0x200B && c <= 0x200F) ||
                        (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
                        c == 0xFEFF;
    if (unseen) return kNoCharacter;
    std::string utf8;
    AppendUtf8(utf8, c);
    return utf8;
}

// "c XX : NNNN   " for the byte value k.
void AppendEntry(std::string& line, int k, std::int64_t count, std::size_t width,
                 Rules rules, Code code) {
    if (rules == Rules::True)
        line += TrueLabel(k, code);
    else
        line += k >= 0x20 ? static_cast<char>(k) : ' ';
    line += ' ';
    auto h = ByteToHex(static_cast<std::uint8_t>(k));
    line.append(h.data(), 2);
    line += " : ";
    AppendDigits(line, count, width);
    line += "   ";
}

}  // namespace

std::vector<std::string> StatisticsReport(const std::string& inputFileName, std::int64_t fileSize,
                                          std::int64_t lineEnds, std::int64_t maxLineLength,
                                          const std::array<std::int64_t, 256>& byteCounts,
                                          Rules rules, Code code) {
    std::vector<std::string> report;
    report.push_back(std::string("Статистика по файлу "_w) + inputFileName);
    report.push_back(std::string("Размер : "_w) + std::to_string(fileSize) + std::string(" байт"_w));
    report.push_back(std::string("Строк : "_w) + std::to_string(lineEnds));
    report.push_back(std::string("Макс.длина строки : "_w) + std::to_string(maxLineLength));
    report.emplace_back("Частоты символов в файле : "_w);
    std::size_t width = 4;
    if (rules == Rules::True)
        for (std::int64_t count : byteCounts) width = std::max(width, DigitCount(count));
    std::string line;
    for (int k = 0; k < 256; ++k) {
        const std::int64_t count = byteCounts[static_cast<std::size_t>(k)];
        AppendEntry(line, k, rules == Rules::True ? count : std::min<std::int64_t>(count, 9999),
                    width, rules, code);
        if (k % 4 == 3) {
            report.push_back(line);
            line.clear();
        }
    }
    return report;
}

bool WriteStatistics(HelpView& help, const std::string& inputFileName, std::int64_t fileSize,
                     std::int64_t lineEnds, std::int64_t maxLineLength,
                     const std::array<std::int64_t, 256>& byteCounts, int& statisticsLine,
                     Rules rules, Code code) {
    std::int64_t marker = -1;
    for (std::int64_t i = 0; i < help.count(); ++i) {
        if (help.line(i).starts_with("###")) {
            marker = i;
            break;
        }
    }
    if (marker < 0) return false;
    help.replaceAfter(marker, StatisticsReport(inputFileName, fileSize, lineEnds, maxLineLength,
                                               byteCounts, rules, code));
    statisticsLine = static_cast<int>(marker);
    return true;
}

}  // namespace engine
