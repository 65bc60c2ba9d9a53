/*
 * Checks the UU and Base64 block unpackers along two paths. UnpackBlock fills a BlockFile by hand
 * and calls the unpacker directly, while ReadFile draws the same bytes from an in-memory file one
 * at a time, and RunCases holds both to one expected text. The unpackers carry nothing over from
 * one block to the next: an encoded line, a header or Base64 data split at kBlockSize is judged
 * afresh in the following block. Filler pads the input so that such a split falls on a chosen
 * byte.
 */
#include "unpack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "block_file.h"
#include "memory_files.h"
#include "work_file.h"

namespace {

using engine::BlockFile;
using engine::kBlockSize;
using engine::Unpacking;

// Puts one block into the buffer as FillBuffer leaves it and unpacks it.
std::string UnpackBlock(const std::string& bytes, Unpacking how) {
    BlockFile block;
    // The data starts at index 1, matching BufferPos below. The input must be one block at most;
    // the longest used here is exactly kBlockSize bytes.
    std::memcpy(block.BlockBuffer + 1, bytes.data(), bytes.size());
    block.BufferCount = static_cast<std::int32_t>(bytes.size());
    block.BufferPos = 1;
    block.ScanPos = 0;
    if (how == Unpacking::Uu)
        engine::UnpackUuBlock(block);
    else
        engine::UnpackBase64Block(block);
    EXPECT_GE(block.BufferCount, 0);
    // Unpacking stores its result over its input, so the count may shrink but not grow: four
    // digits become three bytes and a text line keeps its length.
    EXPECT_LE(block.BufferCount, static_cast<std::int32_t>(bytes.size()));
    EXPECT_EQ(block.BufferPos, 1);
    return {reinterpret_cast<const char*>(block.BlockBuffer + 1),
            static_cast<std::size_t>(block.BufferCount)};
}

// Reads a whole file as the read pipeline does, with FillBuffer unpacking every block.
std::string ReadFile(const std::string& file, Unpacking how) {
    BlockFile block;
    engine::MemoryFileSystem files;
    files.add("test", file);
    auto input = files.openForReading("test");
    block.startReading(*input, how);
    std::string out;
    // The fetch comes before the test, so even a file that unpacks to nothing yields one byte:
    // "===" comes back as "=".
    do out += static_cast<char>(block.NextByte());
    while (block.BufferCount > 0);
    return out;
}

// The input serves both as a block and as a whole file, so it has to fit into one block for the
// two paths to agree.
struct Case {
    const char* name;
    std::string in;
    std::string out;
};

// Every case is one block: unpacked in place, and read from a file through FillBuffer.
void RunCases(const std::vector<Case>& cases, Unpacking how) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnpackBlock(c.in, how), c.out);
        // An empty block still gives its first byte to the first, unconditional fetch.
        if (!c.out.empty()) {
            EXPECT_EQ(ReadFile(c.in, how), c.out);
        }
    }
}

// Text lines of exactly n bytes (n > 100), ending with a line end, with no byte that either
// unpacking would take for its own.
std::string Filler(std::size_t n) {
    std::string s;
    while (n - s.size() > 100) s += std::string(48, 'x') + "\r\n";
    // The loop leaves 51 to 100 bytes for this last line, so subtracting 2 for the line end cannot
    // wrap. For n = 120 it adds one line of 50, and 70 bytes remain: 68 times 'y' and CR LF.
    s += std::string(n - s.size() - 2, 'y') + "\r\n";
    return s;
}

// A plain UU encoder: 0 as the grave accent, every other digit as 0x20 + digit.
std::string UuLine(const std::string& data) {
    auto digit = [](unsigned v) { return static_cast<char>(v ? 0x20 + v : 0x60); };
    // The length is one digit, so data may hold at most 63 bytes. 45 bytes give 0x20 + 45 = 0x4D,
    // which is 'M'.
    std::string line(1, digit(static_cast<unsigned>(data.size())));
    for (std::size_t i = 0; i < data.size(); i += 3) {
        unsigned v = 0;
        // Bytes missing from the last group count as 0. "A" becomes 0x410000, whose digits are 16,
        // 16, 0, 0, so the whole line reads !00``.
        for (std::size_t k = 0; k < 3; ++k)
            v = v << 8 | (i + k < data.size() ? static_cast<unsigned char>(data[i + k]) : 0u);
        for (int shift = 18; shift >= 0; shift -= 6) line += digit((v >> shift) & 0x3F);
    }
    return line + "\r\n";
}

const std::string k45 = "The quick brown fox jumps over the lazy dog!!";

