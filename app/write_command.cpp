/*
 * Carries a write from the menu choice to the final message. The chosen code is stored and the
 * menu synced first, so both stay changed even if the command ends early. The default name is
 * offered in the dialog and replaced by its answer; WriteDocument then writes, and its result
 * selects the error notice or the caption and loss message.
 */
#include "write_command.h"

#include "codes.h"
#include "cp1251.h"
#include "exact_offer.h"
#include "loss_message.h"
#include "notices.h"

namespace engine {

std::string DefaultOutputName(const std::string& inputFileName, WriteCode code) {
    std::string s = inputFileName;
    if (auto dot = s.rfind('.'); dot != std::string::npos) {
        std::string_view suffix = std::string_view(s).substr(dot + 1);
        for (const CodeInfo& known : AllCodes()) {
            if (known.writable() && suffix == known.suffix) {
                // suffix is a view into s, so the loop has to end once the erase has changed the
                // string.
                s.erase(dot);
                break;
            }
        }
    }
    return s + "." + std::string(CodeOf(code).suffix);
}

WriteOutcome mnuWriteClick(Session& s, WriteCode sender, WriteResult* result) {
    ViewerState& st = s.state;
    st.WriteCodeItem = sender;
    st.options.writeCode = sender;
    s.window.syncMenu();
    std::string codeName = StripFirstAmpersand(s.window.writeCodeCaption(sender));

    st.OutputFileName = DefaultOutputName(st.InputFileName, sender);
    if (s.text.count() == 0) {
        s.dialogs.ShowNotice(kNothingToWriteNotice, NoticeKind::Confirmation);
        return WriteOutcome::NothingToWrite;
    }
    st.OutputFileName =
        s.dialogs.SelectOutputFile("Укажите имя выходного файла"_w, st.OutputFileName, "");
    // An empty answer means cancel, and the state's output name is left empty.
    if (st.OutputFileName.empty()) return WriteOutcome::Cancelled;

    WriteSettings settings;
    settings.path = st.OutputFileName;
    settings.code = sender;
    settings.lineEnds = st.options.lineEnds;
    settings.rules = st.options.rules;
    WriteResult written = WriteDocument(s, settings);
    if (result) *result = written;
    if (written.status == WriteStatus::CannotOpen) {
        s.dialogs.ShowNotice(CannotOpenNotice(st.OutputFileName), NoticeKind::Error);
        return WriteOutcome::CannotOpen;
    }
    s.window.setCaption(WrittenMessage(st.OutputFileName, codeName, written.bytes));
    // Without losses the bar is cleared, so a message from an earlier command does not seem to
    // belong to this write.
    if (written.losses.empty())
        s.window.clearMessage();
    else
        s.window.showMessage(LossMessage(written.losses, codeName),
                             ExactOffer(s.state, written.losses));
    return WriteOutcome::Written;
}

}  // namespace engine
