#include "block_file.h"

#include "unpack.h"

namespace engine {
BlockFile::BlockFile(FileSystem& files) : files_(files) {}

void BlockFile::startReading(InputFile& input, Unpacking unpacking) {
    input_ = &input;
    unpacking_ = unpacking;
    BufferPos = -1;
    BufferCount = 0;
    ScanPos = 0;
    RawCount = 0;
}

void BlockFile::FillBuffer() {
    ScanPos = 0;
    BufferPos = 1;
    RawCount = input_->readBlock(BlockBuffer + 1, kBlockSize);
    BufferCount = static_cast<std::int32_t>(RawCount);
    if (BufferCount == 0) return;
    switch (unpacking_) {
        case Unpacking::None:
        case Unpacking::QuotedPrintable:
        case Unpacking::Mail:  // the letter reader takes the file as it is
            return;
        case Unpacking::Uu:
            UnpackUuBlock(*this);
            return;
        case Unpacking::Base64:
            UnpackBase64Block(*this);
            return;
    }
}

std::uint8_t BlockFile::NextHexDigit() {
    if (BufferPos > BufferCount) return 99;
    std::uint8_t d;
    do {
        std::uint8_t b = NextByte();
        if (b >= '0' && b <= '9')
            d = b - '0';
        else if (b >= 'A' && b <= 'F')
            d = b - 0x37;
        else
            d = 99;
    } while (d >= 16 && BufferPos <= BufferCount);
    return d;
}

void BlockFile::startWriting(OutputFile& output) {
    output_ = &output;
    BufferPos = 1;
    BufferCount = kBlockSize;
}

void BlockFile::writeBuffer() {
    output_->writeBlock(BlockBuffer + 1, static_cast<std::size_t>(BufferCount));
    BufferPos = 1;
}

void BlockFile::Flush() {
    BufferCount = BufferPos - 1;
    // The 0 lands just past the lowered count and never reaches the file: PutByte's write that
    // follows takes exactly the pending bytes.
    if (BufferCount > 0) PutByte(0);
}

}  // namespace engine
