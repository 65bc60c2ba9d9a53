// The repair of text read in the wrong code: the common damages of Russian archives undone
// exactly and named, clean texts left alone, bytes a code leaves undefined brought back.

#include "repair.h"

#include <gtest/gtest.h>

#include <string>

#include "codes.h"
#include "iconv_check.h"
#include "memory_files.h"
#include "memory_ports.h"
#include "repair_chain.h"
#include "repair_command.h"
#include "scratch_folder.h"

namespace engine {
namespace {

using testing::Iconv;

std::u32string U32(const std::string& utf8) {
    const std::string ucs4 = Iconv("UTF-8", "UTF-32LE", utf8).value();
    std::u32string out;
    for (std::size_t i = 0; i + 3 < ucs4.size(); i += 4)
        out += static_cast<char32_t>(static_cast<std::uint8_t>(ucs4[i]) |
                                     static_cast<std::uint8_t>(ucs4[i + 1]) << 8 |
                                     static_cast<std::uint8_t>(ucs4[i + 2]) << 16 |
                                     static_cast<std::uint8_t>(ucs4[i + 3]) << 24);
    return out;
}

// `text` saved in `saved` (glibc's name) and read as `read`: the characters a misreading gives.
// A byte glibc leaves undefined reads as U+0080 + byte, as Windows reads it.
std::string Misread(const std::string& utf8, const char* saved, const char* read) {
    const std::string bytes = Iconv("UTF-8", saved, utf8).value();
    std::string out;
    for (char c : bytes) {
        auto got = Iconv(read, "UTF-8", std::string(1, c));
        out += got ? *got : Utf8OfText(std::u32string(1, static_cast<std::uint8_t>(c)));
    }
    return out;
}

TEST(Repair, UndoesTheCommonDamagesAndNamesThem) {
    const std::string text = "Привет, как дела? Всё хорошо, спасибо.";
    struct Case {
        std::string damaged;
        const char* chain;
    };
    const Case cases[] = {
        {"РџСЂРёРІРµС‚, РєР°Рє РґРµР»Р°? Р’СЃС‘ С…РѕСЂРѕС€Рѕ, СЃРїР°СЃРёР±Рѕ.",
         "utf8 read as win, saved as utf8"},
        {Misread(text, "UTF-8", "KOI8-R"), "utf8 read as koi, saved as utf8"},
        {Misread(text, "UTF-8", "LATIN1"), "utf8 read as latin1, saved as utf8"},
        {Misread(text, "UTF-8", "CP1252"), "utf8 read as cp1252, saved as utf8"},
        {Misread(text, "CP1251", "KOI8-R"), "win read as koi, saved as utf8"},
        {Misread(text, "CP866", "CP1251"), "dos read as win, saved as utf8"},
        {Misread(Misread(text, "UTF-8", "CP1251"), "UTF-8", "CP1251"),
         "utf8 read as win, saved as utf8, read as win, saved as utf8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damaged);
        const RepairResult r = RepairText(U32(c.damaged));
        ASSERT_TRUE(r.repaired);
        EXPECT_TRUE(r.certain);
        EXPECT_EQ(Utf8OfText(r.text), text);
        EXPECT_EQ(RepairChainLine(r, "utf8"), c.chain);
    }
}

TEST(Repair, TheIssuesShortExamples) {
    const std::pair<const char*, const char*> cases[] = {
        {"РџСЂРёРІРµС‚", "Привет"},
        {"п©я─п╦п╡п╣я┌", "привет"},
        {"п÷я─п╦п╡п╣я┌", "Привет"},
        {"Ð¿Ñ€Ð¸Ð²ÐµÑ‚", "привет"},
        {"оПХБЕР", "Привет"},
        {"ЏаЁўҐв", "Привет"},
    };
    for (const auto& [damaged, text] : cases) {
        SCOPED_TRACE(damaged);
        const RepairResult r = RepairText(U32(damaged));
        ASSERT_TRUE(r.repaired);
        EXPECT_EQ(Utf8OfText(r.text), text);
    }
}

// U+0098 stands for Windows-1251's free byte 0x98, the second byte of "И" in UTF-8.
TEST(Repair, AnUndefinedByteComesBack) {
    const std::string text = "ИЗМЕНЕНИЯ И ИСПРАВЛЕНИЯ";
    const std::string damaged = Misread(text, "UTF-8", "CP1251");
    ASSERT_NE(damaged.find("\xC2\x98"), std::string::npos);
    const RepairResult r = RepairText(U32(damaged));
    ASSERT_TRUE(r.repaired);
    EXPECT_EQ(Utf8OfText(r.text), text);
}

TEST(Repair, LeavesCleanTextsAlone) {
    const char* texts[] = {
        "Привет, как дела? Всё хорошо.",
        "Ёлка",
        "Hello, world. Plain ASCII.",
        "Café, naïve, Müller — «Цитата» № 5, 25 °C, ± 3 €.",
        "Київ є столицею України.",
        "─────┼───── ╔══╗",
        "",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const RepairResult r = RepairText(U32(t));
        EXPECT_FALSE(r.repaired) << RepairChainLine(r, "utf8");
        EXPECT_FALSE(r.didNotFit);
    }
}

// Letters Russian lacks are letters of their languages, not damage: clean words and lines of
// the other Cyrillic and the Western languages come out as they are, in UTF-8 and in the older
// code each was written in. Typographic quotes and dashes paired as such are no damage either.
TEST(Repair, LeavesCleanTextOfOtherLanguagesAlone) {
    struct Case {
        const char* text;
        const char* code;  // glibc's name of an older code it was written in
    };
    const Case cases[] = {
        {"Љубљана", "CP1251"},
        {"Џем", "CP1251"},
        {"Ђорђе", "CP1251"},
        {"или је доступна на рачунару путем наредбе „info coreutils“", "CP1251"},
        {"Шпански (Шпанија), ѓубре, ќерка, ѕвезда", "CP1251"},
        {"Київ є столицею України, її ґанок", "KOI8-U"},
        {"shuf -e [ПАРАМЕТР]... [АРҐ]...", "CP1251"},
        {"якщо також вказано -x.", "CP1125"},
        {"Паводле абзацаў 4-га ўзроўню", "CP1251"},
        {"Нябачны тэкст", "CP1251"},
        {"България е държава в Югоизточна Европа", "CP1251"},
        {"café", "CP1252"},
        {"trouvé", "CP1252"},
        {"L'été à Paris, où est le garçon ?", "CP1252"},
        {"Form »tag=Wert« vorliegen, Größe über Straße", "CP1252"},
        {"¿Dónde está el niño? Año", "LATIN1"},
        {"243 163 A3 £ SYMBOLE DE LA LIVRE STERLING", "LATIN1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const RepairResult r = RepairText(U32(c.text));
        EXPECT_FALSE(r.repaired) << RepairChainLine(r, "utf8");
        const std::string utf8 = std::string(c.text) + "\n";
        const FileRepair file =
            RepairFile({reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()});
        EXPECT_FALSE(file.result.repaired);
        EXPECT_TRUE(file.sameBytes);
        // In its older code the repair sees the characters of the code the detector finds.
        std::string legacy = Iconv("UTF-8", c.code, utf8).value();
        while (legacy.size() < 64) legacy += Iconv("UTF-8", c.code, utf8).value();
        const FileCharacters chars = CharactersOfFile(
            {reinterpret_cast<const std::uint8_t*>(legacy.data()), legacy.size()});
        EXPECT_FALSE(RepairText(chars.text).repaired) << CodeOf(chars.code).name;
    }
}

// A clean text in a one-byte code that the detector is not sure of (Mac or Windows, DOS or
// Windows-1252) comes out as it was written: a repair stacked on an unsure reading is made only
// where it is certain (and then it undoes the detector's misreading).
TEST(Repair, NoUnsureRepairOnAnUnsureReading) {
    struct Case {
        const char* text;
        const char* code;
    };
    const Case cases[] = {
        {"Установить новое значение\n", "MAC-CYRILLIC"},
        {"Усиление цвета, Усиление цвета\n", "MAC-CYRILLIC"},
        {"Шпански (Шпанија)\n", "CP1251"},
        {"211 137 89 ‰ PROMILLEZEICHEN\n", "CP1252"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string bytes = Iconv("UTF-8", c.code, c.text).value();
        const FileRepair file =
            RepairFile({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
        if (file.result.repaired) {
            EXPECT_EQ(file.utf8, c.text) << RepairChainLine(file.result, "-");
        }
    }
}

// The damages that clean text of other languages must not hide: one single-byte misreading made
// twice, Mac and Windows read for each other (their capitals, я/Я, « » as "З" and "И"), and
// short texts. Each comes back and is named.
TEST(Repair, UndoesTwiceMadeAndMacWindowsDamageAndShortTexts) {
    struct Case {
        std::string damaged;
        const char* text;
        const char* chain;
    };
    const Case cases[] = {
        {"Мнуъчл", "Описан", "win read as koi, saved as win, read as koi, saved as utf8"},
        {Misread(Misread("Описание программы и ее настройки", "CP1251", "KOI8-R"), "CP1251",
                 "KOI8-R"),
         "Описание программы и ее настройки",
         "win read as koi, saved as win, read as koi, saved as utf8"},
        {Misread(Misread("Открыть изображение в новом окне", "KOI8-R", "CP1251"), "KOI8-R",
                 "CP1251"),
         "Открыть изображение в новом окне",
         "koi read as win, saved as koi, read as win, saved as utf8"},
        {"Ћни ЯвлЯютсЯ ЗважнымиИ ќлементами", "Они являются «важными» Элементами",
         "mac read as win, saved as utf8"},
        {Misread("Размер холста и масштаб изображения", "MAC-CYRILLIC", "CP1251"),
         "Размер холста и масштаб изображения", "mac read as win, saved as utf8"},
        {Misread("Привет, как дела? Всё хорошо, спасибо.", "CP1251", "MAC-CYRILLIC"),
         "Привет, как дела? Всё хорошо, спасибо.", "win read as mac, saved as utf8"},
        {Misread("Описание", "UTF-8", "CP1251"), "Описание", "utf8 read as win, saved as utf8"},
        {Misread("открытие", "CP1251", "KOI8-R"), "открытие", "win read as koi, saved as utf8"},
        {Misread("Загрузка", "CP866", "CP1251"), "Загрузка", "dos read as win, saved as utf8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damaged);
        const RepairResult r = RepairText(U32(c.damaged));
        ASSERT_TRUE(r.repaired);
        EXPECT_EQ(Utf8OfText(r.text), c.text);
        EXPECT_EQ(RepairChainLine(r, "utf8"), c.chain);
    }
}

// A copy that could not show a character of the misreading put a blank or "?" for it (KOI-8's
// "÷" of "П", its no-break space of "К"). The lead byte before it survived, so the character is
// one of 64, and the model's best guess between its neighbours fills it; such a repair is never
// certain. The issue's own "п я─п╦п╡п╣я┌" is such a text.
TEST(Repair, FillsACharacterLostOnTheWay) {
    struct Case {
        const char* damaged;
        const char* text;
        std::size_t guessed;
    };
    const Case cases[] = {
        {"п я─п╦п╡п╣я┌", "Привет", 1},
        {"п я─п╦п╡п╣я┌\n", "Привет\n", 1},  // a line end changes nothing
        {"п?я─п╦п╡п╣я┌ п╪п╦я─", "Привет мир", 1},
        {"п·п╫ я┐я┬п╣п╩. п п╬я┌п╬п╪ п©я─п╦я┬п╣п╩?", "Он ушел. Потом пришел?", 1},  // a sentence's capital
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damaged);
        const RepairResult r = RepairText(U32(c.damaged));
        ASSERT_TRUE(r.repaired);
        EXPECT_EQ(Utf8OfText(r.text), c.text);
        EXPECT_EQ(RepairChainLine(r, "utf8"), "utf8 read as koi, saved as utf8");
        EXPECT_EQ(r.guessed, c.guessed);
        EXPECT_FALSE(r.certain);
    }
}

// Readings that are no text: a byte lost in a way nothing can fill makes every reading signs
// and letters standing alone ("–_—А–Є–≤–µ—В"), and that is no repair.
TEST(Repair, AReadingOfLoneLettersIsNoRepair) {
    for (const char* t : {"п_я─п╦п╡п╣я┌", "п_я─п╦п╡п╣я┌\n"}) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(RepairText(U32(t)).repaired);
    }
}

// The chain is chosen on the start; where the rest cannot have been so damaged, nothing changes.
TEST(Repair, AChainThatDoesNotFitTheRestIsNotApplied) {
    std::string damaged;
    for (int i = 0; i < 20; ++i) damaged += Misread("Строка текста номер один.\n", "UTF-8", "CP1251");
    damaged += "Ĳ\n";  // no one-byte code has it
    const RepairResult r = RepairText(U32(damaged), {.sampleChars = 200});
    EXPECT_FALSE(r.repaired);
    EXPECT_TRUE(r.didNotFit);
    EXPECT_FALSE(r.certain);
}

TEST(Repair, FileCharactersByUtf8OrTheDetectedCode) {
    const std::string utf8 = "\xEF\xBB\xBFПривет";
    FileCharacters f = CharactersOfFile(
        {reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()});
    EXPECT_EQ(f.code, Code::Utf8);
    EXPECT_EQ(Utf8OfText(f.text), "Привет");
    const std::string koi = Iconv("UTF-8", "KOI8-R", "Съешь же ещё этих мягких булок").value();
    f = CharactersOfFile({reinterpret_cast<const std::uint8_t*>(koi.data()), koi.size()});
    EXPECT_EQ(f.code, Code::Koi8);
    EXPECT_EQ(Utf8OfText(f.text), "Съешь же ещё этих мягких булок");
}

// A big file is judged by its head, which may end between the two characters of a misread pair
// ("Р" of "Рџ"): that is the cut, not damage the chain cannot undo. Each shift by one byte moves
// the cut; the file and the offer made from its head are repaired at every one.
TEST(Repair, AHeadCutInsideAMisreadPairIsNoObstacle) {
    std::string damaged;
    while (damaged.size() < 300000)
        damaged += Misread("Съешь же ещё этих мягких французских булок, да выпей чаю.\n", "UTF-8",
                           "CP1251");
    for (std::size_t shift = 0; shift < 4; ++shift) {
        SCOPED_TRACE(shift);
        const std::string bytes = std::string(shift, 'x') + damaged;
        const std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                bytes.size());
        const FileRepair file = RepairFile(all);
        EXPECT_TRUE(file.result.repaired);
        EXPECT_FALSE(file.result.didNotFit);
        EXPECT_TRUE(RepairOffer(all.first(kDetectBytes)).has_value());
    }
}

// The look after a read (the detector's ranking, the repair's offer) is made beside the read for
// a file big enough to be mapped, from the same head the look after the read takes; any other
// file is looked at after the read.
using LookBesideTheRead = PosixFiles;

TEST_F(LookBesideTheRead, SeesWhatTheLookAfterTheReadSees) {
    const std::string koi =
        Iconv("UTF-8", "KOI8-R", "Съешь же ещё этих мягких французских булок.\n").value();
    // UTF-8 read as Windows and saved again in UTF-8: damage in the file, read in its own code.
    const std::string damaged = Misread("Привет, как твои дела?\n", "UTF-8", "CP1251");
    struct Case {
        const char* name;
        std::string line;
        Code read;
        bool offered;  // the repair is offered only where no other code is sure
    } cases[] = {{"koi", koi, Code::Windows, false},
                 {"koi read in its code", koi, Code::Koi8, false},
                 {"utf8 read as win, saved", damaged, Code::Utf8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string big;
        while (big.size() < (std::size_t{2} << 20)) big += c.line;
        WriteFile(path("big.txt"), big);
        MemorySession m;
        std::future<std::optional<HeadLook>> aside =
            LookAtFileHeadAside(m.s, path("big.txt"), Unpacking::None, c.read);
        ASSERT_TRUE(aside.valid());
        const std::optional<HeadLook> beside = aside.get();
        const std::optional<HeadLook> after =
            LookAtFileHead(m.s, path("big.txt"), Unpacking::None, c.read);
        ASSERT_TRUE(beside && after);
        ASSERT_EQ(beside->found.ranked.size(), after->found.ranked.size());
        for (std::size_t k = 0; k < after->found.ranked.size(); ++k) {
            EXPECT_EQ(beside->found.ranked[k].code, after->found.ranked[k].code);
            EXPECT_EQ(beside->found.ranked[k].score, after->found.ranked[k].score);
        }
        EXPECT_EQ(beside->other, after->other);
        EXPECT_EQ(beside->repairOffer, after->repairOffer);
        EXPECT_EQ(after->repairOffer.has_value(), c.offered);
        EXPECT_EQ(after->found.ranked.front().code, c.line == koi ? Code::Koi8 : Code::Utf8);
    }
}

TEST_F(LookBesideTheRead, OtherFilesAreLookedAtAfterTheRead) {
    std::string big(std::size_t{2} << 20, 'a');
    WriteFile(path("big.txt"), big);
    WriteFile(path("small.txt"), "hello\n");
    MemoryFileSystem memory;
    memory.add("big.txt", big);
    MemorySession real;
    MemorySession inMemory(memory);
    struct Case {
        const char* name;
        Session& s;
        std::string file;
        Unpacking unpacking;
    } cases[] = {{"small", real.s, path("small.txt"), Unpacking::None},
                 {"unpacked", real.s, path("big.txt"), Unpacking::Base64},
                 {"missing", real.s, path("none.txt"), Unpacking::None},
                 {"no name", real.s, "", Unpacking::None},
                 {"not mapped", inMemory.s, "big.txt", Unpacking::None}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(LookAtFileHeadAside(c.s, c.file, c.unpacking, Code::Windows).valid());
    }
}

}  // namespace
}  // namespace engine
