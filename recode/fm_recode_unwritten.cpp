// Nothing unwritten is lost without asking: the exit, and by the true rules a read, a new file
// or a write over another file first ask. The classic rules keep their once-only reminder.

#include <QCloseEvent>
#include <filesystem>

#include "cp1251.h"
#include "fm_recode.h"
#include "questions.h"

using engine::operator""_w;

bool TfmRecode::mayLoseChanges() {
    if (changesLetGo_ > 0 || state_.options.rules != engine::Rules::True || !state_.TextChanged)
        return true;
    switch (questions_->askAboutUnwritten()) {
        case recode::UnwrittenAnswer::Write:
            // The write in the checked code asks for its name; a cancelled or failed one leaves
            // the changes unwritten, and the work waits.
            mnuWriteClick(nullptr);
            if (state_.TextChanged) syncMenu();
            return !state_.TextChanged;
        case recode::UnwrittenAnswer::DontWrite:
            return true;
        case recode::UnwrittenAnswer::Cancel:
            break;
    }
    syncMenu();  // a check the cancelled click moved goes back
    return false;
}

// By the true rules a file that is there, other than the one read, is written over only when the
// user says so. A device or a pipe is no file to lose.
bool TfmRecode::mayWriteOver(const std::string& name) {
    if (state_.options.rules != engine::Rules::True) return true;
    std::error_code error;
    if (!std::filesystem::is_regular_file(name, error)) return true;
    if (!state_.InputFileName.empty() &&
        std::filesystem::equivalent(name, state_.InputFileName, error))
        return true;
    return questions_->askToWriteOver(QString::fromLocal8Bit(name));
}

void TfmRecode::mnuFinishClick(QObject* /*sender*/) {
    if (state_.options.rules == engine::Rules::True) {
        if (!mayLoseChanges()) return;
        exitAnyway_ = true;
        close();
        exitAnyway_ = false;
        return;
    }
    if (!state_.TextChanged) {
        close();
        return;
    }
    session_->dialogs.ShowNotice(std::string("А Вы не забыли записать файл ?"_w) + "\r" +
                                     std::string("(больше напоминать не буду!!!)"_w),
                                 engine::NoticeKind::Warning);
    state_.TextChanged = false;
}

void TfmRecode::closeEvent(QCloseEvent* event) {
    // A command is running (its progress lets window-system events through): it finishes first.
    if (busyCursor_ || working_) {
        event->ignore();
        return;
    }
    // This program's own choice: the close box is the exit command, so unwritten changes get the
    // same question (by the classic rules the same one reminder) as "Конец" and Esc.
    if (state_.TextChanged && !exitAnyway_) {
        if (state_.options.rules != engine::Rules::True) {
            mnuFinishClick(this);
            event->ignore();
            return;
        }
        if (!mayLoseChanges()) {
            event->ignore();
            return;
        }
    }
    keepSetting("window/geometry", saveGeometry());
    event->accept();
}
