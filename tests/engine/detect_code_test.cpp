// The detector on short real texts: every code and case form, the Mac/Windows pairs that differ
// only in capitals, the transliteration against English, BESM-6, binaries, byte-order marks.

#include "detect_code.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "codes.h"
#include "cp1251.h"
#include "iconv_check.h"

namespace engine {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(std::string_view s) {
    return {s.begin(), s.end()};
}

// Windows-1251 text written in a code by the program's own write tables.
Bytes Written(std::string_view win, Code code) {
    const CodeInfo& c = CodeOf(code);
    Bytes out;
    for (char ch : win) {
        auto b = static_cast<std::uint8_t>(ch);
        if (c.writeMulti) {
            const WriteBytes& w = c.writeMulti->out[b];
            out.insert(out.end(), w.bytes.begin(), w.bytes.begin() + w.count);
        } else {
            out.push_back(c.writeTable->bytes[b]);
        }
    }
    return out;
}

// The characters a one-byte code reads; what the detector's answer must agree with.
std::u32string ReadAs(const Bytes& bytes, Code code) {
    std::u32string out;
    for (std::uint8_t b : bytes) out += CodePointIn(*CodeOf(code).unicode, b);
    return out;
}

std::string Upper(std::string_view win) {
    std::string out(win);
    for (char& ch : out) {
        auto b = static_cast<std::uint8_t>(ch);
        if (b >= 0xE0) ch = static_cast<char>(b - 0x20);
        if (b == 0xB8) ch = static_cast<char>(0xA8);  // ё
        if (b >= 'a' && b <= 'z') ch = static_cast<char>(b - 0x20);
    }
    return out;
}

// What every ranking keeps: each readable code once, scores from 1 down, adding up to 1.
void ExpectWellFormed(const Detection& d) {
    std::set<Code> codes;
    double sum = 0;
    for (std::size_t i = 0; i < d.ranked.size(); ++i) {
        const Candidate& c = d.ranked[i];
        if (c.guess == Guess::Code) {
            EXPECT_TRUE(codes.insert(c.code).second) << c.name();
        }
        if (i > 0) {
            EXPECT_LE(c.score, d.ranked[i - 1].score) << c.name();
        }
        EXPECT_FALSE(c.why.empty()) << c.name();
        sum += c.score;
    }
    EXPECT_NEAR(sum, 1.0, 1e-9);
    for (const CodeInfo& c : AllCodes()) {
        if (c.readable()) {
            EXPECT_TRUE(codes.count(c.id)) << c.name;
        }
    }
}

Detection Detect(const Bytes& bytes) {
    Detection d = DetectCode(bytes);
    ExpectWellFormed(d);
    return d;
}

// Only characters that every code can write: DOS and KOI-8 have no quotes or dashes of their own.
constexpr std::string_view kPhrases[] = {
    "Съешь же ещё этих мягких французских булок, да выпей чаю."_w,
    "Привет, мир! Как дела?"_w,
    "Москва - столица России."_w,
    "Ёлка стоит в лесу, её никто не рубит."_w,
    "Выберите пункт меню \"Файл\", затем \"Сохранить как\"."_w,
    "Прибываю завтра поездом, встречайте."_w,
};

// Every code of the table that writes Russian letters as bytes of their own.
const std::vector<Code> kCyrillicCodes = [] {
    std::vector<Code> codes;
    for (const CodeInfo& c : AllCodes())
        if (c.readable() && (c.decoding == Decoding::Bytes || c.decoding == Decoding::Utf8) &&
            (!c.unicode ||
             std::find(c.unicode->begin(), c.unicode->end(), U'я') != c.unicode->end()))
            codes.push_back(c.id);
    return codes;
}();

TEST(DetectCode, ShortPhrasesInEveryCodeAndCaseForm) {
    struct Form {
        const char* name;
        std::string (*make)(std::string_view);
    };
    const Form forms[] = {
        {"as written", [](std::string_view s) { return std::string(s); }},
        {"ALL CAPS", [](std::string_view s) { return Upper(s); }},
        {"with English",
         [](std::string_view s) {
             return "Open the file, then: " + std::string(s) + " (see below)";
         }},
    };
    for (std::string_view phrase : kPhrases) {
        for (const Form& form : forms) {
            const std::string text = form.make(phrase);
            for (Code code : kCyrillicCodes) {
                SCOPED_TRACE(MessageToUtf8(text) + " / " + form.name + " / " +
                             std::string(CodeOf(code).name));
                const Bytes bytes = Written(text, code);
                const Detection d = Detect(bytes);
                ASSERT_EQ(d.ranked.front().guess, Guess::Code) << d.ranked.front().name();
                if (code == Code::Utf8)
                    EXPECT_EQ(d.readCode(), Code::Utf8);
                else
                    EXPECT_EQ(ReadAs(bytes, d.readCode()), ReadAs(bytes, code))
                        << "answered " << CodeOf(d.readCode()).name;
            }
        }
    }
}

TEST(DetectCode, MacAndWindowsThatDifferOnlyInCapitalsAndYa) {
    // Small letters а-ю are the same bytes in both; the capitals, я and ё tell them apart.
    const std::string_view texts[] = {"Я иду домой"_w, "Юрий Гагарин"_w, "ОТЧЁТ ЗА МАЙ"_w,
                                      "Наша мама"_w, "моя земля"_w};
    for (std::string_view text : texts) {
        for (Code code : {Code::Windows, Code::Mac}) {
            SCOPED_TRACE(MessageToUtf8(text) + " / " + std::string(CodeOf(code).name));
            const Bytes bytes = Written(text, code);
            ASSERT_NE(ReadAs(bytes, Code::Windows), ReadAs(bytes, Code::Mac));
            EXPECT_EQ(Detect(bytes).readCode(), code);
        }
    }
}

// A Russian text reads alike in KOI-8 and KOI8-U, in DOS and CP1125: the family's first code is
// the answer, with the whole score; Ukrainian and Belarusian letters pick the code that has them.
TEST(DetectCode, FamiliesMergeAndTheirOwnLettersDecide) {
    struct Case {
        std::string_view text;
        Code written, expected;
    };
    const std::string_view russian = "Прибываю завтра поездом, встречайте."_w;
    const std::string_view ukrainian = "Київ є столицею України, а ґанок біля їхнього дому."_w;
    const std::string_view shortUkrainian = "Привіт, як справи?"_w;
    const std::string_view belarusian = "Беларусь у сэрцы Еўропы, і мова ўсё жыве."_w;
    const Case cases[] = {
        {russian, Code::Koi8U, Code::Koi8},        {russian, Code::Koi8Ru, Code::Koi8},
        {russian, Code::Cp1125, Code::Dos},        {ukrainian, Code::Koi8U, Code::Koi8U},
        {ukrainian, Code::Koi8Ru, Code::Koi8U},    {ukrainian, Code::Cp1125, Code::Cp1125},
        {ukrainian, Code::Windows, Code::Windows}, {shortUkrainian, Code::Koi8U, Code::Koi8U},
        {shortUkrainian, Code::Cp1125, Code::Cp1125}, {belarusian, Code::Koi8Ru, Code::Koi8Ru},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(MessageToUtf8(std::string(c.text)) + " / " +
                     std::string(CodeOf(c.written).name));
        const Detection d = Detect(Written(c.text, c.written));
        EXPECT_EQ(d.readCode(), c.expected) << "answered " << d.ranked.front().name();
        EXPECT_GE(d.ranked.front().score, 0.8);
        EXPECT_TRUE(d.readAlike(c.written, c.expected));
    }
}

TEST(DetectCode, TransliterationAgainstEnglish) {
    const std::string_view russian[] = {
        "Privet, mir! Kak dela? Ja ochen' rad tebja videt'.",
        "Vyberite punkt menju Fajl, zatem Soxranit' kak.",
        "ZhURNAL IZMENENIJ: NOVAJa VERSIJa PROGRAMMY",
        // Headings of a few letters, taken for English by letter triples.
        "14.6. ShUM PERLI",
        "10.2. Pero",
        "9.1. ZhURNAL",
        "13.13. Cherepica",
        // A numbered heading, cut short or after a heading of a manual page: its digits tell
        // the help's Russian apart from English, not its letters.
        "13.12.3.6. Paral",
        "DESCRIPTION\n7.18. Okno",
        // Small letters that BESM-6 reads as the same Russian letters, in capitals: the
        // transliteration, the commoner of the two.
        "opredelennye",
        " serogo) pokazan",
        "a so sloem tekst",
        "risunok 17.359.",
    };
    for (std::string_view text : russian) {
        SCOPED_TRACE(text);
        const Detection d = Detect(BytesOf(text));
        EXPECT_EQ(d.ranked.front().name(), "lat");
    }
    const std::string_view english[] = {
        "The quick brown fox jumps over the lazy dog.",
        "Permission is hereby granted, free of charge, to any person obtaining a copy",
        "THIS PROGRAM COMES WITH ABSOLUTELY NO WARRANTY",
        "Report a bug in GIMP",
        "Mississippi, Missouri and Ohio",
        "cp -r src dst && make install",
        // Short English whose names look Russian.
        "Ohio State Parks",
        "Boris and Natasha",
        "Zhang Wei and Li Na",
        "VERSION 2.1",
        "PERL (1), PERLFAQ (1)",
        "See chmod(1) and section 2.3 of RFC 822",
    };
    for (std::string_view text : english) {
        SCOPED_TRACE(text);
        const Detection d = Detect(BytesOf(text));
        EXPECT_EQ(d.ranked.front().guess, Guess::Ascii) << d.ranked.front().name();
        EXPECT_EQ(d.readCode(), Code::Windows);  // any code reads it
    }
}

TEST(DetectCode, Besm6) {
    // ПРИВЕТ   МИР! with the three blanks packed into one byte, and a sentence without any.
    EXPECT_EQ(Detect(BytesOf("priwet\x82mir!\nA\x85"
                             "B12\n"))
                  .readCode(),
              Code::Besm6);
    EXPECT_EQ(Detect(BytesOf("priwet, mir! kak dela? o~enx rad was widetx.\n")).readCode(),
              Code::Besm6);
    // Letters the transliteration reads alike, but a line or a sentence opens with a small one,
    // which the transliteration writes as a capital.
    EXPECT_EQ(Detect(BytesOf("risunok 17.\nsloj teni")).readCode(), Code::Besm6);
    EXPECT_EQ(Detect(BytesOf("risunok 17. sloj teni")).readCode(), Code::Besm6);
    // Lines of Latin capitals cost as English lines, as they do the transliteration: BESM-6 has
    // no other Latin letters.
    EXPECT_EQ(Detect(BytesOf("5.2. linza\nREPORT A BUG IN GIMP\nREPORT A DOCUMENTATION ERROR\n"))
                  .readCode(),
              Code::Besm6);
    // But English in small letters is no such line, and a sign that BESM-6 reads as a letter
    // (ш) does not make English capitals BESM-6.
    EXPECT_EQ(Detect(BytesOf("%REGEXP%[OFFSET]\nskip to, but not including a matching line\n{INT"))
                  .ranked.front()
                  .guess,
              Guess::Ascii);
    // Bytes above 0x7F and none in 0x60-0x7F read in BESM-6 as packed blanks and no letter: random
    // Russian letters in KOI-8, two a line, are no BESM-6 text.
    std::mt19937 random(2);
    std::string pairs;
    for (int i = 0; i < 4000; ++i) {
        pairs += static_cast<char>(0xC0 + random() % 64);
        pairs += static_cast<char>(0xC0 + random() % 64);
        pairs += '\n';
    }
    EXPECT_NE(Detect(BytesOf(pairs)).ranked.front().code, Code::Besm6);
}

TEST(DetectCode, Binaries) {
    std::mt19937 random(4096);
    Bytes noise(4096), shortNoise(24);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    for (auto& b : shortNoise) b = static_cast<std::uint8_t>(random());
    // `printf 'Привет, мир!\n' | iconv -t koi8-r | gzip -n`
    const Bytes gzip = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xfb, 0x70,
                        0xe9, 0xe4, 0xf5, 0xa3, 0x57, 0x74, 0x14, 0xce, 0x9e, 0xbc, 0xa4, 0xc8,
                        0x05, 0x00, 0xdd, 0xca, 0x75, 0x45, 0x0d, 0x00, 0x00, 0x00};
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0,    0, 0, 13, 'I', 'H', 'D',
                       'R',  0,   0,   1,   0,    0,    0,    0,    0xC8, 8, 6, 0,  0,   0};
    const std::pair<const char*, Bytes> cases[] = {
        {"random 4096", noise}, {"random 24", shortNoise}, {"gzip", gzip}, {"png", png}};
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const Detection d = Detect(bytes);
        EXPECT_TRUE(d.binary()) << d.ranked.front().name();
        EXPECT_EQ(d.ranked.front().name(), "binary");
    }
    // A few names whose runs of letters no model saw are still a text.
    for (std::string_view text : {"Nikolai Tesla", "Kazakhstan"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Detect(BytesOf(text)).binary());
    }
}

