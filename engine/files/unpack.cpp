#include "unpack.h"

#include <array>
#include <string_view>

#include "block_file.h"

namespace engine {
namespace {

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kBase64Header = "CONTENT-TRANSFER-ENCODING: BASE64";

constexpr std::array<int, 256> kBase64Digit = [] {
    std::array<int, 256> t{};
    t.fill(-1);
    for (std::size_t i = 0; i < kBase64Alphabet.size(); ++i)
        t[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<int>(i);
    return t;
}();

void Store3(std::uint8_t* buf, std::int32_t& w, std::uint32_t v, int keep) {
    const std::uint8_t bytes[3] = {static_cast<std::uint8_t>(v >> 16),
                                   static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    for (int k = 0; k < keep; ++k) buf[w++] = bytes[k];
}

std::uint8_t UpperAscii(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') ? c - 0x20 : c;
}

bool HeaderEndsAt(const std::uint8_t* buf, std::int32_t k) {
    if (buf[k + 1] != 0x0D || buf[k + 2] != 0x0A || buf[k + 3] != 0x0D || buf[k + 4] != 0x0A)
        return false;
    for (std::int32_t j = 0; j < 33; ++j)
        if (UpperAscii(buf[k - 32 + j]) != static_cast<std::uint8_t>(kBase64Header[j]))
            return false;
    return true;
}

}  // namespace

std::uint8_t NextUuDigit(BlockFile& block) {
    ++block.ScanPos;
    return static_cast<std::uint8_t>(block.BlockBuffer[block.ScanPos] - 0x20) & 0x3F;
}

void UnpackUuBlock(BlockFile& block) {
    std::uint8_t* buf = block.BlockBuffer;
    const std::int32_t count = block.BufferCount;
    std::int32_t w = 1;
    while (block.ScanPos < count) {
        std::uint8_t first = buf[block.ScanPos + 1];
        block.UnpackEnd = first >= 0x21 && first <= 0x5F;
        const bool encoded = block.UnpackEnd;
        if (encoded) {
            ++block.ScanPos;  // the length byte: not used
            // An encoded line whose first byte ends the block yields nothing.
            while (block.ScanPos < count) {
                // A group cut short by the end of the block yields the whole bytes its digits
                // complete (two digits one byte, three digits two), like a Base64 tail; the
                // missing digits count as 0. So no byte is stored past the last one read.
                std::uint32_t v = 0;
                int digits = 0;
                for (; digits < 4 && block.ScanPos < count; ++digits)
                    v |= NextUuDigit(block) << (18 - 6 * digits);
                Store3(buf, w, v, digits == 4 ? 3 : digits - 1 > 0 ? digits - 1 : 0);
                if (block.ScanPos >= count || buf[block.ScanPos + 1] < 0x20) break;
            }
        }
        while (block.ScanPos < count) {
            std::uint8_t b = buf[++block.ScanPos];
            if (!encoded) buf[w++] = b;
            if (b == 0x0A) break;
        }
    }
    block.BufferCount = w - 1;
}

int NextBase64Digit(BlockFile& block) {
    if (block.UnpackEnd) return 0;
    const std::uint8_t* buf = block.BlockBuffer;
    while (block.ScanPos < block.BufferCount && buf[block.ScanPos + 1] <= 0x20) ++block.ScanPos;
    if (block.ScanPos >= block.BufferCount) {
        // Nothing left: taken as if an "=" stood here.
        block.UnpackEnd = true;
        return -1;
    }
    std::uint8_t c = buf[++block.ScanPos];
    if (c == '=') block.UnpackEnd = true;
    return kBase64Digit[c];
}

void UnpackBase64Block(BlockFile& block) {
    std::uint8_t* buf = block.BlockBuffer;
    while (block.BufferCount > 0 && buf[block.BufferCount] == '=') --block.BufferCount;

    block.ScanPos = 0;
    if (block.BufferCount >= 37) {
        for (std::int32_t k = 33; k <= block.BufferCount - 4; ++k) {
            if (HeaderEndsAt(buf, k)) {
                block.ScanPos = k - 32;
                break;
            }
        }
    }
    if (block.ScanPos == 0) return;

    const std::int32_t h = block.ScanPos;
    std::int32_t w = h + 37;
    block.ScanPos = h + 36;
    block.UnpackEnd = false;
    for (;;) {
        std::uint32_t v = 0;
        int keep = 3;
        for (int j = 0; j < 4; ++j) {
            bool endedBefore = block.UnpackEnd;
            auto d = static_cast<std::uint8_t>(NextBase64Digit(block));
            v |= static_cast<std::uint32_t>(d) << (18 - 6 * j);
            // The digit that ended the data keeps only the bytes the digits before it complete.
            if (!endedBefore && block.UnpackEnd) keep = j >= 2 ? j - 1 : 0;
        }
        // Only what the 24 bits hold; a 255 digit spills into the digit before it, as the OR says.
        Store3(buf, w, v & 0xFFFFFF, keep);
        if (block.UnpackEnd || block.ScanPos >= block.BufferCount) break;
    }
    block.BufferCount = w - 1;
}

}  // namespace engine
