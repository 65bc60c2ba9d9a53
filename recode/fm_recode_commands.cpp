// The handlers of the menu items that are no read in a code: writing, the line edits, the
// views, the switches, and the exit.

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>

#include "codes.h"
#include "dialogs/dialog_kit.h"
#include "cp1251.h"
#include "fm_recode.h"
#include "help_view.h"
#include "hex_view_model.h"
#include "message_bar.h"
#include "read_command.h"
#include "row_view.h"
#include "text_codec.h"
#include "window_texts.h"
#include "write_command.h"


void TfmRecode::mnuWriteClick(QAction* sender) {
    engine::WriteCode code = writeCodeOf(sender).value_or(state_.options.writeCode);
    for (QAction* item : writeItems_)
        if (writeCodeOf(item) == code) lastCommand_ = item;
    // What the bar said of the last command does not hold for this write.
    messageBar->clear();
    engine::WriteResult written;
    engine::WriteOutcome outcome = engine::WriteOutcome::Cancelled;
    const bool stopped =
        guarded([&] { outcome = engine::mnuWriteClick(*session_, code, &written); });
    if (outcome == engine::WriteOutcome::Written) history_.markWritten();
    namespace t = recode::window_texts;
    // The notice is the classic one; the bar says why.
    if (outcome == engine::WriteOutcome::CannotOpen && !written.reason.empty())
        messageBar->showMessage(recode::FromCp1251(t::kCannotWrite) +
                                recode::FromMessage(state_.OutputFileName) + QStringLiteral(": ") +
                                QString::fromLocal8Bit(written.reason));
    if (!stopped) return;
    // A file or a new name is replaced only on the write's last step; a device or a pipe took
    // what came before the stop.
    const QFileInfo target(QFile::decodeName(QByteArray::fromStdString(state_.OutputFileName)));
    const std::string_view left = !target.exists() ? t::kWriteStoppedNone
                                  : target.isFile() ? t::kWriteStoppedKept
                                                    : t::kWriteStoppedPart;
    messageBar->showMessage(recode::FromCp1251(t::kWriteStopped) +
                            recode::FromMessage(state_.OutputFileName) +
                            recode::FromCp1251(left));
}

void TfmRecode::mnuLinesStyleClick(QAction* sender) {
    state_.options.lineEnds =
        sender == mnuUnixLines ? engine::LineEnds::Unix : engine::LineEnds::Dos;
    keepSetting("write/unixLines", state_.options.lineEnds == engine::LineEnds::Unix);
    syncMenu();
}

void TfmRecode::mnuAsTextClick() {
    state_.options.viewMode = engine::ViewMode::Text;
    syncMenu();
    ShowView(engine::kTextView);
}

void TfmRecode::mnuAsHexClick() {
    const bool fromText = state_.CurrentView == engine::kTextView;
    state_.options.viewMode = engine::ViewMode::Hex;
    syncMenu();
    ShowView(engine::kHexView);
    if (fromText) hexAtCurrentLine();
}

// The hex view, brought forward from the text view, shows the bytes of its current line. The
// line ends among the bytes tell where it is; a classic read cuts long lines of a one-byte code
// (and a letter's lines, dumped in that code) after 251 bytes.
void TfmRecode::hexAtCurrentLine() {
    const std::int64_t line = ListBox1->currentRow();
    if (line < 0 || hexModel_->count() == 0) return;
    const engine::CodeInfo& code = engine::CodeOf(state_.options.readCode);
    const bool mail = state_.options.unpacking == engine::Unpacking::Mail;
    const bool utf16 = !mail && code.decoding == engine::Decoding::Utf16;
    const bool cut = state_.options.rules == engine::Rules::Classic &&
                     (mail || code.decoding == engine::Decoding::Bytes);
    const std::size_t at = hexModel_->lineStart(line, cut ? 251 : 0, utf16);
    showRow(engine::kHexView, static_cast<std::int64_t>(at / 16));
}

void TfmRecode::mnuStatistClick() {
    // The help view is brought forward first: a hidden text edit has no scroll range to set.
    ShowView(engine::kHelpView);
    helpPort_->scrollToLine(state_.StatisticsLine);
}

// The two switches take effect at once: the file is read again with the new setting.
void TfmRecode::mnuNumerateClick() {
    if (!mayLoseChanges()) return;
    const ChangesLetGo letGo(*this);
    state_.options.numerate = !state_.options.numerate;
    syncMenu();
    mnuReadClick(nullptr);
}

// The rules change what a read gives, so the file is read again, as for the switches above.
void TfmRecode::mnuExactClick() {
    if (!mayLoseChanges()) return;
    const ChangesLetGo letGo(*this);
    setRules(state_.options.rules == engine::Rules::True ? engine::Rules::Classic
                                                          : engine::Rules::True);
    if (state_.FileLoaded) mnuReadClick(nullptr);
}

void TfmRecode::setRules(engine::Rules rules) {
    state_.options.rules = rules;
    keepSetting(kRulesKey, rules == engine::Rules::True);
    syncMenu();
}

void TfmRecode::mnuPreambClick(QAction* sender) {
    if (!mayLoseChanges()) return;
    const ChangesLetGo letGo(*this);
    state_.options.unpacking = unpackingOf(sender);
    syncMenu();
    mnuReadClick(nullptr);
}

void TfmRecode::FormShow() {
    dialogs::DialogLanguage = 0;
    if (state_.StartArgument != "?") return;
    helpPort_->setHint(caption_);
    QStringList args = arguments_.value_or(QCoreApplication::arguments());
    state_.StartArgument =
        args.size() > 1 ? QFile::encodeName(args[1]).toStdString() : std::string();
    if (state_.StartArgument.empty()) return;
    state_.InputFileName = state_.StartArgument;
    mnuReadClick(mnuRW);
}