TEST(DetectCode, MarksEmptinessAndUtf8DecideAtOnce) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string_view expected;
    };
    const Case cases[] = {
        {"UTF-16 LE mark", {0xFF, 0xFE, 0x1F, 0x04, 0x40, 0x04}, "utf16"},
        {"UTF-16 BE mark", {0xFE, 0xFF, 0x04, 0x1F}, "utf16"},
        {"UTF-8 mark before plain ASCII", BytesOf("\xEF\xBB\xBFhello"), "utf8"},
        {"UTF-8 cut in the middle of its last letter", BytesOf("\xD0\x9F\xD1\x80\xD0"), "utf8"},
        {"empty", {}, "ascii"},
        {"numbers, commas and points", BytesOf("137.72,867.97,64.32\n483.83,388.26,96.62\n"),
         "ascii"},
        {"digits, signs and blanks", BytesOf("+7 (495) 123-45-67; 2024-01-31 12:00 [42%]"),
         "ascii"},
        {"numbers between signs that BESM-6 reads as letters", BytesOf("1|2|3\n{4,5}~`6`\n"),
         "ascii"},
        {"digits, signs and blanks", BytesOf("12.05.2023, 14:30; 1 234,56 + 7% = (8)\n"),
         "ascii"},
        {"a number", BytesOf("3.14159"), "ascii"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Detection d = Detect(c.bytes);
        EXPECT_EQ(d.ranked.front().name(), c.expected);
        EXPECT_EQ(d.ranked.front().score, 1.0);
    }
    EXPECT_EQ(
        Detect(BytesOf("a DOS end-of-file mark is no control byte\x1A")).ranked.front().name(),
        "ascii");
    // A letter that a cut leaves as a lead byte before ASCII is no UTF-8.
    EXPECT_NE(Detect(BytesOf("\xD0 \xB8")).readCode(), Code::Utf8);
}

