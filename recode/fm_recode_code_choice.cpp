// Reading in a code: the read items, the detector's suggestion after a read, the ranking that
// the automatic items and F6 go through, and the repair's offer.

#include <QAction>
#include <algorithm>

#include "detect_code.h"
#include "detect_command.h"
#include "fm_recode.h"
#include "line_codes_text.h"
#include "message_bar.h"
#include "read_command.h"
#include "repair_command.h"
#include "text_codec.h"
#include "window_texts.h"

// A cancelled file prompt ends the read: this program's own choice, since asking again until a
// file is chosen would leave the user no way out.
void TfmRecode::mnuReadClick(QAction* sender) {
    if (!mayLoseChanges()) return;
    const ChangesLetGo letGo(*this);
    engine::ReadCode code = readCodeOf(sender).value_or(state_.options.readCode);
    QAction* before = lastCommand_;
    for (QAction* item : readItems_)
        if (readCodeOf(item) == code) lastCommand_ = item;
    lastReadDone_ = false;
    found_ = {};
    // The look that follows the read needs only the file's head: a big file's is looked at on a
    // thread while the read goes through the rest.
    const std::string path = state_.InputFileName;
    std::future<std::optional<engine::HeadLook>> look =
        engine::LookAtFileHeadAside(*session_, path, state_.options.unpacking, code);
    bool notText = false;
    const bool stopped = guarded([&] {
        const engine::ReadOutcome outcome = engine::mnuReadClick(*session_, readCodeOf(sender));
        lastReadDone_ = outcome == engine::ReadOutcome::Completed ||
                        outcome == engine::ReadOutcome::NotText;
        notText = outcome == engine::ReadOutcome::NotText;
    });
    if (stopped) readStopped();
    // A read that failed leaves the text of the one before: the bar's button repeats that one.
    if (!lastReadDone_) lastCommand_ = before;
    if (lastReadDone_) rememberRead();
    // A look at another file than the one read (the read asked for one) is of no use.
    if (look.valid() && path != state_.InputFileName) look = {};
    pendingRepair_.reset();
    // By the true rules the hex view holds every byte of a file that is no text: the bar
    // offers it, and there is no code to suggest for its text.
    if (notText && state_.options.rules == engine::Rules::True) {
        namespace t = recode::window_texts;
        messageBar->showMessage(recode::FromCp1251(t::kNotText),
                                {{recode::FromCp1251(t::kShowHex), [this] { mnuAsHexClick(); }}});
        return;
    }
    if (!choosingCode_) {
        suggestOtherCode(std::move(look));
        return;
    }
    // A read in a code of the ranking is told by its chooser, which then offers the repair.
    if (const std::optional<engine::HeadLook> seen = lookAfterRead(std::move(look)))
        pendingRepair_ = seen->repairOffer;
}

// The look at the head of the file just read: the one made beside the read, or one made now.
std::optional<engine::HeadLook> TfmRecode::lookAfterRead(
    std::future<std::optional<engine::HeadLook>> aside) {
    if (!state_.FileLoaded || !lastReadDone_ || state_.InputFileName.empty()) return std::nullopt;
    return aside.valid() ? aside.get()
                         : engine::LookAtFileHead(*session_, state_.InputFileName,
                                                  state_.options.unpacking,
                                                  state_.options.readCode);
}

QAction* TfmRecode::readItemOf(engine::Code code) const {
    for (QAction* item : readItems_)
        if (readCodeOf(item) == code) return item;
    return nullptr;
}

// After a read in a code the user chose, the detector looks at the same file; when it is sure the
// file is in another code, the message bar says so, with a button (and F6) to read it in that one.
void TfmRecode::suggestOtherCode(std::future<std::optional<engine::HeadLook>> aside) {
    suggesting_ = false;
    state_.DetectedCodes.clear();
    // One look at the text the read showed serves the suggestion and the repair's offer.
    const std::optional<engine::HeadLook> look = lookAfterRead(std::move(aside));
    if (!look) return;
    // The read took place in the code the look was asked about.
    const std::optional<engine::Code> other = look->other;
    if (!other) {
        if (look->repairOffer) offerRepair(*look->repairOffer);
        return;
    }
    state_.DetectedCodes = engine::RankedCodes(look->found);
    state_.DetectedIndex = 0;
    suggesting_ = true;
    std::vector<recode::MessageAction> actions;
    actions.push_back(
        {recode::FromCp1251(engine::ReadInCodeCaption(*other)), [this] { readDetected(); }});
    messageBar->showMessage(recode::FromCp1251(engine::SuggestionMessage(*other)),
                            std::move(actions));
}

// After a read, when the text is clearly one read in a wrong code before, the message bar
// offers its repair with a button, after what the read itself had to say.
void TfmRecode::offerRepair(const std::string& offer) {
    recode::MessageAction repair{recode::FromCp1251(engine::RepairButtonCaption()),
                                 [this] { mnuRepairClick(); }};
    if (!messageBar->isHidden()) {
        messageBar->append(recode::FromCp1251(offer), std::move(repair));
        return;
    }
    messageBar->showMessage(recode::FromCp1251(offer), {std::move(repair)});
}

void TfmRecode::offerPendingRepair() {
    if (pendingRepair_) offerRepair(*pendingRepair_);
    pendingRepair_.reset();
}

void TfmRecode::mnuRepairClick() {
    engine::RepairCommandResult r;
    guarded([&] { r = engine::RepairCurrentFile(*session_); });
    // The repaired lines are no step's: the steps before cannot be undone on them.
    if (r.status == engine::RepairStatus::Repaired) history_.clear();
    syncMenu();
    if (!r.message.empty()) messageBar->showMessage(recode::FromCp1251(r.message));
}