TEST(UnpackUu, Lines) {
    // 45 characters and the closing null. 45 is a multiple of 3, so the full line needs no
    // padding.
    static_assert(sizeof "The quick brown fox jumps over the lazy dog!!" == 46);
    // A digit is the byte less 0x20, cut to 6 bits: 8, 6, ) and C give 24, 22, 9, 35, which join
    // to "abc". The length byte only marks the line as encoded and does not limit the output. That
    // is why "A" brings its two zero bytes along, and why a group that is still open takes CR and
    // LF as digits 45 and 42, turning "#86" and its line end into "akj".
    RunCases(
        {
            {"a small file", "begin 644 a.txt\r\n#86)C\r\n`\r\nend\r\n",
             "begin 644 a.txt\r\nabc`\r\nend\r\n"},
            {"full line then last line: padding bytes are data",
             UuLine(k45) + UuLine("A") + "`\r\nend\r\n",
             k45 + std::string("A\0\0", 3) + "`\r\nend\r\n"},
            {"a capital starts an encoded line", "Hello\r\n", "\x14\xC3\x0F"},
            {"a small letter starts a text line", "hello\r\n", "hello\r\n"},
            {"text lines pass with their line ends", "\r\n \x21x\r\n\xC0\xC1\r\n\tq\n~z\n",
             "\r\n \x21x\r\n\xC0\xC1\r\n\tq\n~z\n"},
            {"a text line without a line end", "abc", "abc"},
            {"a group runs on across the line end", "#86\r\n\r\nxy\r\n", "akjxy\r\n"},
            {"a line without a line end", "#86)C", "abc"},
            {"a group cut to three digits gives two bytes", "hello\r\n#86)", "hello\r\nab"},
            {"a group cut to two digits gives one byte", "hello\r\n#86", "hello\r\na"},
            {"a group cut to one digit gives nothing", "hello\r\n#8", "hello\r\n"},
            {"an encoded line of one byte at the end gives nothing", "hello\r\n#", "hello\r\n"},
            {"blank and grave accent are both 0", "#`` `\r\n", std::string(3, '\0')},
        },
        Unpacking::Uu);
}

TEST(UnpackUu, LineCutByTheBlockEndIsTwoLines) {
    // The first block ends in the middle of an encoded line; the rest, starting with a blank,
    // is a text line of the second block.
    const std::string first = Filler(kBlockSize - 3) + "#86";
    ASSERT_EQ(first.size(), static_cast<std::size_t>(kBlockSize));
    const std::string second = ")C\r\nmore\r\n";
    // Two digits hold 12 bits: 24 and 22 give 011000 010110, which is 'a' with four bits left
    // over, and those are dropped.
    EXPECT_EQ(ReadFile(first + " " + second, Unpacking::Uu),
              Filler(kBlockSize - 3) + "a" + " " + second);
}

TEST(UnpackUu, EncodedLineStartingAtTheLastByteOfAFullBlock) {
    const std::string first = Filler(kBlockSize - 1) + "M";
    // The 'M' is a length with no digits after it, so it vanishes, and "more" starts the second
    // block as a text line because of its small first letter.
    EXPECT_EQ(ReadFile(first + "more\r\n", Unpacking::Uu), Filler(kBlockSize - 1) + "more\r\n");
}

// The exact form that switches decoding on: one blank after the colon, CR LF, then an empty line
// at once. Only the letter case may differ, as the cases below show.
const std::string kHeader = "Content-Transfer-Encoding: base64\r\n\r\n";

