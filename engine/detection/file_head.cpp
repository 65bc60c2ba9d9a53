#include "file_head.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "block_file.h"

namespace engine {

std::optional<std::vector<std::uint8_t>> ReadShownHead(FileSystem& files, const std::string& path,
                                                       Unpacking unpacking) {
    // A letter's parts name their own charsets; the file's bytes say nothing of the text shown.
    if (unpacking == Unpacking::Mail) return std::nullopt;
    std::unique_ptr<InputFile> file = files.openForReading(path);
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> head;
    head.reserve(kDetectBytes);
    try {
        // The detector must see the text the read shows: the bytes come through a block file of
        // its own, unpacked as the read unpacks them, "=XX" taken as the read takes it.
        BlockFile unpacked(files);
        unpacked.startReading(*file, unpacking);
        const bool qp = unpacking == Unpacking::QuotedPrintable;
        unpacked.FillBuffer();
        while (unpacked.BufferCount > 0 && head.size() < kDetectBytes) {
            head.push_back(unpacked.NextTextByte(qp));
        }
        unpacked.stopReading();
    } catch (const std::exception&) {
        return std::nullopt;  // the read that follows reports it
    }
    if (head.empty()) return std::nullopt;
    return head;
}

std::optional<Detection> DetectFileCode(FileSystem& files, const std::string& path,
                                        Unpacking unpacking) {
    const std::optional<std::vector<std::uint8_t>> head = ReadShownHead(files, path, unpacking);
    if (!head) return std::nullopt;
    return DetectCode(*head);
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

}  // namespace engine
