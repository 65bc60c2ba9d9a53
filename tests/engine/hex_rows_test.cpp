#include "hex_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_pages.h"
#include "cp1251.h"

namespace engine {
namespace {

using namespace std::string_literals;

std::vector<std::string> Rows(const HexRows& h) {
    std::vector<std::string> out;
    for (std::int64_t i = 0; i < h.rowCount(); ++i) out.push_back(h.row(i));
    return out;
}

HexRows Dumped(std::string_view bytes, const HexRows::CharTable& table = kTableOf<Identity>) {
    HexRows h;
    h.StartDump(table);
    h.DumpBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    h.FinishDump();
    return h;
}

TEST(HexRows, RowLayout) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"one byte: no padding", "A", {"000000 :  41   A"}},
        {"ab LF: the LF stands as itself", "ab\n", {"000000 :  61 62 0A   ab\n"}},
        {"four bytes: the extra blank after the fourth", "abcd", {"000000 :  61 62 63 64    abcd"}},
        {"16 bytes: one full row of 80",
         "ABCDEFGHIJKLMNOP",
         {"000000 :  41 42 43 44  45 46 47 48  49 4A 4B 4C  4D 4E 4F 50    ABCDEFGHIJKLMNOP"}},
        {"17 bytes: the last row is padded to 62 so its character lines up",
         "ABCDEFGHIJKLMNOPQ",
         {"000000 :  41 42 43 44  45 46 47 48  49 4A 4B 4C  4D 4E 4F 50    ABCDEFGHIJKLMNOP",
          "000010 :  51" + std::string(50, ' ') + "  Q"}},
        {"32 bytes: two full rows, nothing padded",
         std::string(32, 'z'),
         {"000000 :  7A 7A 7A 7A  7A 7A 7A 7A  7A 7A 7A 7A  7A 7A 7A 7A    zzzzzzzzzzzzzzzz",
          "000010 :  7A 7A 7A 7A  7A 7A 7A 7A  7A 7A 7A 7A  7A 7A 7A 7A    zzzzzzzzzzzzzzzz"}},
        {"control bytes and high bytes are kept as bytes",
         "\0\xFF\r"s,
         {"000000 :  00 FF 0D   \0\xFF\r"s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HexRows h = Dumped(c.bytes);
        EXPECT_EQ(Rows(h), c.rows);
        for (std::int64_t i = 0; i < h.rowCount(); ++i)
            EXPECT_EQ(h.rowBytes(i),
                      std::min<std::size_t>(16, c.bytes.size() - 16 * static_cast<std::size_t>(i)));
    }
    HexRows h = Dumped("ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(h.row(0).size(), 80u);
    EXPECT_EQ(h.row(1).size(), 65u);
    EXPECT_EQ(h.row(0)[64], 'A');
    EXPECT_EQ(h.row(1)[64], 'Q');
}

TEST(HexRows, OffsetIsThePositionModulo2To24) {
    struct Case {
        std::size_t position;
        const char* offset;
    };
    const Case cases[] = {{16, "000010"},      {16384, "004000"},    {65536, "010000"},
                          {1048560, "0FFFF0"}, {16777200, "FFFFF0"}, {16777216, "000000"},
                          {16777232, "000010"}};
    HexRows h;
    h.StartDump(kTableOf<Identity>);
    std::vector<std::uint8_t> zeros(16777232 + 16, 0);
    h.DumpBytes(zeros.data(), zeros.size());
    h.FinishDump();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(h.row(static_cast<std::int64_t>(c.position / 16)).substr(0, 10),
                  std::string(c.offset) + " :  ");
    }
}

TEST(HexRows, CharacterColumnShowsTheConvertedByte) {
    // KOI-8: the digits show the byte as read, the column the Windows letter it became.
    EXPECT_EQ(Dumped("\xC1\xF1"s, kTableOf<KoiToWin>).row(0),
              "000000 :  C1 F1   "s + std::string("аЯ"_w));
    // BESM-6: a blank run stands as one blank.
    EXPECT_EQ(Dumped("\x85\x60"s, kTableOf<BesmByte>).row(0),
              "000000 :  85 60    "s + std::string("Ю"_w));

    // A character set after the fact replaces only the last byte's, also after rows went by.
    HexRows h;
    h.StartDump(kTableOf<Identity>);
    for (char c : std::string("abcdefghijklmnopqr")) {
        h.DumpByte(static_cast<std::uint8_t>(c));
        if (c == 'q') h.SetDumpChar('Q');
    }
    h.SetDumpChar('R');
    h.FinishDump();
    EXPECT_EQ(h.row(0).substr(64), "abcdefghijklmnop");
    EXPECT_EQ(h.row(1).substr(64), "QR");
    EXPECT_EQ(h.row(1).substr(10, 6), "71 72 ");

    // Latin: explicit characters from the start.
    HexRows latin;
    latin.StartDump(kTableOf<Identity>);
    latin.useExplicitChars();
    latin.DumpByte('z');
    latin.SetDumpChar(static_cast<std::uint8_t>("ж"_w[0]));
    latin.DumpByte('\n');
    latin.FinishDump();
    EXPECT_EQ(latin.row(0), "000000 :  7A 0A   "s + std::string("ж"_w) + "\n");
}

TEST(HexRows, ClearingTheViewKeepsOnlyTheRowBeingBuilt) {
    struct Case {
        const char* what;
        std::size_t dumped;
        std::string row;  // the single row left after clearing and finishing
    };
    const Case cases[] = {
        {"40 bytes: the 8 of the third row, padded", 40,
         "000020 :  61 61 61 61  61 61 61 61  " + std::string(26, ' ') + "  aaaaaaaa"},
        {"48 bytes: the third row is full but not yet added", 48,
         "000020 :  61 61 61 61  61 61 61 61  61 61 61 61  61 61 61 61    aaaaaaaaaaaaaaaa"},
        {"5 bytes: nothing added yet, nothing padded", 5, "000000 :  61 61 61 61  61   aaaaa"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HexRows h;
        h.StartDump(kTableOf<Identity>);
        std::string bytes(c.dumped, 'a');
        h.DumpBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        h.clearAddedRows();
        EXPECT_EQ(h.rowCount(), 0);
        h.FinishDump();
        EXPECT_EQ(Rows(h), std::vector<std::string>{c.row});
    }

    // Cleared after the dump is finished (a new input file is chosen): nothing is left.
    HexRows h = Dumped("abc");
    h.clearAddedRows();
    EXPECT_EQ(h.rowCount(), 0);

    // A new dump starts from position 0 again.
    h.StartDump(kTableOf<Identity>);
    h.DumpByte('x');
    h.FinishDump();
    EXPECT_EQ(Rows(h), std::vector<std::string>{"000000 :  78   x"});
}

// The bytes are kept in chunks of 1 MiB: rows on either side of a chunk's end, and after the
// view was cleared past one, read as rows of one long run do.
TEST(HexRows, RowsAcrossChunkBoundaries) {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::string bytes(3 * kChunk + 21, '\0');
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>('a' + k % 23);
    auto expected = [&](std::size_t position) {
        std::string row = "000000 :  ";
        for (int shift : {20, 16, 12, 8, 4, 0})
            row[5 - shift / 4] = "0123456789ABCDEF"[(position >> shift) & 15];
        for (std::size_t k = 0; k < 16; ++k) {
            auto h = ByteToHex(static_cast<std::uint8_t>(bytes[position + k]));
            row.append(h.data(), 2);
            row += ' ';
            if (k % 4 == 3) row += ' ';
        }
        return row + "  " + bytes.substr(position, 16);
    };
    HexRows h;
    h.StartDump(kTableOf<Identity>);
    // Pieces that end off the chunk size, one byte at a time and in runs.
    h.DumpBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), kChunk - 5);
    for (std::size_t k = kChunk - 5; k < kChunk + 7; ++k)
        h.DumpByte(static_cast<std::uint8_t>(bytes[k]));
    h.DumpBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()) + kChunk + 7,
                bytes.size() - kChunk - 7);
    for (std::size_t position : {kChunk - 16, kChunk, 2 * kChunk - 16, 3 * kChunk})
        EXPECT_EQ(h.row(static_cast<std::int64_t>(position / 16)), expected(position));

    // Cleared while dumping (the not-a-text stop): the row being built stays, wherever it is.
    h.clearAddedRows();
    h.DumpByte('z');
    h.FinishDump();
    ASSERT_EQ(h.rowCount(), 1);
    EXPECT_TRUE(h.row(0).starts_with("300010 :  ")) << h.row(0);
    EXPECT_TRUE(h.row(0).ends_with(bytes.substr(3 * kChunk + 16) + "z")) << h.row(0);
    EXPECT_EQ(h.dumpPosition(), static_cast<std::int64_t>(bytes.size()) + 1);
}

}  // namespace
}  // namespace engine
