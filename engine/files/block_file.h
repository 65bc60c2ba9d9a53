#pragma once
// All file input and output goes through one buffer of 250000 bytes, one block per request.
// Positions in the buffer count from 1, as the read and write pipelines reason about them.

#include <cstdint>
#include <memory>

#include "unpacking.h"
#include "work_file.h"

namespace engine {

inline constexpr std::int32_t kBlockSize = 250000;

class BlockFile {
    // Declared first: BlockBuffer points into it. One spare byte in front so that positions
    // 1..kBlockSize index it directly. Allocated once for the run.
    std::unique_ptr<std::uint8_t[]> storage_ = std::make_unique<std::uint8_t[]>(kBlockSize + 1);

  public:
    explicit BlockFile(FileSystem& files = RealFileSystem());

    FileSystem& files() { return files_; }

    // Reading. The caller opens the input, calls NextByte once, then again while
    // BufferCount > 0.
    void startReading(InputFile& input, Unpacking unpacking);
    void FillBuffer();
    std::uint8_t NextByte() {
        if (BufferPos < 0) FillBuffer();
        std::uint8_t b = BlockBuffer[BufferPos];
        ++BufferPos;
        if (BufferPos > BufferCount) FillBuffer();
        return b;
    }
    std::uint8_t NextHexDigit();
    // Byte b, taken, as a quoted-printable text means it (qp): "=XX" is the byte XX, its two
    // digits the next bytes.
    std::uint8_t TextByte(std::uint8_t b, bool qp) {
        if (!qp || b != '=') return b;
        const unsigned high = NextHexDigit();
        const unsigned low = NextHexDigit();
        return static_cast<std::uint8_t>((high << 4) | low);
    }
    std::uint8_t NextTextByte(bool qp) { return TextByte(NextByte(), qp); }
    void stopReading() { input_ = nullptr; }

    // Writing.
    void startWriting(OutputFile& output);
    void PutByte(std::uint8_t b) {
        BlockBuffer[BufferPos] = b;
        ++BufferPos;
        if (BufferPos > BufferCount) writeBuffer();
    }
    // PutByte of table[b] for every byte b, a run at a time: the same blocks, fewer steps.
    void PutTranslated(const std::uint8_t* bytes, std::size_t n, const std::uint8_t* table) {
        while (n > 0) {
            std::size_t room = static_cast<std::size_t>(BufferCount - BufferPos + 1);
            std::size_t take = n < room ? n : room;
            std::uint8_t* to = BlockBuffer + BufferPos;
            for (std::size_t k = 0; k < take; ++k) to[k] = table[bytes[k]];
            BufferPos += static_cast<std::int32_t>(take);
            bytes += take;
            n -= take;
            if (BufferPos > BufferCount) writeBuffer();
        }
    }
    // A line of PutTranslated and its line end (CR LF, or LF): most lines fit the buffer's room,
    // and then take one step.
    void PutLineTranslated(const std::uint8_t* bytes, std::size_t n, const std::uint8_t* table,
                           bool crlf) {
        const std::size_t room = static_cast<std::size_t>(BufferCount - BufferPos + 1);
        if (n + 2 > room) {
            PutTranslated(bytes, n, table);
            if (crlf) PutByte(0x0D);
            PutByte(0x0A);
            return;
        }
        std::uint8_t* to = BlockBuffer + BufferPos;
        for (std::size_t k = 0; k < n; ++k) to[k] = table[bytes[k]];
        to += n;
        if (crlf) *to++ = 0x0D;
        *to++ = 0x0A;
        BufferPos = static_cast<std::int32_t>(to - BlockBuffer);
        if (BufferPos > BufferCount) writeBuffer();
    }
    // Bytes put straight into the buffer: Room() of them at Here(), then Commit with where they
    // end. The blocks written stay whole, as PutByte's are.
    std::size_t Room() const { return static_cast<std::size_t>(BufferCount - BufferPos + 1); }
    std::uint8_t* Here() { return BlockBuffer + BufferPos; }
    void Commit(const std::uint8_t* end) {
        BufferPos = static_cast<std::int32_t>(end - BlockBuffer);
        if (BufferPos > BufferCount) writeBuffer();
    }
    void Flush();
    void stopWriting() { output_ = nullptr; }

    // The buffer and its counters; the unpackers work on them in place.
    std::uint8_t* const BlockBuffer = storage_.get();  // [1] .. [kBlockSize]
    std::int32_t BufferPos = -1;
    std::int32_t BufferCount = 0;
    std::int32_t ScanPos = 0;
    bool UnpackEnd = false;
    // Bytes the last FillBuffer took from the file, before any unpacking.
    std::size_t RawCount = 0;

  private:
    void writeBuffer();

    FileSystem& files_;
    InputFile* input_ = nullptr;
    OutputFile* output_ = nullptr;
    Unpacking unpacking_ = Unpacking::None;
};

}  // namespace engine
