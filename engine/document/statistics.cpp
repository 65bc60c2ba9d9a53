/*
 * Builds the statistics report as text lines and hands it to the help view, to go after the first
 * line that starts with "###". Five heading lines come first, then the 256 byte counts, four to a
 * row. The helpers append to a row string that the main loop clears after each push.
 */
#include "statistics.h"

#include <algorithm>
#include <vector>

#include "cp1251.h"
#include "hex_rows.h"

namespace engine {
namespace {

// The count zero-padded to `width` digits.
void AppendDigits(std::string& line, std::int64_t count, std::size_t width) {
    auto n = static_cast<std::uint64_t>(std::max<std::int64_t>(count, 0));
    const std::size_t at = line.size();
    // Digits are filled in from the right over the zeros. A count wider than `width` loses its
    // high digits (12345 in 4 gives "2345"), so the caller caps the count or widens the column
    // first.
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

// "c XX : NNNN   " for the byte value k.
void AppendEntry(std::string& line, int k, std::int64_t count, std::size_t width) {
    // Control bytes show as a blank, so a tab or line end cannot break the row.
    line += k >= 0x20 ? static_cast<char>(k) : ' ';
    line += ' ';
    auto h = ByteToHex(static_cast<std::uint8_t>(k));
    line.append(h.data(), 2);
    line += " : ";
    AppendDigits(line, count, width);
    line += "   ";
}

}  // namespace

bool WriteStatistics(HelpView& help, const std::string& inputFileName, std::int64_t fileSize,
                     std::int64_t lineEnds, std::int64_t maxLineLength,
                     const std::array<std::int64_t, 256>& byteCounts, int& statisticsLine,
                     Rules rules) {
    std::int64_t marker = -1;
    for (std::int64_t i = 0; i < help.count(); ++i) {
        if (help.line(i).starts_with("###")) {
            marker = i;
            break;
        }
    }
    if (marker < 0) return false;
    std::vector<std::string> report;
    report.push_back(std::string("Статистика по файлу "_w) + inputFileName);
    report.push_back(std::string("Размер : "_w) + std::to_string(fileSize) + std::string(" байт"_w));
    report.push_back(std::string("Строк : "_w) + std::to_string(lineEnds));
    report.push_back(std::string("Макс.длина строки : "_w) + std::to_string(maxLineLength));
    report.emplace_back("Частоты символов в файле : "_w);
    // Four is the minimum: a largest count of 123456 widens every column to 6 under the True
    // rules.
    std::size_t width = 4;
    if (rules == Rules::True)
        for (std::int64_t count : byteCounts) width = std::max(width, DigitCount(count));
    std::string line;
    for (int k = 0; k < 256; ++k) {
        const std::int64_t count = byteCounts[static_cast<std::size_t>(k)];
        AppendEntry(line, k, rules == Rules::True ? count : std::min<std::int64_t>(count, 9999),
                    width);
        // 255 % 4 is 3, so the last row is pushed too and nothing is left over.
        if (k % 4 == 3) {
            report.push_back(line);
            line.clear();
        }
    }
    help.replaceAfter(marker, report);
    statisticsLine = static_cast<int>(marker);
    return true;
}

}  // namespace engine
