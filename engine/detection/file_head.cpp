#include "file_head.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

#include "block_file.h"

namespace engine {

namespace {

// Bytes already read, given out again as a file.
class HeldBytes : public InputFile {
  public:
    explicit HeldBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t readBlock(std::uint8_t* into, std::size_t max) override {
        const std::size_t got = std::min(max, bytes_.size() - pos_);
        if (got > 0) std::memcpy(into, bytes_.data() + pos_, got);
        pos_ += got;
        return got;
    }
    std::int64_t size() override { return static_cast<std::int64_t>(bytes_.size()); }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// Up to kDetectBytes of `file` as the read shows them. Throws IoError.
std::vector<std::uint8_t> ShownBytes(FileSystem& files, InputFile& file, Unpacking unpacking) {
    std::vector<std::uint8_t> head;
    head.reserve(kDetectBytes);
    // The detector must see the text the read shows: the bytes come through a block file of
    // its own, unpacked as the read unpacks them, "=XX" taken as the read takes it.
    BlockFile unpacked(files);
    unpacked.startReading(file, unpacking);
    const bool qp = unpacking == Unpacking::QuotedPrintable;
    unpacked.FillBuffer();
    while (unpacked.BufferCount > 0 && head.size() < kDetectBytes) {
        head.push_back(unpacked.NextTextByte(qp));
    }
    unpacked.stopReading();
    return head;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadShownHead(FileSystem& files, const std::string& path,
                                                       Unpacking unpacking) {
    // A letter's parts name their own charsets; the file's bytes say nothing of the text shown.
    if (unpacking == Unpacking::Mail) return std::nullopt;
    std::unique_ptr<InputFile> file = files.openForReading(path);
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> head;
    try {
        head = ShownBytes(files, *file, unpacking);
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

std::size_t PackedHeadBytes(Unpacking unpacking) {
    return unpacking == Unpacking::None || unpacking == Unpacking::Mail ? kDetectBytes
                                                                        : 4 * kDetectBytes;
}

HeadCode DetectHeadCode(std::span<const std::uint8_t> raw, Unpacking unpacking) {
    HeadCode got;
    if (unpacking == Unpacking::None || unpacking == Unpacking::Mail) {
        got.shown.assign(raw.begin(), raw.begin() + std::min(raw.size(), kDetectBytes));
    } else {
        HeldBytes held(raw);
        got.shown = ShownBytes(RealFileSystem(), held, unpacking);
    }
    got.found = DetectCode(got.shown);
    return got;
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
