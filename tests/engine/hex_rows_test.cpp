#include "hex_rows.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "code_pages.h"
#include "cp1251.h"
#include "memory_session.h"
#include "unicode_pages.h"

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

// The True rules: offsets that never wrap, Unicode characters, rows in UTF-8.

const std::uint8_t* Bytes(std::string_view s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

DumpSettings True(DumpChars chars = DumpChars::Windows1251, std::int64_t knownSize = -1,
                  const HighHalf* high = nullptr) {
    return {Rules::True, chars, high, knownSize};
}

HexRows TrueDumped(std::string_view bytes, const DumpSettings& settings,
                   const HexRows::CharTable& table = kTableOf<Identity>) {
    HexRows h;
    h.StartDump(table, nullptr, settings);
    h.DumpBytes(Bytes(bytes), bytes.size());
    h.FinishDump();
    return h;
}

// The character column of each row.
std::vector<std::string> Columns(const HexRows& h) {
    std::vector<std::string> out;
    for (std::int64_t i = 0; i < h.rowCount(); ++i) out.push_back(h.row(i).substr(h.charsStart(i)));
    return out;
}

std::string Offset(const std::string& row) {
    return row.substr(0, row.find(' '));
}

TEST(HexRowsTrue, RowLayout) {
    HexRows h = TrueDumped("ab\xD0\x96"s, True(DumpChars::Utf8));
    EXPECT_TRUE(h.rowsAreUtf8());
    EXPECT_FALSE(Dumped("ab").rowsAreUtf8());
    EXPECT_EQ(Rows(h), std::vector<std::string>{"000000 :  61 62 D0 96    abЖ."});

    // The last row is padded to the width of the rows above, whatever the offsets' width.
    for (std::int64_t size : {std::int64_t{17}, std::int64_t{1} << 24}) {
        SCOPED_TRACE(size);
        HexRows two = TrueDumped("ABCDEFGHIJKLMNOPЖ", True(DumpChars::Utf8, size));
        ASSERT_EQ(two.rowCount(), 2);
        EXPECT_EQ(two.charsStart(0), two.charsStart(1));
        EXPECT_EQ(two.row(1).substr(two.charsStart(1)), "Ж.");
        EXPECT_EQ(two.row(0).size(), two.charsStart(0) + 16);
        EXPECT_EQ(two.rowBytes(1), 2u);
    }
    // Classic rows know where their characters start too.
    HexRows classic = Dumped("abcdefghijklmnopqr");
    EXPECT_EQ(classic.charsStart(0), 64u);
    EXPECT_EQ(classic.charsStart(1), 64u);
    EXPECT_EQ(Dumped("abcd").charsStart(0), 25u);
}

// The offset is as wide as the dump's known size needs, the same for all its rows.
TEST(HexRowsTrue, OffsetWidthFollowsTheKnownSize) {
    constexpr std::int64_t MiB = std::int64_t{1} << 20, GiB = MiB << 10, TiB = GiB << 10;
    struct Case {
        std::int64_t knownSize;
        const char* first;  // the first row's offset
    };
    const Case cases[] = {
        {-1, "000000"},
        {0, "000000"},
        {16 * MiB - 1, "000000"},
        {16 * MiB, "00000000"},
        {4 * GiB - 1, "00000000"},
        {4 * GiB, "0000000000"},
        {TiB - 1, "0000000000"},
        {TiB, "000000000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.knownSize);
        HexRows h = TrueDumped(std::string(40, 'a'), True(DumpChars::Utf8, c.knownSize));
        for (std::int64_t i = 0; i < h.rowCount(); ++i)
            EXPECT_EQ(Offset(h.row(i)).size(), std::string(c.first).size());
        EXPECT_EQ(Offset(h.row(0)), c.first);
        EXPECT_EQ(h.row(2).substr(h.charsStart(2)), "aaaaaaaa");
    }
}

// Offsets count on past 16 MiB: with the size known every row has 8 digits; a stream's rows
// widen where their own offsets need it.
TEST(HexRowsTrue, OffsetsNeverWrap) {
    constexpr std::size_t kSize = 20000000;
    const std::vector<std::uint8_t> zeros(kSize, 0);
    struct Case {
        const char* what;
        std::int64_t knownSize;
        std::vector<std::pair<std::size_t, std::string>> offsets;
    };
    const Case cases[] = {
        {"size known",
         kSize,
         {{0, "00000000"},
          {0xFFFFF0, "00FFFFF0"},
          {0x1000000, "01000000"},
          {kSize - 16, "01312CF0"}}},
        {"a stream",
         -1,
         {{0, "000000"}, {0xFFFFF0, "FFFFF0"}, {0x1000000, "01000000"}, {kSize - 16, "01312CF0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HexRows h;
        h.StartDump(kTableOf<Identity>, nullptr, True(DumpChars::OneByte, c.knownSize));
        h.DumpBytes(zeros.data(), zeros.size());
        h.FinishDump();
        ASSERT_EQ(h.rowCount(), static_cast<std::int64_t>(kSize / 16));
        for (const auto& [position, offset] : c.offsets)
            EXPECT_EQ(Offset(h.row(static_cast<std::int64_t>(position / 16))), offset);
    }
}

// Past 4 GiB through the mapped-file path: a sparse file costs neither disk nor memory, and the
// dump of its mapping copies nothing.
TEST(HexRowsTrue, OffsetsPast4GiBFromAMappedFile) {
    constexpr std::int64_t k4GiB = std::int64_t{1} << 32;
    constexpr std::int64_t kSize = k4GiB + 32;
    testing::ScratchDir dir;
    const std::string path = dir.file("sparse.bin");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    if (::ftruncate(fd, kSize) != 0) {
        ::close(fd);
        GTEST_SKIP() << "no file of 4 GiB here";
    }
    // "Я" as UTF-8 across the row at 4 GiB - 16 and the one at 4 GiB.
    ASSERT_EQ(::pwrite(fd, "\xD0\xAF", 2, k4GiB - 1), 2);
    ASSERT_EQ(::pwrite(fd, "z", 1, k4GiB + 16), 1);
    auto mapped = MappedFile::Map(fd, static_cast<std::size_t>(kSize));
    ::close(fd);
    if (!mapped) GTEST_SKIP() << "4 GiB cannot be mapped here";

    struct Case {
        const char* what;
        std::int64_t knownSize;
        std::vector<std::string> rows;  // the last three
    };
    const std::string zeros = "00 00 00 00  00 00 00 00  00 00 00 00  ";  // 12 bytes
    const std::string nul(15, '\0');
    const std::string belowRow = zeros + "00 00 00 D0    " + nul + "Я";
    const std::string atRow = "AF 00 00 00  " + zeros + "  ." + nul;
    const std::string pastRow = "7A 00 00 00  " + zeros + "  z" + nul;
    const Case cases[] = {
        {"size known",
         kSize,
         {"00FFFFFFF0 :  " + belowRow, "0100000000 :  " + atRow, "0100000010 :  " + pastRow}},
        {"a stream",
         -1,
         {"FFFFFFF0 :  " + belowRow, "0100000000 :  " + atRow, "0100000010 :  " + pastRow}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HexRows h;
        h.StartDump(kTableOf<Identity>, mapped, True(DumpChars::Utf8, c.knownSize));
        h.DumpBytes(mapped->data(), mapped->size());
        h.FinishDump();
        const std::int64_t last = h.rowCount() - 1;
        ASSERT_EQ(last, (kSize - 1) / 16);
        EXPECT_EQ((std::vector<std::string>{h.row(last - 2), h.row(last - 1), h.row(last)}),
                  c.rows);
    }

    // Cut by another program while shown: the rows keep their places and read zeros.
    HexRows h;
    h.StartDump(kTableOf<Identity>, mapped, True(DumpChars::Utf8, kSize));
    h.DumpBytes(mapped->data(), mapped->size());
    h.FinishDump();
    ASSERT_EQ(::truncate(path.c_str(), 16), 0);
    EXPECT_EQ(h.row(h.rowCount() - 1).substr(0, 26), "0100000010 :  00 00 00 00 ");
    EXPECT_TRUE(h.sourceShrank());
}

TEST(HexRowsTrue, CharacterColumn) {
    struct Case {
        const char* what;
        DumpChars chars;
        const HighHalf* high;
        std::string bytes;
        std::vector<std::string> columns;
    };
    const std::string a14(14, 'a'), a15(15, 'a'), a16(16, 'a');
    const Case cases[] = {
        // One-byte codes: characters Windows-1251 lacks come through.
        {"DOS: letters, box drawing, numero",
         DumpChars::OneByte,
         &kCp866High,
         "\x80\xAF\xB0\xC4\xFC",
         {"Ап░─№"}},
        {"KOI-8: letters and Ё", DumpChars::OneByte, &kKoi8rHigh, "\xC1\xF1\xB3\x80", {"аЯЁ─"}},
        {"ISO 8859-5", DumpChars::OneByte, &kIso88595High, "\xB0\xF0", {"А№"}},
        {"Mac Cyrillic", DumpChars::OneByte, &kMacCyrillicHigh, "\x80\xDF\xFF", {"Ая€"}},
        {"Windows-1251, 0x98 as U+0098", DumpChars::OneByte, nullptr, "\xC0\xB9\x98", {"А№\u0098"}},

        // UTF-8.
        {"UTF-8: each sequence at its first byte",
         DumpChars::Utf8,
         nullptr,
         "a\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80",
         {"aЖ.€..😀..."}},
        {"UTF-8: a row starts one byte into a sequence",
         DumpChars::Utf8,
         nullptr,
         a15 + "\xD0\x96z",
         {a15 + "Ж", ".z"}},
        {"UTF-8: a row starts three bytes into a sequence",
         DumpChars::Utf8,
         nullptr,
         a15 + "\xF0\x9F\x98\x80z",
         {a15 + "😀", "...z"}},
        {"UTF-8: a row starts after a sequence ended",
         DumpChars::Utf8,
         nullptr,
         a14 + "\xD0\x96z",
         {a14 + "Ж.", "z"}},
        {"UTF-8: a lead byte broken off at the row's end",
         DumpChars::Utf8,
         nullptr,
         a15 + "\xE2(",
         {a15 + "\uFFFD", "("}},
        {"UTF-8: a row starts with a stray continuation byte",
         DumpChars::Utf8,
         nullptr,
         a16 + "\x80z",
         {a16, "\uFFFDz"}},
        {"UTF-8: an ill-formed run before the row does not reach into it",
         DumpChars::Utf8,
         nullptr,
         a14 + "\xE0\x80\x80",
         {a14 + "\uFFFD\uFFFD", "\uFFFD"}},
        {"UTF-8: ill-formed bytes, one U+FFFD each",
         DumpChars::Utf8,
         nullptr,
         "\xC0\xAF|\xE0\x80|\xED\xA0\x80|\xF4\x90|\xFF\xC3",
         {"\uFFFD\uFFFD|\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD|\uFFFD\uFFFD"}},
        {"UTF-8: a sequence cut by the dump's end",
         DumpChars::Utf8,
         nullptr,
         "a\xF0\x9F\x98",
         {"a\uFFFD\uFFFD\uFFFD"}},
        {"UTF-8: a byte-order mark is a character",
         DumpChars::Utf8,
         nullptr,
         "\xEF\xBB\xBF"
         "a",
         {"\uFEFF..a"}},

        // UTF-16: the mark, a letter, a pair across the rows' boundary.
        {"UTF-16 LE",
         DumpChars::Utf16,
         nullptr,
         "\xFF\xFE"
         "a\0b\0c\0d\0e\0\x16\x04"
         "\x3D\xD8\x00\xDE"
         "z\0"s,
         {"..a.b.c.d.e.Ж.😀.", "..z."}},
        {"UTF-16 BE",
         DumpChars::Utf16,
         nullptr,
         "\xFE\xFF"
         "\0a\0b\0c\0d\0e\x04\x16"
         "\xD8\x3D\xDE\x00"
         "\0z"s,
         {"..a.b.c.d.e.Ж.😀.", "..z."}},
        {"UTF-16: a pair inside a row",
         DumpChars::Utf16,
         nullptr,
         "\xFF\xFE\x3D\xD8\x00\xDEz\0"s,
         {"..😀...z."}},
        {"UTF-16: surrogates without their partners",
         DumpChars::Utf16,
         nullptr,
         "\xFF\xFE"
         "\x00\xD8"
         "a\0"
         "\x00\xDC"
         "\x00\xD8\x00\xD8\x00\xDC"
         "\x00\xD8"s,
         {"..\uFFFD.a.\uFFFD.\uFFFD.\U00010000...\uFFFD."}},
        {"UTF-16: an odd last byte",
         DumpChars::Utf16,
         nullptr,
         "\xFF\xFE"
         "a\0b"s,
         {"..a.\uFFFD"}},
        {"UTF-16: a dump without a mark reads little-endian",
         DumpChars::Utf16,
         nullptr,
         "\x16\x04"s,
         {"Ж."}},

        // Characters below U+0020 and U+007F stand as that byte, whichever source.
        {"controls, one-byte code",
         DumpChars::OneByte,
         &kCp866High,
         "\t\n\x7F\0"s,
         {"\t\n\x7F\0"s}},
        {"controls, UTF-8", DumpChars::Utf8, nullptr, "\t\n\x7F\0"s, {"\t\n\x7F\0"s}},
        {"controls, UTF-16 LE", DumpChars::Utf16, nullptr, "\xFF\xFE\n\0\x7F\0"s, {"..\n.\x7F."}},
        {"controls, UTF-16 BE", DumpChars::Utf16, nullptr, "\xFE\xFF\0\n\0\0"s, {"..\n.\0."s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Columns(TrueDumped(c.bytes, True(c.chars, -1, c.high))), c.columns);
    }
}

// Characters the read sets (Windows-1251) are shown as Unicode; in a computed source what the
// read sets is not kept.
TEST(HexRowsTrue, CharactersTheReadSets) {
    // KOI-8 by the table alone, then a character set for the last byte only.
    HexRows koi;
    koi.StartDump(kTableOf<KoiToWin>, nullptr, True());
    koi.DumpBytes(Bytes("\xC1\xF1\x80"), 3);
    koi.SetDumpChar('-');
    koi.FinishDump();
    EXPECT_EQ(Columns(koi), std::vector<std::string>{"аЯ-"});

    // Latin: explicit from the start, some set bytes later.
    HexRows latin;
    latin.StartDump(kTableOf<Identity>, nullptr, True());
    latin.useExplicitChars();
    for (char c : std::string("zhuk ")) latin.DumpByte(static_cast<std::uint8_t>(c));
    latin.SetDumpCharBack(4, static_cast<std::uint8_t>("ж"_w[0]));
    latin.SetDumpCharBack(3, '.');
    latin.SetDumpCharBack(2, static_cast<std::uint8_t>("у"_w[0]));
    latin.SetDumpCharBack(1, static_cast<std::uint8_t>("к"_w[0]));
    latin.SetDumpChar(static_cast<std::uint8_t>("№"_w[0]));
    latin.FinishDump();
    EXPECT_EQ(Columns(latin), std::vector<std::string>{"ж.ук№"});

    HexRows utf8;
    utf8.StartDump(kTableOf<Identity>, nullptr, True(DumpChars::Utf8));
    utf8.useExplicitChars();
    utf8.DumpBytes(Bytes("\xD0\x96"), 2);
    utf8.SetDumpChar('?');
    utf8.SetDumpCharBack(1, '?');
    utf8.FinishDump();
    EXPECT_EQ(Columns(utf8), std::vector<std::string>{"Ж."});
}

// A sequence the dump's last bytes begin waits for the bytes to come; once the dump is finished
// it is ill-formed.
TEST(HexRowsTrue, ASequenceCutByTheDumpsEnd) {
    const std::string a15(15, 'a');
    struct Case {
        const char* what;
        DumpChars chars;
        std::string before, after;  // dumped, then the row looked at, then dumped
        std::string seen, then;     // the first row's characters then, and at the end
    };
    const Case cases[] = {
        {"UTF-8, completed", DumpChars::Utf8, a15 + "\xF0\x9F", "\x98\x80", a15 + ".", a15 + "😀"},
        {"UTF-8, broken off", DumpChars::Utf8, a15 + "\xF0\x9F", "z", a15 + ".", a15 + "\uFFFD"},
        {"UTF-8, the dump ends", DumpChars::Utf8, a15 + "\xF0\x9F", "", a15 + ".", a15 + "\uFFFD"},
        {"UTF-16, a pair completed", DumpChars::Utf16,
         "\xFF\xFE" + std::string(12, '\0') + "\x3D\xD8\0"s, "\xDE", "..\0.\0.\0.\0.\0.\0..."s,
         "..\0.\0.\0.\0.\0.\0.😀."s},
        {"UTF-16, the dump ends", DumpChars::Utf16,
         "\xFF\xFE" + std::string(12, '\0') + "\x3D\xD8\0"s, "", "..\0.\0.\0.\0.\0.\0..."s,
         "..\0.\0.\0.\0.\0.\0.\uFFFD."s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HexRows h;
        h.StartDump(kTableOf<Identity>, nullptr, True(c.chars));
        h.DumpBytes(Bytes(c.before), c.before.size());
        ASSERT_EQ(h.rowCount(), 1);
        EXPECT_EQ(h.row(0).substr(h.charsStart(0)), c.seen);
        h.DumpBytes(Bytes(c.after), c.after.size());
        h.FinishDump();
        EXPECT_EQ(h.row(0).substr(h.charsStart(0)), c.then);
    }
}

// Clearing the view lets the rows before go; the row kept still sees the bytes before it and,
// in UTF-16, the order the mark gave.
TEST(HexRowsTrue, ClearingKeepsWhatTheNextRowNeeds) {
    struct Case {
        const char* what;
        DumpChars chars;
        std::string bytes;  // dumped before the view is cleared; then "z" or "\0z"
        std::string row;    // the row left
    };
    const std::string a16(16, 'a');
    const Case cases[] = {
        {"UTF-8: a sequence begun in the rows let go", DumpChars::Utf8,
         a16 + std::string(15, 'b') + "\xF0\x9F\x98\x80",
         "000020 :  9F 98 80 7A  " + std::string(39, ' ') + "  ...z"},
        {"UTF-16 BE: the second half of a pair", DumpChars::Utf16,
         "\xFE\xFF" + std::string(28, '\0') +
             "\xD8\x3D\xDE\x00"
             "\x04\x16"s,
         "000020 :  DE 00 04 16  00 7A " + std::string(33, ' ') + "  ..Ж.z."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HexRows h;
        h.StartDump(kTableOf<Identity>, nullptr, True(c.chars));
        h.DumpBytes(Bytes(c.bytes), c.bytes.size());
        h.clearAddedRows();
        EXPECT_EQ(h.rowCount(), 0);
        const std::string last = c.chars == DumpChars::Utf16 ? "\0z"s : "z"s;
        h.DumpBytes(Bytes(last), last.size());
        h.FinishDump();
        EXPECT_EQ(Rows(h), std::vector<std::string>{c.row});
    }
}

}  // namespace
}  // namespace engine