TEST(DetectCode, LooksAtTheFirstBlockOnly) {
    Bytes bytes = Written(Upper(kPhrases[0]), Code::Koi8);
    while (bytes.size() < kDetectBytes) bytes.insert(bytes.end(), bytes.begin(), bytes.end());
    bytes.resize(kDetectBytes);
    Bytes tail(1000, 0);  // past the block: not looked at
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    const Detection d = Detect(bytes);
    EXPECT_EQ(d.readCode(), Code::Koi8);
    ASSERT_NE(d.runnerUp(), nullptr);
    EXPECT_NE(d.runnerUp()->code, Code::Koi8);
}

std::string Hex(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// A few bad bytes leave a text in its code: UTF-8 with one ill-formed piece is UTF-8, a one-byte
// text with an odd byte keeps its code.
TEST(DetectCode, StrayBytesLeaveATextInItsCode) {
    const std::string text(
        "Однажды весною, в час небывало жаркого заката, в Москве, на Патриарших прудах, "
        "появились два гражданина. Первый из них был одет в летнюю серенькую пару."_w);
    // (0xA4, 0xB6 and 0xAE are letters of KOI8-U and KOI8-RU, box drawing in KOI8-R.)
    const std::string_view strays[] = {"\xC0\xAF", "\x80", "\xFF", "\xED\xA0\x80",
                                       "caf\xE9", "\n\xF1\xF2\xF0\xEE\xEA\xE0 cp1251\n",
                                       "\xA4", "\xB6", "\xAE"};
    for (Code code : kCyrillicCodes) {
        for (std::string_view stray : strays) {
            SCOPED_TRACE(std::string(CodeOf(code).name) + " + " + Hex(stray));
            Bytes bytes = Written(text, code);
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2),
                         stray.begin(), stray.end());
            const Detection d = Detect(bytes);
            ASSERT_FALSE(d.binary());
            if (code == Code::Utf8)
                EXPECT_EQ(d.readCode(), Code::Utf8);
            else  // the stray bytes aside, it reads as its code does
                EXPECT_TRUE(d.readAlike(d.readCode(), code) ||
                            d.readCode() == CodeOf(code).family)
                    << CodeOf(d.readCode()).name;
        }
    }
}

