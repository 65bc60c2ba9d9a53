#include "detect_command.h"

#include <algorithm>

#include "codes.h"
#include "block_file.h"
#include "cp1251.h"

namespace engine {

namespace {

int HexValue(std::uint8_t b) {
    if (b >= '0' && b <= '9') return b - '0';
    if (b >= 'A' && b <= 'F') return b - 'A' + 10;
    if (b >= 'a' && b <= 'f') return b - 'a' + 10;
    return -1;
}

// Quoted-printable is undone byte by byte in the read itself, not by the block file: the same
// here, "=XX" to its byte and a soft line break to nothing, every other byte as it is.
std::vector<std::uint8_t> UnquotePrintable(const std::vector<std::uint8_t>& in) {
    std::vector<std::uint8_t> out;
    out.reserve(in.size());
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (in[i] == '=' && i + 1 < n && in[i + 1] == '\n') {
            i += 1;
        } else if (in[i] == '=' && i + 2 < n && in[i + 1] == '\r' && in[i + 2] == '\n') {
            i += 2;
        } else if (in[i] == '=' && i + 2 < n && HexValue(in[i + 1]) >= 0 &&
                   HexValue(in[i + 2]) >= 0) {
            out.push_back(static_cast<std::uint8_t>(HexValue(in[i + 1]) * 16 + HexValue(in[i + 2])));
            i += 2;
        } else {
            out.push_back(in[i]);
        }
    }
    return out;
}

}  // namespace

std::optional<Detection> DetectFileCode(Session& s, const std::string& path,
                                        Unpacking unpacking) {
    // A letter's parts name their own charsets; the file's bytes say nothing of the text shown.
    if (unpacking == Unpacking::Mail) return std::nullopt;
    std::unique_ptr<InputFile> file = s.block.files().openForReading(path);
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> head;
    try {
        if (unpacking == Unpacking::Base64 || unpacking == Unpacking::Uu) {
            // The detector must see the text the read shows, so the first blocks are unpacked
            // as the read unpacks them, by a block file of its own.
            BlockFile unpacked(s.block.files());
            unpacked.startReading(*file, unpacking);
            while (head.size() < kDetectBytes) {
                unpacked.FillBuffer();
                if (unpacked.RawCount == 0) break;
                head.insert(head.end(), unpacked.BlockBuffer + 1,
                            unpacked.BlockBuffer + 1 + unpacked.BufferCount);
            }
            unpacked.stopReading();
        } else {
            head.resize(kDetectBytes);
            head.resize(file->readBlock(head.data(), head.size()));
            if (unpacking == Unpacking::QuotedPrintable) head = UnquotePrintable(head);
        }
    } catch (const std::exception&) {
        return std::nullopt;  // the read that follows reports it
    }
    if (head.empty()) return std::nullopt;
    return DetectCode(head);
}

std::vector<Code> RankedCodes(const Detection& found) {
    // A file that is no text is read in no code of the ranking: the read says what it is.
    if (found.binary()) return {};
    std::vector<Code> codes;
    // A code that scored nothing cannot read the file (UTF-16 without its byte-order mark,
    // UTF-8 over ill-formed bytes): offering it would only lead to a failed read.
    for (const Candidate& c : found.ranked)
        if (c.guess == Guess::Code && c.score > 0 && !c.readsAs &&
            std::find(codes.begin(), codes.end(), c.code) == codes.end())
            codes.push_back(c.code);
    return codes;
}

std::optional<Code> ConfidentOtherCode(const Detection& found, Code read) {
    // Sure: the best guess is a code, far ahead of the rest, and reads otherwise than `read`.
    const Candidate& best = found.ranked.front();
    if (best.guess != Guess::Code || found.readAlike(best.code, read) || best.score < kSureScore)
        return std::nullopt;
    return best.code;
}

std::string CodeChoiceMessage(const std::vector<Code>& ranked, std::size_t index) {
    if (ranked.empty()) return {};
    std::string text = std::string("Код: "_w) + std::string(CodeOf(ranked[index]).title) +
                       std::string(" (вариант "_w) + std::to_string(index + 1) +
                       std::string(" из "_w) + std::to_string(ranked.size());
    if (ranked.size() > 1) {
        text += std::string("; далее "_w);
        for (std::size_t k = 1; k < ranked.size() && k < 4; ++k) {
            if (k > 1) text += ", ";
            text += CodeOf(ranked[(index + k) % ranked.size()]).title;
        }
        text += std::string(" — F6"_w);
    }
    return text + ")";
}

std::string SuggestionMessage(Code code) {
    return std::string("Похоже, этот файл "_w) + std::string(CodeOf(code).readCaption) + ".";
}

std::string ReadInCodeCaption(Code code) {
    return std::string("Прочитать "_w) + std::string(CodeOf(code).readCaption);
}

}  // namespace engine
