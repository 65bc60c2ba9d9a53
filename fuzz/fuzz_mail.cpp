// The letter reader over arbitrary bytes, as one letter or as an mbox of several. Every line it
// gives is well-formed UTF-8 without a line end; its losses lie in the line, in order; its progress
// stays within the file. The read with the mail unpacking then takes the same file: it completes or
// says that it is no letter, and its hex rows keep their layout.
//
// The last byte (which stays part of the letter): bit 0 an mbox, whose letters the byte 0x01
// separates; bit 1 every part in the charset it names; bits 2-4 the code of a part that names
// none; bit 5 the classic rules for the read.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "letter_reader.h"
#include "mail_reader.h"

namespace {

class CheckedLines : public engine::LetterLines {
  public:
    explicit CheckedLines(std::int64_t fileSize) : fileSize_(fileSize) {}

    void add(std::string_view line, std::span<const engine::LostCharacter> lost) override {
        const std::string where = "line " + std::to_string(++lines_);
        fuzz::Check(fuzz::IsUtf8(line), "a letter's line is well-formed UTF-8", where);
        fuzz::Check(line.find('\n') == std::string_view::npos, "a letter's line holds no LF",
                    where);
        std::size_t previous = 0;
        for (std::size_t k = 0; k < lost.size(); ++k) {
            fuzz::Check(lost[k].offset < line.size(), "a loss lies in its line", where);
            if (k > 0) fuzz::Check(lost[k].offset > previous, "losses in order", where);
            previous = lost[k].offset;
        }
    }
    void progress(std::int64_t fileOffset) override {
        fuzz::Check(fileOffset >= 0 && fileOffset <= fileSize_, "progress within the file",
                    std::to_string(fileOffset));
    }

  private:
    std::int64_t fileSize_;
    std::int64_t lines_ = 0;
};

constexpr std::string_view kFromLine = "From someone@example.org Thu Jan  1 00:00:00 1970\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t flags = data[size - 1];
    std::string file(reinterpret_cast<const char*>(data), size);
    if (flags & 1) {
        std::string mbox(kFromLine);
        for (char c : file) {
            if (c == '\x01')
                mbox.append("\n").append(kFromLine);
            else
                mbox += c;
        }
        file = std::move(mbox);
    }
    std::vector<engine::Code> readable = fuzz::kReadCodes;
    const engine::LetterSettings settings{
        .withoutCharset = readable[((flags >> 2) & 7) % readable.size()],
        .trustCharset = (flags & 2) != 0};

    CheckedLines lines(static_cast<std::int64_t>(file.size()));
    mail::MailReader().read(file, settings, lines);

    engine::MemoryFileSystem files;
    fuzz::Harness h(files);
    h.s.letters = &mail::MailReader();
    const engine::ReadResult r =
        fuzz::ReadIn(files, h, file,
                     {.path = fuzz::kInputName,
                      .code = settings.withoutCharset,
                      .unpacking = engine::Unpacking::Mail,
                      .rules = (flags & 0x20) ? engine::Rules::Classic : engine::Rules::True,
                      .trustCharset = settings.trustCharset});
    fuzz::Check(r.status == engine::ReadStatus::Completed ||
                    r.status == engine::ReadStatus::NotText ||
                    r.status == engine::ReadStatus::NotMail ||
                    r.status == engine::ReadStatus::NoByteOrderMark,
                "a letter reads, or is said to be none");
    fuzz::CheckHexRows(h.hex.data);
    if (r.status == engine::ReadStatus::NotMail)
        fuzz::Check(h.text.count() == 0, "a file that is no letter leaves the view empty");
    return 0;
}