// Printable ASCII is a text, however short and whatever its words.
TEST(DetectCode, PrintableAsciiIsNeverBinary) {
    for (const char* text : {"pomoshch'yu", "evgeniy ", "tselya", "   30 oktyabrya ", "x7$#",
                             "qzxj vkwq", "~~~~", "0x1F 0x2E"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Detect(BytesOf(text)).binary());
    }
}

// Texts that are not Russian keep their code: Western European in Windows-1252, the other
// Cyrillic languages in Windows-1251 (their letters are letters, and „ “ are Windows-1251's
// quotes, not Mac's Д and У).
TEST(DetectCode, OtherLanguagesKeepTheirCode) {
    struct Case {
        const char* utf8;
        const char* iconvName;
        Code expected;
    };
    const Case cases[] = {
        {"L'été est arrivé à la française. Ça va très bien, merci beaucoup.", "CP1252",
         Code::Cp1252},
        {"Die Größe der Datei wird für jede Änderung geprüft, schöne Grüße.", "CP1252",
         Code::Cp1252},
        {"El niño pequeño comió más piñas en el año pasado, señor.", "CP1252", Code::Cp1252},
        {"действие при конфликте („merge“ — слияние …)", "CP1251", Code::Windows},
        {"Љубљана је главни град Словеније. Ђорђе и Џем.", "CP1251", Code::Windows},
        {"Ова е тест: ѓубре, ќерка, ѕвезда, љубов, њива, џеб, јас.", "CP1251", Code::Windows},
        {"Її єдність і ґанок: ми читаємо українською мовою.", "CP1251", Code::Windows},
        {"Беларуская мова: ўсе словы і літары на сваім месцы.", "CP1251", Code::Windows},
        {"Български текст „в кавички“ — за проба на кодирането.", "CP1251", Code::Windows},
        {"Її єдність і ґанок: ми читаємо українською мовою.", "KOI8-U", Code::Koi8U},
        {"Її єдність і ґанок: ми читаємо українською мовою.", "CP1125", Code::Cp1125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.utf8) + " / " + c.iconvName);
        const std::optional<std::string> bytes = testing::Iconv("UTF-8", c.iconvName, c.utf8);
        ASSERT_TRUE(bytes);
        const Detection d = Detect(BytesOf(*bytes));
        EXPECT_EQ(d.readCode(), c.expected) << d.ranked.front().name();
    }
    // German quotes point inwards: »…« is no Russian letter pair. (Windows-1251 reads these
    // texts as Windows-1252 does: either answer reads them right.)
    for (const char* german : {"Beachten Sie, dass sich alle Dateien in dem »tmpfs«-Dateis",
                               "sollte alles Erwartete »einfach funktionieren«, ohne Fehler"}) {
        SCOPED_TRACE(german);
        const std::optional<std::string> bytes = testing::Iconv("UTF-8", "CP1252", german);
        ASSERT_TRUE(bytes);
        const Detection d = Detect(BytesOf(*bytes));
        EXPECT_TRUE(d.readAlike(d.readCode(), Code::Cp1252)) << d.ranked.front().name();
    }
}

