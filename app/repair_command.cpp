/*
 * Finds and undoes the damage done when a text was read in a wrong code and saved again.
 * RepairCurrentFile reads the whole file anew, has RepairFile search for the chain of misreadings
 * and puts the repaired text in the view, leaving the file alone. The looks at a head only advise:
 * DetectCode comes first, and a repair is offered when no other code is a confident answer.
 * LookAtFileHeadAside makes the same look on its own thread.
 */
#include "repair_command.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <system_error>
#include <vector>

#include "codes.h"
#include "cp1251.h"
#include "detect_code.h"
#include "detect_command.h"
#include "file_head.h"
#include "mapped_file.h"
#include "repair.h"
#include "true_tables.h"

namespace engine {

// Each link holds the code a text was saved in and the one it was read as, both as indexes into
// MisreadCodes(). The save after link i is therefore savedIn of link i + 1, and after the last
// link it is savedAs. Links A→B and C→D with savedAs E read: text in A read as B, saved in C, read
// as D and saved in E. An empty chain gives an empty string.
std::string RepairInRussian(const RepairResult& found, Code savedAs) {
    const std::span<const MisreadCode> misread = MisreadCodes();
    const std::vector<Misreading>& chain = found.chain;
    std::string out;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (i == 0)
            out += std::string("текст в коде "_w) + std::string(misread[chain[i].savedIn].title);
        out += std::string(i == 0 ? " прочитан как "_w : ", прочитан как "_w) +
               std::string(misread[chain[i].readAs].title);
        out += std::string(i + 1 < chain.size() ? ", записан в коде "_w : " и записан в коде "_w) +
               std::string(i + 1 < chain.size() ? misread[chain[i + 1].savedIn].title
                                                : CodeOf(savedAs).title);
    }
    return out;
}

