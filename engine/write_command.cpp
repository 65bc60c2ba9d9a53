/*
 * Writes the text view's lines to a file in the chosen code. The command records the code,
 * proposes a name and asks for the final one, then sends line after line through a 256-entry table
 * into the block buffer. The tables are built at compile time, so the loop only looks bytes up.
 * The target takes the new content at the commit, after the last flush.
 */
#include "write_command.h"

#include "code_pages.h"
#include "cp1251.h"
#include "menu_texts.h"

namespace engine {
namespace {

// The numbering a numbered read puts before a line, "000001 : ".
constexpr std::size_t kPrefixLength = 9;

// Every byte of a line goes through FlattenYo and then the write code's conversion. The codes
// that give one byte per byte have a byte table and put a line as one run.
template <std::uint8_t (*F)(std::uint8_t)>
constexpr ByteTable FlattenedThen() {
    ByteTable t{};
    for (int b = 0; b < 256; ++b) t[b] = F(FlattenYo(static_cast<std::uint8_t>(b)));
    return t;
}

// Null for Latin, where one byte can give several; the write loop then takes kLatinTable.
const ByteTable* OneByteTableOf(WriteCode code) {
    static constexpr ByteTable windows = FlattenedThen<Identity>();
    static constexpr ByteTable dos = FlattenedThen<WinToDos>();
    static constexpr ByteTable koi = FlattenedThen<WinToKoi>();
    switch (code) {
        case WriteCode::Windows:
            return &windows;
        case WriteCode::Dos:
            return &dos;
        case WriteCode::Koi8:
            return &koi;
        case WriteCode::Latin:
            break;
    }
    return nullptr;
}

constexpr std::array<WriteBytes, 256> kLatinTable = [] {
    std::array<WriteBytes, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = WinToLatin(FlattenYo(static_cast<std::uint8_t>(b)));
    return t;
}();

}  // namespace

std::string DefaultOutputName(const std::string& inputFileName, WriteCode code) {
    std::string s = inputFileName;
    if (auto dot = s.rfind('.'); dot != std::string::npos) {
        std::string_view suffix = std::string_view(s).substr(dot + 1);
        for (WriteCode known : kWriteCodes) {
            if (suffix == WriteCodeHint(known)) {
                // `suffix` views into `s`, so the loop must end once `s` is cut. One suffix goes
                // at most: "a.koi.dos" written as koi gives "a.koi.koi".
                s.erase(dot);
                break;
            }
        }
    }
    return s + "." + std::string(WriteCodeHint(code));
}

WriteOutcome mnuWriteClick(Session& s, WriteCode sender) {
    ViewerState& st = s.state;
    st.WriteCodeItem = sender;
    st.options.writeCode = sender;
    s.window.syncMenu();
    std::string codeName = StripFirstAmpersand(s.window.writeCodeCaption(sender));

    // Only a proposal for the dialog, whose answer replaces it; cancelling leaves the name empty.
    st.OutputFileName = DefaultOutputName(st.InputFileName, sender);
    if (s.text.count() == 0) {
        s.dialogs.ShowNotice("Нечего писать!!!"_w, NoticeKind::Confirmation);
        return WriteOutcome::NothingToWrite;
    }
    st.OutputFileName =
        s.dialogs.SelectOutputFile("Укажите имя выходного файла"_w, st.OutputFileName, "");
    if (st.OutputFileName.empty()) return WriteOutcome::Cancelled;

    std::unique_ptr<OutputFile> output = s.block.files().createForWriting(st.OutputFileName);
    if (!output) {
        s.dialogs.ShowNotice(std::string("Увы, не могу открыть файл "_w) + st.OutputFileName,
                             NoticeKind::Error);
        return WriteOutcome::CannotOpen;
    }
    BlockFile& block = s.block;
    block.startWriting(*output);

    // Declared after `output`, so it is destroyed first, while the file still exists. When a write
    // throws, `output` then goes without a commit and the target stays untouched.
    RestoreOnError restore(s);
    const std::int64_t lines = s.text.count();
    s.window.setGaugeMax(lines);
    s.window.setGaugeProgress(0);
    s.window.setGaugeVisible(true);
    ShowView(s, kGauge);
    s.window.setBusyCursor(true);

    const ByteTable* oneByte = OneByteTableOf(st.options.writeCode);
    const bool crlf = st.options.lineEnds == LineEnds::Dos;
    for (std::int64_t i = 0; i < lines; ++i) {
        std::string_view line = s.text.line(i);
        s.window.setGaugeProgress(s.window.gaugeProgress() + 1);
        // A line shorter than the prefix becomes empty; removing more than it holds would be
        // undefined.
        if (st.NumberLines) line.remove_prefix(std::min(line.size(), kPrefixLength));
        if (oneByte) {
            block.PutTranslated(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(),
                                oneByte->data());
        } else {
            for (char c : line) {
                // Where char is signed, byte 0xC0 is -64; the cast makes it index 192.
                const WriteBytes& out = kLatinTable[static_cast<std::uint8_t>(c)];
                for (std::uint8_t k = 0; k < out.count; ++k) block.PutByte(out.bytes[k]);
            }
        }
        if (crlf) block.PutByte(0x0D);
        block.PutByte(0x0A);
    }

    // The size is asked after the flush, so that bytes still in the buffer are counted.
    block.Flush();
    std::int64_t size = output->size();
    std::string message = std::string("Файл "_w) + st.OutputFileName + std::string(" записан "_w) +
                          codeName + std::string("   (размер: "_w) + std::to_string(size) +
                          std::string(" байт)"_w);
    output->commit();
    block.stopWriting();
    // Cleared only after the commit: when that throws, this line is not reached.
    st.TextChanged = false;
    s.window.setBusyCursor(false);
    s.window.setGaugeVisible(false);
    ShowView(s, kTextView);
    s.window.setCaption(message);
    return WriteOutcome::Written;
}

}  // namespace engine
