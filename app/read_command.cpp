#include "read_command.h"

#include "codes.h"
#include "exact_offer.h"
#include "loss_message.h"
#include "notices.h"

namespace engine {
namespace {

// What the message bar says after a read: the parts of a letter read in another code than they
// name, then what was lost.
MessageText ReadMessage(const ReadResult& read) {
    MessageText losses;
    if (!read.losses.empty()) losses = LossMessage(read.losses, WriteCodeCaption(Code::Windows));
    if (read.relabelled.parts == 0) return losses;
    const Relabelled& r = read.relabelled;
    std::string text = RelabelledNotice(r.label, CodeOf(r.code).readCaption, r.parts, r.line);
    if (losses.form == LineForm::Utf8) text = Cp1251ToUtf8(text);
    if (!losses.bytes.empty()) text += " " + losses.bytes;
    return {text, losses.form};
}

}  // namespace

// The read in `sender`'s code, or again in the checked one; by lines while the state holds runs.
static ReadOutcome Read(Session& s, std::optional<ReadCode> sender, bool fastPath, ReadResult* result) {
    ViewerState& st = s.state;
    // The options hold exactly one checked read code, which is the first checked one.
    ReadCode code = sender ? *sender : st.options.readCode;
    const ReadCode shownCode = st.options.readCode;
    st.ReadCodeItem = code;
    st.options.readCode = code;
    s.window.syncMenu();

    // Cancelling the prompt ends the command: asking again and again would trap the user.
    if (st.InputFileName.empty()) {
        mnuNewFileClick(s, false);
        if (st.InputFileName.empty()) return ReadOutcome::Cancelled;
    }

    ReadSettings settings;
    settings.path = st.InputFileName;
    settings.code = code;
    settings.unpacking = st.options.unpacking;
    settings.numerate = st.options.numerate;
    settings.clearColumns = st.options.clearColumns;
    settings.rules = st.options.rules;
    settings.fastPath = fastPath;
    settings.trustCharset = st.options.trustCharset;
    settings.lineCodes = st.LineRuns;
    s.window.clearMessage();
    ReadResult read = ReadDocument(s, settings);
    if (result) *result = read;

    switch (read.status) {
        case ReadStatus::CannotOpen:
            s.dialogs.ShowNotice(CannotOpenNotice(st.InputFileName), NoticeKind::Error);
            st.InputFileName.clear();
            return ReadOutcome::Failed;
        case ReadStatus::Empty:
            s.dialogs.ShowNotice(EmptyFileNotice(st.InputFileName), NoticeKind::Error);
            st.InputFileName.clear();
            return ReadOutcome::Failed;
        case ReadStatus::NoByteOrderMark:
            s.dialogs.ShowNotice(NoByteOrderMarkNotice(st.InputFileName), NoticeKind::Error);
            // Told before the read began: nothing was touched, and the file stays chosen for a
            // read in another code. The views still show the last read, so its code is checked
            // again: the menu must not name a code the text was not read in.
            if (read.fileBytes == 0) {
                if (st.FileLoaded) {
                    st.options.readCode = shownCode;
                    st.ReadCodeItem = shownCode;
                    s.window.syncMenu();
                }
                return ReadOutcome::Failed;
            }
            break;
        case ReadStatus::NotMail:
            s.dialogs.ShowNotice(NotMailNotice(st.InputFileName), NoticeKind::Error);
            // The file stays chosen, to be read with the unpacking switched off.
            s.window.setBusyCursor(false);
            return ReadOutcome::Failed;
        case ReadStatus::Completed:
        case ReadStatus::NotText:
            break;
    }

    st.enabled.options = true;
    st.FileLoaded = true;
    st.enabled.write = true;
    st.enabled.backToLatin = st.options.readCode == ReadCode::Latin;
    s.window.syncMenu();
    s.window.setBusyCursor(false);
    if (st.ShowHeaderNotice && !st.HeaderNotice.empty() && st.options.unpacking == Unpacking::None)
        s.dialogs.ShowNotice(st.HeaderNotice, NoticeKind::Information);
    st.ShowHeaderNotice = false;
    if (!read.losses.empty() || read.relabelled.parts > 0)
        s.window.showMessage(ReadMessage(read), ExactOffer(s.state, read.losses));
    return read.status == ReadStatus::NotText ? ReadOutcome::NotText : ReadOutcome::Completed;
}

ReadOutcome mnuReadClick(Session& s, std::optional<ReadCode> sender, bool fastPath,
                         ReadResult* result) {
    if (sender) s.state.LineRuns.clear();
    return Read(s, sender, fastPath, result);
}

ReadOutcome mnuReadByLinesClick(Session& s, std::vector<CodeRun> runs, ReadResult* result) {
    if (runs.empty()) return mnuReadClick(s, std::nullopt, true, result);
    const ReadCode first = runs.front().code;
    s.state.LineRuns = std::move(runs);
    return Read(s, first, true, result);
}

}  // namespace engine