namespace {

std::optional<std::vector<std::uint8_t>> ReadWhole(Session& s, std::size_t most) {
    std::unique_ptr<InputFile> file = s.block.files().openForReading(s.state.InputFileName);
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::size_t got = 0;
    try {
        while (got < most) {
            // Grows by at most 1 MiB a turn, so the file's size need not be known: with most at
            // 1.5 MiB and full blocks the buffer is 1 MiB, then 1.5 MiB. A short block does not
            // end the loop, only one of 0 bytes.
            bytes.resize(std::min(most, got + (std::size_t{1} << 20)));
            const std::size_t n = file->readBlock(bytes.data() + got, bytes.size() - got);
            got += n;
            if (n == 0) break;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Drops the tail that was made room for but never filled.
    bytes.resize(got);
    return bytes;
}

// The repaired text as the view's lines: the Windows form where the line allows it, else UTF-8
// by the true rules, or "?" for each character Windows-1251 lacks by the classic ones.
void PutLines(Session& s, std::u32string_view text) {
    s.text.clear();
    const bool utf8Allowed = s.state.options.rules == Rules::True;
    std::string windows, utf8;
    std::size_t start = 0;
    // A line break at the very end starts no further line: "a\n" gives one line, "a\n\n" gives
    // two.
    while (start < text.size()) {
        std::size_t end = text.find(U'\n', start);
        if (end == std::u32string_view::npos) end = text.size();
        std::u32string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == U'\r') line.remove_suffix(1);
        windows.clear();
        bool wide = false;
        for (char32_t cp : line) {
            const int w = WindowsByteOf(cp);
            // Byte 0x98 is unassigned in Windows-1251, so U+0098 makes the line wide even if a
            // byte is returned for it.
            wide |= w < 0 || cp == 0x98;
            windows += static_cast<char>(w < 0 ? '?' : w);
        }
        if (wide && utf8Allowed) {
            utf8 = Utf8OfText(line);
            s.text.appendLine({utf8, LineForm::Utf8});
        } else {
            s.text.appendLine({windows, LineForm::Windows});
        }
        start = end + 1;
    }
}

}  // namespace

// Works from the file's bytes, not from the view's lines, so a successful repair replaces edits
// made since the read. Every other return leaves the text untouched.
RepairCommandResult RepairCurrentFile(Session& s) {
    RepairCommandResult r;
    if (!s.state.FileLoaded || s.state.InputFileName.empty()) {
        r.message = "Сначала прочитайте файл."_w;
        return r;
    }
    const auto bytes = ReadWhole(s, SIZE_MAX);
    if (!bytes) {
        r.status = RepairStatus::CannotRead;
        r.message = "Файл не удалось прочитать заново."_w;
        return r;
    }
    const FileRepair repair = RepairFile(*bytes);
    const RepairResult& found = repair.result;
    const FileCharacters text{{}, repair.savedAs};
    r.certain = found.certain;
    if (found.didNotFit) {
        r.status = RepairStatus::DidNotFit;
        r.message = std::string("Начало файла похоже на "_w) + RepairInRussian(found, text.code) +
                    std::string(", но остальной текст так не исправить; текст оставлен как был."_w);
        return r;
    }
    if (!found.repaired) {
        r.status = RepairStatus::NothingToRepair;
        r.message = "Исправлять нечего: текст не похож на прочитанный не в том коде."_w;
        return r;
    }
    PutLines(s, TextOfUtf8(repair.utf8));  // repaired: never the same bytes
    s.state.TextChanged = true;
    ShowView(s, kTextView);
    r.status = RepairStatus::Repaired;
    r.message = std::string("Исправлено: "_w) + RepairInRussian(found, text.code) + "." +
                (found.certain ? "" : std::string(" Исправление сомнительно: проверьте текст."_w)) +
                (found.guessed == 0 ? ""
                                    : std::string(" Знаков, потерянных по дороге и вставленных по догадке: "_w) +
                                          std::to_string(found.guessed) + ".");
    return r;
}

std::optional<std::string> RepairOffer(std::span<const std::uint8_t> head) {
    if (head.empty()) return std::nullopt;
    // The offer looks at the first 4096 characters: their bytes and some more are enough, and
    // the characters of the whole head were a megabyte of fresh pages at every read.
    constexpr std::size_t kOfferBytes = 64 << 10;
    // 64 KiB is 16 bytes for each of the 4096 characters. A head of 65536 bytes is taken whole;
    // one byte more and it is shortened, perhaps inside a character, which cutEnd tells
    // RepairText.
    const bool cut = head.size() > kOfferBytes;
    const FileCharacters text =
        CharactersOfFile(head.first(std::min(head.size(), kOfferBytes)), true);
    const RepairResult found = RepairText(text.text, {.sampleChars = 4096, .cutEnd = cut});
    // An uncertain repair is not offered unasked, while RepairCurrentFile carries it out and adds
    // a warning.
    if (!found.repaired || !found.certain) return std::nullopt;
    return std::string("Похоже, "_w) + RepairInRussian(found, text.code) + ".";
}

std::string RepairButtonCaption() {
    return std::string("Исправить текст"_w);
}

HeadLook LookAtHead(std::span<const std::uint8_t> head, Code read) {
    HeadLook look{DetectCode(head), std::nullopt, std::nullopt};
    look.other = ConfidentOtherCode(look.found, read);
    // A file that is merely in another code needs another read, not a repair, so the search is
    // made only when no such code was found.
    if (!look.other) look.repairOffer = RepairOffer(head);
    return look;
}

std::optional<HeadLook> LookAtFileHead(Session& s, const std::string& path, Unpacking unpacking,
                                       Code read) {
    const std::optional<std::vector<std::uint8_t>> head = ShownHead(s, path, unpacking);
    if (!head) return std::nullopt;
    return LookAtHead(*head, read);
}

// An empty future means that no look was started, so the caller must test valid() before get(). A
// future from std::async also waits for its thread when destroyed.
std::future<std::optional<HeadLook>> LookAtFileHeadAside(Session& s, const std::string& path,
                                                         Unpacking unpacking, Code read) {
    // Only a file with nothing to unpack shows its own first bytes; only a mapped one has a
    // descriptor that a thread may read by (pread) beside the read's.
    if (unpacking != Unpacking::None || path.empty()) return {};
    const std::unique_ptr<InputFile> file = s.block.files().openForReading(path);
    // The file object goes when this function returns; the shared pointer keeps the mapping alive
    // for the thread.
    std::shared_ptr<const MappedFile> map = file ? file->map() : nullptr;
    if (!map) return {};
    try {
        // The thread gets only the mapping and the code, nothing of the session, which the read
        // may be using meanwhile. Without launch::async the work could be put off until get().
        return std::async(
            std::launch::async, [map = std::move(map), read]() -> std::optional<HeadLook> {
                try {
                    std::vector<std::uint8_t> head(std::min(map->size(), kDetectBytes));
                    // Fewer bytes than asked for may be copied, and the look must not take the
                    // zeros left behind them for text.
                    head.resize(map->copyOut(0, head.data(), head.size()));
                    if (head.empty()) return std::nullopt;
                    return LookAtHead(head, read);
                } catch (const std::exception&) {
                    return std::nullopt;  // no look, as when the file cannot be read
                }
            });
    } catch (const std::system_error&) {
        return {};  // no thread to be had: the look is made after the read
    }
}

}  // namespace engine
