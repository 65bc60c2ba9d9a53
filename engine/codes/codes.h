#pragma once
// The table of codes: every character code the program reads or writes, once, with its names,
// captions, default output suffix and the way it converts. The menus, perekod-cli's names and
// help, the default output names, the hex view's character column and the fuzz targets all
// derive from this table.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "code_id.h"
#include "code_pages.h"
#include "cp1251.h"
#include "meaning_tables.h"
#include "true_tables.h"
#include "unicode_pages.h"

namespace engine {

// How the bytes of a code become the Windows-1251 bytes the program holds its lines in.
enum class Decoding : std::uint8_t {
    Bytes,  // one byte to one byte by the row's read table
    Latin,  // transliteration: a letter may take two bytes, so it looks one byte ahead
    Besm6,  // a byte of 0x80 and above stands for that many blanks minus 0x80
    Utf8,
    Utf16,  // little- or big-endian by the byte-order mark the file must start with
};

struct CodeInfo {
    Code id;
    std::string_view name;          // perekod-cli's name
    std::string_view aliases;       // other names accepted, lower case, separated by blanks
    std::string_view iconvName;     // glibc iconv's name; empty where glibc has no such code
    // The row of the code this one varies (KOI8-U and KOI8-RU vary KOI8-R, CP1125 varies DOS);
    // the row itself for the others. Of the family's codes that read a text alike, the detector
    // names the first.
    Code family;
    std::string_view readCaption;   // Windows-1251; empty when the code cannot be read
    std::string_view writeCaption;  // Windows-1251; empty when the code cannot be written
    std::string_view suffix;        // of the default output name
    std::string_view title;         // Windows-1251; the code's name in messages ("Koi-8")
    bool afterSeparator;            // shown in the menus below the first codes
    Decoding decoding;
    const LossyTable* readTable;       // Bytes: the conversion; every code: the hex column
    const LossyTable* writeTable;      // a write of one byte per byte
    const MultiByteTable* writeMulti;  // a write of more bytes per byte
    // The true rules (true_tables.h): a one-byte code's characters, read and written by meaning.
    const TrueReadTable* trueRead = nullptr;
    const TrueWriteTable* trueWrite = nullptr;
    const MultiByteTable* trueLatinWrite = nullptr;
    const HighHalf* unicode = nullptr;  // a one-byte code's characters of bytes 0x80-0xFF
    bool bigEndian = false;             // UTF-16 written high byte first
    constexpr bool readable() const { return !readCaption.empty(); }
    constexpr bool writable() const { return !writeCaption.empty(); }
    constexpr bool multiByte() const {
        return decoding == Decoding::Utf8 || decoding == Decoding::Utf16;
    }
};

namespace detail {

// The byte rules of the first codes: Ё and ё become Е and е before the conversion, as they always
// did; the marks say which characters that changes.
template <std::uint8_t (*F)(std::uint8_t), const HighHalf& To>
inline constexpr LossyTable kFlattenedThen = [] {
    std::array<std::uint8_t, 256> bytes{};
    for (int b = 0; b < 256; ++b) bytes[b] = F(FlattenYo(static_cast<std::uint8_t>(b)));
    return MarkedWrite(bytes, To);
}();

// windowsSource: the source is a Windows code, whose free bytes (Windows-1251's 0x98) are told
// as undefined.
template <std::uint8_t (*F)(std::uint8_t), const HighHalf& From, bool windowsSource = false>
inline constexpr LossyTable kReadByRules =
    MarkedRead(kLosslessTableOf<F>.bytes, From, windowsSource);



inline constexpr MultiByteTable kLatinWrite = MarkedLatinWrite();

// Every Windows-1251 byte as the UTF-8 of its character: nothing is lost.
inline constexpr MultiByteTable kUtf8Write = [] {
    MultiByteTable t{};
    for (int b = 0; b < 256; ++b) t.out[b] = Utf8Of(Cp1251CodePoint(static_cast<std::uint8_t>(b)));
    return t;
}();

// The hex column of a multi-byte read: ASCII as itself until the decoder says otherwise.
constexpr std::uint8_t AsciiOrDot(std::uint8_t b) {
    return b < 0x80 ? b : '.';
}

template <const HighHalf& From, bool windowsSource = false>
inline constexpr TrueReadTable kTrueRead = TrueRead(From, windowsSource);
template <const HighHalf& To>
inline constexpr TrueWriteTable kTrueWrite = TrueWrite(To);
inline constexpr MultiByteTable kTrueLatinWrite = TrueLatinWrite();

inline constexpr LossyTable kIsoRead = MarkedRead(kIso88595Read.bytes, kIso88595High, false);
inline constexpr LossyTable kMacRead = MarkedRead(kMacCyrillicRead.bytes, kMacCyrillicHigh, false);

// A later one-byte code by the characters of its upper half, Ё and ё kept.
template <const HighHalf& High>
inline constexpr LossyTable kReadOfHigh = MarkedRead(ReadTableOf(High).bytes, High, false);
inline constexpr LossyTable kKoi8uRead = kReadOfHigh<kKoi8uHigh>;
inline constexpr LossyTable kKoi8ruRead = kReadOfHigh<kKoi8ruHigh>;
inline constexpr LossyTable kCp1125Read = kReadOfHigh<kCp1125High>;
inline constexpr LossyTable kKoi8uWrite = WriteTableOf(kKoi8uHigh);
inline constexpr LossyTable kKoi8ruWrite = WriteTableOf(kKoi8ruHigh);
inline constexpr LossyTable kCp1125Write = WriteTableOf(kCp1125High);
inline constexpr LossyTable kCp1252Read =
    MarkedRead(ReadTableOf(kCp1252High).bytes, kCp1252High, true);
inline constexpr LossyTable kCp1252Write = WriteTableOf(kCp1252High);

}  // namespace detail

// clang-format off
inline constexpr CodeInfo kCodes[] = {
    {Code::Windows, "win", "windows-1251 cp1251 1251 x-cp1251", "CP1251", Code::Windows,
     "в коде Windows"_w, "в коде Windows"_w, "win", "Windows"_w, false, Decoding::Bytes,
     &detail::kReadByRules<Identity, kCp1251HighHalf, true>,
     &detail::kFlattenedThen<Identity, kCp1251HighHalf>, nullptr,
     &detail::kTrueRead<kCp1251HighHalf, true>, &detail::kTrueWrite<kCp1251HighHalf>, nullptr,
     &kCp1251HighHalf},
    {Code::Dos, "dos", "ibm866 cp866 866 csibm866", "CP866", Code::Dos,
     "в коде Dos"_w, "в коде Dos"_w, "dos", "Dos"_w, false, Decoding::Bytes,
     &detail::kReadByRules<DosToWin, kCp866High>,
     &detail::kFlattenedThen<WinToDos, kCp866High>, nullptr,
     &detail::kTrueRead<kCp866High>, &detail::kTrueWrite<kCp866High>, nullptr,
     &kCp866High},
    {Code::Koi8, "koi", "koi8-r koi8r koi8 cskoi8r", "KOI8-R", Code::Koi8,
     "в коде Koi-8"_w, "в коде Koi-8"_w, "koi", "Koi-8"_w, false, Decoding::Bytes,
     &detail::kReadByRules<KoiToWin, kKoi8rHigh>,
     &detail::kFlattenedThen<WinToKoi, kKoi8rHigh>, nullptr,
     &detail::kTrueRead<kKoi8rHigh>, &detail::kTrueWrite<kKoi8rHigh>, nullptr,
     &kKoi8rHigh},
    {Code::Latin, "lat", "latin translit", {}, Code::Latin,
     "в латинице"_w, "латиницей"_w, "lat", "латиница"_w, false, Decoding::Latin,
     &kLosslessTableOf<Identity>, nullptr, &detail::kLatinWrite,
     nullptr, nullptr, &detail::kTrueLatinWrite},
    {Code::Besm6, "besm", "besm-6 besm6 iso-besm", {}, Code::Besm6,
     "в коде ISO БЭСМ-6"_w, {}, "besm", "ISO БЭСМ-6"_w, false, Decoding::Besm6,
     &kLosslessTableOf<BesmByte>, nullptr, nullptr},
    {Code::Utf8, "utf8", "utf-8", "UTF-8", Code::Utf8,
     "в коде UTF-8"_w, "в коде UTF-8"_w, "utf8", "UTF-8"_w, true, Decoding::Utf8,
     &kLosslessTableOf<detail::AsciiOrDot>, nullptr, &detail::kUtf8Write},
    {Code::Utf16, "utf16", "utf-16 utf-16le ucs-2", "UTF-16LE", Code::Utf16,
     "в коде UTF-16"_w, "в коде UTF-16"_w, "utf16", "UTF-16"_w, true, Decoding::Utf16,
     &kLosslessTableOf<detail::AsciiOrDot>, nullptr, nullptr},
    {Code::Iso88595, "iso", "iso-8859-5 iso8859-5 iso_8859-5 cyrillic csisolatincyrillic",
     "ISO-8859-5", Code::Iso88595,
     "в коде ISO 8859-5"_w, "в коде ISO 8859-5"_w, "iso", "ISO 8859-5"_w, true, Decoding::Bytes,
     &detail::kIsoRead, &kIso88595Write, nullptr,
     &detail::kTrueRead<kIso88595High>, &detail::kTrueWrite<kIso88595High>, nullptr,
     &kIso88595High},
    {Code::Mac, "mac", "x-mac-cyrillic mac-cyrillic maccyrillic", "MAC-CYRILLIC", Code::Mac,
     "в коде Mac"_w, "в коде Mac"_w, "mac", "Mac"_w, true, Decoding::Bytes,
     &detail::kMacRead, &kMacCyrillicWrite, nullptr,
     &detail::kTrueRead<kMacCyrillicHigh>, &detail::kTrueWrite<kMacCyrillicHigh>, nullptr,
     &kMacCyrillicHigh},
    // Read by its byte-order mark as "utf16"; a row of its own only to be written so.
    {Code::Utf16Be, "utf16be", "utf-16be", "UTF-16BE", Code::Utf16,
     {}, "в коде UTF-16BE"_w, "utf16be", "UTF-16BE"_w, true, Decoding::Utf16,
     &kLosslessTableOf<detail::AsciiOrDot>, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     true},
    {Code::Koi8U, "koi8u", "koi8-u cskoi8u", "KOI8-U", Code::Koi8,
     "в коде KOI8-U"_w, "в коде KOI8-U"_w, "koi8u", "KOI8-U"_w, true, Decoding::Bytes,
     &detail::kKoi8uRead, &detail::kKoi8uWrite, nullptr,
     &detail::kTrueRead<kKoi8uHigh>, &detail::kTrueWrite<kKoi8uHigh>, nullptr, &kKoi8uHigh},
    {Code::Koi8Ru, "koi8ru", "koi8-ru", "KOI8-RU", Code::Koi8,
     "в коде KOI8-RU"_w, "в коде KOI8-RU"_w, "koi8ru", "KOI8-RU"_w, true, Decoding::Bytes,
     &detail::kKoi8ruRead, &detail::kKoi8ruWrite, nullptr,
     &detail::kTrueRead<kKoi8ruHigh>, &detail::kTrueWrite<kKoi8ruHigh>, nullptr, &kKoi8ruHigh},
    {Code::Cp1125, "cp1125", "ibm1125 1125 ruscii", "CP1125", Code::Dos,
     "в коде CP1125"_w, "в коде CP1125"_w, "cp1125", "CP1125"_w, true, Decoding::Bytes,
     &detail::kCp1125Read, &detail::kCp1125Write, nullptr,
     &detail::kTrueRead<kCp1125High>, &detail::kTrueWrite<kCp1125High>, nullptr, &kCp1125High},
    // Western European text (French, German, Spanish): told apart, so that it is never taken
    // for Russian in a Cyrillic code.
    {Code::Cp1252, "cp1252", "windows-1252 1252 x-cp1252", "CP1252", Code::Cp1252,
     "в коде Windows-1252"_w, "в коде Windows-1252"_w, "cp1252", "Windows-1252"_w, true,
     Decoding::Bytes, &detail::kCp1252Read, &detail::kCp1252Write, nullptr,
     &detail::kTrueRead<kCp1252High, true>, &detail::kTrueWrite<kCp1252High>, nullptr,
     &kCp1252High},
};
// clang-format on

constexpr const CodeInfo& CodeOf(Code code) {
    return kCodes[static_cast<std::size_t>(code)];
}

// Every row in the order of the menus.
constexpr std::span<const CodeInfo> AllCodes() {
    return kCodes;
}

// A code by its name or an alias, letter case ignored.
std::optional<Code> FindCode(std::string_view nameOrAlias);

// "win, dos, koi, lat or besm" style lists of the names of the readable or the writable codes.
std::string CodeNames(bool writable);

constexpr std::string_view ReadCodeCaption(Code code) {
    return CodeOf(code).readCaption;
}
constexpr std::string_view WriteCodeCaption(Code code) {
    return CodeOf(code).writeCaption;
}
// A menu may have given a caption an access key; texts built from captions drop the first "&".
inline std::string StripFirstAmpersand(std::string_view caption) {
    std::string s(caption);
    if (auto pos = s.find('&'); pos != std::string::npos) s.erase(pos, 1);
    return s;
}

}  // namespace engine