TEST(UnpackBase64, Blocks) {
    const std::string before = "From: a@b\r\nMIME-Version: 1.0\r\n";
    // Q, U, J, D are 16, 20, 9, 3 and join to "ABC". Line ends and tabs between digits are
    // skipped, and the first = drops the rest of the block. Without a =, decoding runs into the
    // boundary: '-' counts as 63, so "--xy" gives 63, 63, 49, 50, or FF FC 72, and the lone z
    // yields nothing.
    RunCases(
        {
            {"three bytes", before + kHeader + "QUJD", before + kHeader + "ABC"},
            {"one padding", before + kHeader + "QUI=\r\n--b--\r\nmore text\r\n",
             before + kHeader + "AB"},
            {"two paddings", before + kHeader + "QQ==\r\n--b--\r\n", before + kHeader + "A"},
            {"lines are joined", kHeader + "QUJD\r\nREVG\r\n\tR0hJ", kHeader + "ABCDEFGHI"},
            {"header at the very start of the block", kHeader + "QUJD", kHeader + "ABC"},
            {"data cut to three digits", kHeader + "QUJDREV", kHeader + "ABCDE"},
            {"data cut to two digits", kHeader + "QUJDRE", kHeader + "ABCD"},
            {"data cut to one digit", kHeader + "QUJDR", kHeader + "ABC"},
            {"header in any case", "content-transfer-encoding: Base64\r\n\r\nQUJD",
             "content-transfer-encoding: Base64\r\n\r\nABC"},
            {"two blanks after the colon", "Content-Transfer-Encoding:  base64\r\n\r\nQUJD\r\n",
             "Content-Transfer-Encoding:  base64\r\n\r\nQUJD\r\n"},
            {"LF-only line ends", "Content-Transfer-Encoding: base64\n\nQUJD\r\n",
             "Content-Transfer-Encoding: base64\n\nQUJD\r\n"},
            {"another header line before the empty line",
             "Content-Transfer-Encoding: base64\r\nX-A: b\r\n\r\nQUJD\r\n",
             "Content-Transfer-Encoding: base64\r\nX-A: b\r\n\r\nQUJD\r\n"},
            {"no header: trailing = dropped", "x==", "x"},
            {"no header: = inside stays", "a=b\r\n", "a=b\r\n"},
            {"header then the end of the block", before + kHeader, before + kHeader},
            {"header then blanks to the end of the block", kHeader + " \r\n", kHeader},
            {"decoded on into the boundary line", kHeader + "QUJD\r\n--xyz\r\n",
             kHeader + "ABC\xFF\xFC\x72"},
            {"only =", "=====", ""},
        },
        Unpacking::Base64);
}

TEST(UnpackBase64, FileOfOnlyEqualsSignsGivesTheFirstOne) {
    // The block unpacks to nothing, yet the first fetch in ReadFile still returns its first byte.
    EXPECT_EQ(ReadFile("===", Unpacking::Base64), "=");
}

TEST(UnpackBase64, BlockOfOnlyEqualsSignsEndsTheInput) {
    const std::string first = Filler(kBlockSize);
    // Here the emptied block is the second one, so its count of 0 ends the loop before a further
    // fetch, and no = gets through.
    EXPECT_EQ(ReadFile(first + std::string(1000, '='), Unpacking::Base64), first);
}

TEST(UnpackBase64, HeaderCutByTheBlockEndIsFoundInNeither) {
    // The first block ends with "Content-Tr", the first 10 bytes of the header. With no header in
    // either block, the text passes unchanged.
    const std::string file = Filler(kBlockSize - 10) + kHeader + "QUJD\r\n";
    EXPECT_EQ(ReadFile(file, Unpacking::Base64), file);
}

TEST(UnpackBase64, DataRunningIntoTheNextBlockIsNotDecodedThere) {
    const std::string first = Filler(kBlockSize - kHeader.size() - 4) + kHeader + "QUJD";
    ASSERT_EQ(first.size(), static_cast<std::size_t>(kBlockSize));
    // Decoded, REVG would be "DEF". The second block has no header, so its letters stay and only
    // the trailing == goes.
    EXPECT_EQ(ReadFile(first + "REVG==", Unpacking::Base64),
              Filler(kBlockSize - kHeader.size() - 4) + kHeader + "ABC" + "REVG");
}

// The empty line after the header takes the last bytes of a full block: the decoding starts
// just past the buffer and must neither read nor store there.
TEST(UnpackBase64, HeaderEndingAFullBlock) {
    struct Tail {
        const char* name;
        std::string bytes;  // after the header, up to the end of the block
        std::string decoded;
    };
    // One digit has 6 bits, too few for a byte; two give one byte and three give two.
    const Tail tails[] = {
        {"nothing", "", ""},
        {"one digit", "Q", ""},
        {"two digits", "QQ", "A"},
        {"three digits", "QUI", "AB"},
    };
    for (const auto& t : tails) {
        SCOPED_TRACE(t.name);
        const std::string head = Filler(kBlockSize - kHeader.size() - t.bytes.size()) + kHeader;
        const std::string first = head + t.bytes;
        ASSERT_EQ(first.size(), static_cast<std::size_t>(kBlockSize));
        EXPECT_EQ(UnpackBlock(first, Unpacking::Base64), head + t.decoded);
        // The QUJD that follows opens a new block and stays as text, so a cut group is not
        // completed from there.
        EXPECT_EQ(ReadFile(first + "QUJD", Unpacking::Base64), head + t.decoded + "QUJD");
    }
}

}  // namespace