// A reading is certain only on clear evidence: a short Mac word that Windows reads as well is
// not, and German in plain ASCII is never certainly Russian in Latin letters.
TEST(DetectCode, CertainOnlyOnClearEvidence) {
    EXPECT_TRUE(Detect(Written(std::string(kPhrases[0]), Code::Koi8)).certain);
    EXPECT_FALSE(Detect(Written("Угол тени"_w, Code::Mac)).certain);
    for (const char* text : {"Rot-Kanal verwen", "(siehe oben). Da", "entsprechend zu "}) {
        SCOPED_TRACE(text);
        const Detection d = Detect(BytesOf(text));
        EXPECT_FALSE(d.certain && d.readCode() == Code::Latin);
    }
    EXPECT_FALSE(Detect(BytesOf("\x01\x02\x03\x04\x05")).certain);  // binary
    // A table of characters in Windows-1252 reads in DOS as capitals standing alone, which no
    // language writes.
    const std::optional<std::string> table = testing::Iconv(
        "UTF-8", "CP1252",
        "205 133 85 … PUNTO SUSPENSIVOS\n213 139 8B ‹ DIPLE DE APERTURA\n"
        "224 148 94 ” DOBLES COMILLAS DE CIERRE\n230 152 98 INDEFINIDO\n");
    ASSERT_TRUE(table);
    const Detection d = Detect(BytesOf(*table));
    EXPECT_FALSE(d.certain && d.readCode() != Code::Cp1252) << d.ranked.front().name();
}

}  // namespace
}  // namespace engine
