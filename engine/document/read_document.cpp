// The read: the whole input file, byte by byte through the block buffer, converted from the
// chosen code into lines of the text view, rows of the hex view and the statistics report.
// Here the read is set up, its loop chosen and its result made; the loops live in
// classic_loops.cpp, true_loops.cpp and letter_loop.cpp.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "codes.h"
#include "document.h"
#include "io_error.h"
#include "reader.h"

namespace engine {
namespace reading {

// How the hex view shows the characters: the classic rules keep a Windows-1251 byte for each;
// the true rules work them out of the bytes when a row is shown.
DumpSettings Reader::dumpSettings() const {
    DumpSettings d;
    if (!true_) return d;
    d.rules = Rules::True;
    // A letter's rows are its lines in UTF-8.
    d.chars = mail_ ? DumpChars::Utf8 : DumpChars::Windows1251;
    d.knownSize = settings_.unpacking == Unpacking::None ? size_ : -1;
    if (mail_) return d;
    switch (code_->decoding) {
        case Decoding::Bytes:
            d.chars = DumpChars::OneByte;
            d.high = code_->unicode;
            break;
        case Decoding::Utf8:
            d.chars = DumpChars::Utf8;
            break;
        case Decoding::Utf16:
            d.chars = DumpChars::Utf16;
            break;
        case Decoding::Latin:
        case Decoding::Besm6:
            break;
    }
    return d;
}

void Reader::setUp() {
    // A letter is taken in whole, then read: the progress runs over the file twice.
    sinks_.progress.started(size_, std::max<std::int64_t>(size_, 0) * (mail_ ? 2 : 1));
    text_.clear();
    hexView_.clear();

    block_.startReading(input_, settings_.unpacking);
    // The hex view of a letter dumps the Windows-1251 bytes of its lines. Without unpacking the
    // dump is the file itself, shown from its mapping rather than copied.
    if (mail_) {
        hex_.StartDump(kLosslessTableOf<Identity>.bytes, nullptr, dumpSettings());
    } else {
        std::shared_ptr<const MappedFile> map =
            settings_.unpacking == Unpacking::None ? input_.map() : nullptr;
        map_ = map;
        hex_.StartDump(code_->readTable->bytes, map, dumpSettings());
        if (true_ && settings_.statistics && map && map->size() >= kReadAheadBytes &&
            ahead_.start(map, input_.filePosition(), settings_.path))
            input_.readFrom(&ahead_);
        // A classic read by a table that keeps every byte gives lines that are the file's own
        // bytes; a view that can keeps them where they are rather than a copy of 100 MB. Any
        // other one-byte code's classic read gives the file's bytes through its table, which
        // such a view applies when a line is looked at.
        // By the true rules the same holds where a one-byte code keeps each byte it does not
        // widen (the Windows code), and for UTF-8 made in its own form. A read by lines goes a
        // byte at a time, which does not follow them.
        const bool fileLines =
            true_ ? bytesKept_ || code_->decoding == Decoding::Utf8
                  : code_->decoding == Decoding::Bytes;
        const std::uint8_t* seenThrough =
            true_ || plainTable_ ? nullptr : code_->readTable->bytes.data();
        if (map && fileLines && settings_.fastPath && !mixed_ &&
            text_.holdFile(map, seenThrough)) {
            fileBytes_ = reinterpret_cast<const char*>(map->data());
            fileSize_ = static_cast<std::int64_t>(map->size());
            lineFrom_ = 0;
            if (true_ && code_->decoding == Decoding::Utf8) {
                fileForm_ = LineForm::Utf8;
                preferUtf8_ = lineWide_ = true;
            }
        }
    }
    // The true rules work out a character column from the bytes; only the transliteration's
    // look-ahead and BESM-6's blanks need theirs kept.
    if (!mail_ && (code_->decoding == Decoding::Latin || (!true_ && (code_->multiByte() || mixed_))))
        hex_.useExplicitChars();
    if (!true_) noteIfCertainlyText();
}

void Reader::stopAsNotText() {
    // What was lost on the way went with the views.
    result_.losses = {};
    lineLength_ = 0;
    text_.clear();
    hexView_.clear();
}

void Reader::finish() {
    if (true_ && !mail_) {
        if (!verdict_) trueDecide();
        if (trueLine_.size() > 0) trueEmitLine();
    }
    if (lineLength_ > 0) EmitLine();
    hex_.FinishDump();
}

ReadResult Reader::run() {
    setUp();
    bool stopped;
    try {
        // A read by lines changes its code between lines: the loops that take a byte at a time
        // follow it.
        const bool plain =
            settings_.fastPath && settings_.unpacking == Unpacking::None && !mixed_;
        if (mail_)
            stopped = letterLoop();
        else if (true_ && plain && code_->decoding == Decoding::Bytes)
            stopped = trueBytesLoop();
        else if (true_ && plain && code_->decoding == Decoding::Utf8)
            stopped = trueUtf8Loop();
        else if (true_)
            stopped = trueGeneralLoop();
        else if (code_->multiByte() && !mixed_)
            stopped = decodingLoop();
        else if (plain && code_->decoding != Decoding::Latin)
            // Unpacking can leave a first block empty, whose stale first byte the general loop
            // still takes; the fast loop is kept to plain input, where that cannot happen.
            stopped = fastLoop();
        else
            stopped = generalLoop();
    } catch (const std::bad_alloc&) {
        // What was held goes, so that the window can go on.
        text_.clear();
        hexView_.clear();
        hex_.StartDump(code_->readTable->bytes);
        throw OutOfMemory("Not enough memory to hold " +
                          std::to_string(std::max<std::int64_t>(size_, input_.taken())) +
                          " bytes of " + settings_.path);
    }
    finish();
    if (ahead_.running()) st_.ByteCounts = ahead_.counts(BytesRead);
    // The true rules may decide only at the end that the file is no text.
    stopped = stopped || binary_;
    result_.fileBytes = input_.taken();
    // Another program cut the file while it was read: its end came before its size, or a page
    // of its mapping was gone (and read as zeros).
    result_.cutShort = size_ > 0 && ((input_.reachedEnd() && input_.taken() < size_) ||
                                     (map_ && map_->shrank()));
    // A stream's size is what it gave.
    result_.fileSize = size_ >= 0 ? size_ : input_.taken();
    result_.lines = text_.count();
    result_.lineEnds = LineEnds;
    result_.byteCounts = st_.ByteCounts;
    result_.maxLineLength = st_.MaxLineLength;
    if (result_.status == ReadStatus::Completed && stopped) result_.status = ReadStatus::NotText;
    return std::move(result_);
}

}  // namespace reading

ReadResult ReadText(BlockFile& block, const ReadSettings& settings, ReadSinks& sinks) {
    ReadResult result;
    errno = 0;
    std::unique_ptr<InputFile> file = block.files().openForReading(settings.path);
    if (!file) {
        result.status = ReadStatus::CannotOpen;
        result.reason = std::strerror(errno != 0 ? errno : ENOENT);
        return result;
    }
    std::int64_t size = file->size();
    if (size == 0) {
        result.status = ReadStatus::Empty;
        return result;
    }
    reading::CountedInput input(*file);
    const bool utf16 = CodeOf(settings.code).decoding == Decoding::Utf16;
    // A stream tells whether it is empty, and a UTF-16 file its order, only by its first bytes.
    if (size < 0 || (utf16 && settings.unpacking == Unpacking::None)) {
        std::size_t wanted = utf16 && settings.unpacking == Unpacking::None ? 2 : 1;
        std::size_t got = input.peek(wanted);
        if (got == 0) {
            result.status = ReadStatus::Empty;
            return result;
        }
        const std::uint8_t* h = input.head();
        if (wanted == 2 &&
            !(got == 2 && ((h[0] == 0xFF && h[1] == 0xFE) || (h[0] == 0xFE && h[1] == 0xFF)))) {
            result.status = ReadStatus::NoByteOrderMark;
            return result;
        }
    }

    reading::Reader reader(block, settings, sinks, input, size);
    result = reader.run();
    block.stopReading();
    return result;
}

}  // namespace engine
