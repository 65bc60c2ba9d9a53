#include "statistics.h"

#include <algorithm>

#include "cp1251.h"
#include "hex_rows.h"

namespace engine {
namespace {

std::string FourDigits(std::int64_t count) {
    auto n = static_cast<int>(std::clamp<std::int64_t>(count, 0, 9999));
    std::string s(4, '0');
    for (int k = 3; k >= 0; --k, n /= 10)
        s[static_cast<std::size_t>(k)] = static_cast<char>('0' + n % 10);
    return s;
}

// "c XX : NNNN   " for the byte value k.
void AppendEntry(std::string& line, int k, std::int64_t count) {
    line += k >= 0x20 ? static_cast<char>(k) : ' ';
    line += ' ';
    auto h = ByteToHex(static_cast<std::uint8_t>(k));
    line.append(h.data(), 2);
    line += " : ";
    line += FourDigits(count);
    line += "   ";
}

}  // namespace

bool WriteStatistics(HelpView& help, const std::string& inputFileName, std::int64_t fileSize,
                     std::int64_t lineEnds, std::int64_t maxLineLength,
                     const std::array<std::int64_t, 256>& byteCounts, int& statisticsLine) {
    std::int64_t marker = -1;
    for (std::int64_t i = 0; i < help.count(); ++i) {
        if (help.line(i).starts_with("###")) {
            marker = i;
            break;
        }
    }
    if (marker < 0) return false;
    for (std::int64_t i = help.count() - 1; i > marker; --i) help.remove(i);

    help.append(std::string("Статистика по файлу "_w) + inputFileName);
    help.append(std::string("Размер : "_w) + std::to_string(fileSize) + std::string(" байт"_w));
    help.append(std::string("Строк : "_w) + std::to_string(lineEnds));
    help.append(std::string("Макс.длина строки : "_w) + std::to_string(maxLineLength));
    help.append("Частоты символов в файле : "_w);
    std::string line;
    for (int k = 0; k < 256; ++k) {
        AppendEntry(line, k, byteCounts[static_cast<std::size_t>(k)]);
        if (k % 4 == 3) {
            help.append(line);
            line.clear();
        }
    }
    statisticsLine = static_cast<int>(marker);
    return true;
}

}  // namespace engine