// Reads the file in the code of the ranking that DetectedIndex points at and says which.
void TfmRecode::readDetected() {
    suggesting_ = false;
    if (state_.DetectedCodes.empty()) return;
    const std::vector<engine::Code> ranked = state_.DetectedCodes;
    const std::size_t index = state_.DetectedIndex;
    choosingCode_ = true;
    mnuReadClick(readItemOf(ranked[index]));
    choosingCode_ = false;
    state_.DetectedCodes = ranked;
    state_.DetectedIndex = index;
    // What the read itself could not carry over is told first; a read that failed has said why,
    // and the bar must not name a code the text is not in.
    if (lastReadDone_ && state_.FileLoaded && !messageBar->isVisible())
        messageBar->showMessage(recode::FromCp1251(engine::CodeChoiceMessage(ranked, index)));
    offerPendingRepair();
}

void TfmRecode::mnuAutoReadClick() {
    if (!mayLoseChanges()) return;
    const ChangesLetGo letGo(*this);
    guarded([&] {
        if (state_.InputFileName.empty()) engine::mnuNewFileClick(*session_, false);
    });
    if (state_.InputFileName.empty()) return;
    std::optional<engine::Detection> found =
        engine::DetectFileCode(*session_, state_.InputFileName, state_.options.unpacking);
    state_.DetectedCodes = found ? engine::RankedCodes(*found) : std::vector<engine::Code>{};
    state_.DetectedIndex = 0;
    // Nothing to rank (a file that cannot be read, plain ASCII, not a text): the checked code.
    if (state_.DetectedCodes.empty()) {
        choosingCode_ = true;
        mnuReadClick(nullptr);
        choosingCode_ = false;
        offerPendingRepair();
        return;
    }
    readDetected();
}

// Each run of lines in its own code, the runs named in the message bar; a file in one code is
// read as the automatic item reads it.
void TfmRecode::mnuLinesReadClick() {
    if (!mayLoseChanges()) return;
    const ChangesLetGo letGo(*this);
    guarded([&] {
        if (state_.InputFileName.empty()) engine::mnuNewFileClick(*session_, false);
    });
    if (state_.InputFileName.empty()) return;
    std::optional<engine::LineCodes> found;
    guarded([&] {
        found = engine::FileLineCodes(*session_, state_.InputFileName, state_.options.unpacking);
    });
    if (!found || !found->mixed()) {
        mnuAutoReadClick();
        return;
    }
    state_.DetectedCodes.clear();
    suggesting_ = false;
    QAction* before = lastCommand_;
    lastCommand_ = mnuLinesRead;
    lastReadDone_ = false;
    found_ = {};
    const bool stopped = guarded([&] {
        const engine::ReadOutcome outcome = engine::mnuReadByLinesClick(*session_, found->runs);
        lastReadDone_ = outcome == engine::ReadOutcome::Completed ||
                        outcome == engine::ReadOutcome::NotText;
    });
    if (stopped) readStopped();
    if (!lastReadDone_) {
        lastCommand_ = before;
        return;
    }
    rememberRead();
    // What the read could not carry over is told first.
    if (state_.FileLoaded && !messageBar->isVisible())
        messageBar->showMessage(recode::FromCp1251(engine::LineCodesMessage(*found)));
}

// A read stopped by Esc leaves the lines it had made on view, but they are only the file's
// start: nothing of them may be written as if they were the file.
void TfmRecode::readStopped() {
    state_.FileLoaded = false;
    state_.enabled.write = false;
    state_.enabled.backToLatin = false;
    syncMenu();
    messageBar->showMessage(recode::FromCp1251(recode::window_texts::kReadStopped));
}

// F6: the code the message bar suggests, or the next one of the ranking (wrapping).
void TfmRecode::readNextDetected() {
    if (!state_.FileLoaded || state_.InputFileName.empty()) return;
    if (suggesting_) {
        readDetected();
        return;
    }
    if (state_.DetectedCodes.empty()) {
        std::optional<engine::Detection> found =
            engine::DetectFileCode(*session_, state_.InputFileName, state_.options.unpacking);
        if (!found) return;
        state_.DetectedCodes = engine::RankedCodes(*found);
        if (state_.DetectedCodes.empty()) return;
        // The next one after the code the file was read in.
        auto at = std::find(state_.DetectedCodes.begin(), state_.DetectedCodes.end(),
                            state_.options.readCode);
        state_.DetectedIndex = at == state_.DetectedCodes.end()
                                   ? state_.DetectedCodes.size() - 1
                                   : static_cast<std::size_t>(at - state_.DetectedCodes.begin());
    }
    state_.DetectedIndex = (state_.DetectedIndex + 1) % state_.DetectedCodes.size();
    readDetected();
}

// A file chosen here is read as every other read is, by the window's own read handler, so that
// the detector's suggestion follows as at start-up and the ranking of the file before does not
// carry over to F6.
void TfmRecode::mnuNewFileClick(QAction* sender) {
    if (!mayLoseChanges()) return;
    const ChangesLetGo letGo(*this);
    const std::string before = state_.InputFileName;
    guarded([&] { engine::mnuNewFileClick(*session_, false); });
    if (state_.InputFileName == before || state_.InputFileName.empty()) return;
    state_.DetectedCodes.clear();
    suggesting_ = false;
    if (sender == mnuNewFile) mnuReadClick(nullptr);
}
