// The find bar's searches (F3, Shift+F3) in the text and hex views, and go-to (Ctrl+G).

#include <QEventLoop>
#include <QInputDialog>
#include <QProgressBar>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <thread>

#include "find_bar.h"
#include "find_text.h"
#include "find_texts.h"
#include "fm_recode.h"
#include "hex_view_model.h"
#include "message_bar.h"
#include "row_view.h"
#include "text_codec.h"
#include "text_view_model.h"

// Searches the text view or the hex view, whichever is current, and jumps to a line or offset in
// it. findNext turns the find bar's settings into a request, and runOffThread carries it out on a
// worker thread while a local event loop keeps the window responsive. The place of a match is kept
// in found_, from which the next search goes on. Since keys still arrive during that loop,
// findNext and goTo turn back while offThread_ is set.
void TfmRecode::openFind() {
    const int view = state_.CurrentView;
    if (view != engine::kTextView && view != engine::kHexView) return;
    findBar->open(view == engine::kHexView);
}

// Both lists are cleared, as the user may have searched one view and then changed to the other.
void TfmRecode::closeFind() {
    findBar->setVisible(false);
    ListBox1->clearMatch();
    ListBox2->clearMatch();
    if (QWidget* view = viewWidget(state_.CurrentView)) view->setFocus();
}

// Runs work on a second thread and returns its result once the local loop ends. The worker alone
// writes result until join, after which this thread reads it, so it needs no lock; done and total
// are atomic because the gauge's timer reads them meanwhile. A standard exception gives a default
// Result.
template <class Result, class Work>
Result TfmRecode::runOffThread(Work&& work) {
    std::atomic<std::int64_t> done{0}, total{0};
    Result result{};
    QEventLoop loop;
    std::thread worker([&] {
        try {
            result = work(&stopWork_, [&](std::int64_t d, std::int64_t t) {
                done = d;
                total = t;
            });
        } catch (const std::exception&) {
            result = Result{};  // nothing found is all a failed search can say
        }
        // Queued rather than called directly: a quit before loop.exec() has begun would be lost,
        // and the loop would then never end. It stands after the catch, so a failed search ends
        // the loop too.
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    offThread_ = true;
    // Only a call that found no work under way ends it, so a search started within other work does
    // not end that work early.
    const bool outermost = !working_;
    beginWork();
    findBar->setBusy(true);
    setBusyCursor(true);
    // The gauge only for a search that is felt: most end before it would show.
    QTimer gauge;
    gauge.setInterval(150);
    connect(&gauge, &QTimer::timeout, this, [&] {
        // The total stays zero until the first progress report, and must not be divided by.
        if (total.load() <= 0) return;
        Gauge1->setRange(0, 1000);
        // Scaled to thousandths so that 64-bit counts fit the gauge's int range: 3,000,000,000 of
        // 4,000,000,000 gives 750.
        Gauge1->setValue(static_cast<int>(done.load() * 1000 / total.load()));
        Gauge1->setVisible(true);
    });
    gauge.start();
    loop.exec();
    // The worker uses this function's locals by reference, the loop among them, and may still be
    // leaving its last call when the loop quits; it must be over before they go out of scope.
    worker.join();
    gauge.stop();
    Gauge1->setVisible(false);
    if (outermost) endWork();
    offThread_ = false;
    setBusyCursor(false);
    findBar->setBusy(false);
    return result;
}

void TfmRecode::findNext(bool backward) {
    namespace t = engine::find_texts;
    if (offThread_) return;
    const int view = state_.CurrentView;
    if (view != engine::kTextView && view != engine::kHexView) return;
    const QString typed = findBar->pattern();
    if (typed.isEmpty()) {
        openFind();
        return;
    }
    QString status;
    if (view == engine::kTextView) {
        engine::FindSettings fs;
        fs.pattern = typed.toStdString();
        fs.yoIsYe = findBar->yoIsYe();
        fs.wholeWords = findBar->wholeWords();
        fs.backward = backward;
        // The classic rules cut a long line into pieces; a phrase may run across the cut.
        fs.pieceBytes = state_.options.rules == engine::Rules::Classic ? 251 : 0;
        const std::int64_t current = ListBox1->currentRow();
        // The search goes on from the last match only while its line is still the current one;
        // otherwise it starts afresh at the current line. After a match at byte 10 a forward
        // search starts at byte 11, so it does not find the same one again, and a backward search
        // is given 10.
        if (found_.view == view && found_.line == current) {
            fs.line = current;
            fs.byte = backward ? found_.byte : found_.byte + 1;
        } else if (current >= 0) {
            fs.line = current;
        }
        const engine::FindResult r = runOffThread<engine::FindResult>(
            [&](const std::atomic<bool>* stop, const engine::FindProgress& progress) {
                return engine::FindText(*textModel_, fs, stop, progress);
            });
        if (r.status == engine::FindStatus::Found) {
            found_ = {view, r.match.line, r.match.byte};
            // Bytes and shown columns need not agree, so both ends of the match are converted and
            // the width is their difference.
            const int start = textModel_->displayPosition(r.match.line, r.match.byte);
            ListBox1->showMatch(
                r.match.line, start,
                textModel_->displayPosition(r.match.line, r.match.byte + r.match.bytes) - start);
            if (r.wrapped) status = recode::FromCp1251(backward ? t::kWrappedToEnd : t::kWrappedToStart);
        } else {
            status = recode::FromCp1251(r.status == engine::FindStatus::Cancelled ? t::kCancelled
                                                                                   : t::kNotFound);
        }
    } else {
        const engine::HexRows& rows = hexModel_->rows();
        engine::ByteFindSettings fs;
        // Hex bytes as they are; a text as the text view's search takes it, letters in either
        // case.
        if (std::optional<std::string> bytes = engine::ParseHexBytes(typed.toStdString())) {
            fs.bytes = std::move(*bytes);
        } else {
            const engine::Code code =
                rows.rowsAreUtf8() && state_.options.unpacking == engine::Unpacking::Mail
                    ? engine::Code::Utf8
                    : state_.options.readCode;
            auto forms = engine::TextFormsInCode(typed.toStdString(), code, findBar->yoIsYe());
            // Without a form of the pattern in this code there is nothing to search for, and the
            // search ends before a thread is started.
            if (!forms) {
                findBar->setStatus(recode::FromCp1251(t::kNotInCode));
                return;
            }
            fs.forms = std::move(*forms);
        }
        fs.backward = backward;
        const std::int64_t current = std::max<std::int64_t>(0, ListBox2->currentRow());
        const std::int64_t rowStart = rows.firstPosition() + std::int64_t{16} * current;
        // In this view found_.line holds a byte position, not a line. With rowStart 32, a last
        // match at 40 lies within 32 to 47, so a forward search goes on from 41 and a backward one
        // from 40; a match outside the current row is ignored and the row's first byte is the
        // start.
        if (found_.view == view && found_.line >= rowStart && found_.line < rowStart + 16)
            fs.position = backward ? found_.line : found_.line + 1;
        else
            fs.position = rowStart;
        const engine::ByteFindResult r = runOffThread<engine::ByteFindResult>(
            [&](const std::atomic<bool>* stop, const engine::FindProgress& progress) {
                return engine::FindBytes(rows, fs, stop, progress);
            });
        if (r.status == engine::FindStatus::Found) {
            found_ = {view, r.position, 0};
            showBytes(r.position, static_cast<std::int64_t>(r.length));
            if (r.wrapped) status = recode::FromCp1251(backward ? t::kWrappedToEnd : t::kWrappedToStart);
        } else {
            status = recode::FromCp1251(r.status == engine::FindStatus::Cancelled ? t::kCancelled
                                                                                   : t::kNotFound);
        }
    }
    // For a match found without wrapping this is an empty string, so the last search's message
    // does not linger.
    findBar->setStatus(status);
}

// A row outside the list is ignored, leaving the current row as it was.
void TfmRecode::showRow(int view, std::int64_t row) {
    recode::RowView* list = view == engine::kHexView ? ListBox2 : ListBox1;
    if (row < 0 || row >= list->rowCount()) return;
    list->setCurrentRow(row);
}

// The hex view marks a match's bytes in its row, as far as the row holds them: the hex pairs,
// which stand after the offset and " :  ", three columns each and a blank after every fourth.
void TfmRecode::showBytes(std::int64_t position, std::int64_t count) {
    const engine::HexRows& rows = hexModel_->rows();
    const std::int64_t row = (position - rows.firstPosition()) / 16;
    if (row < 0 || row >= ListBox2->rowCount()) return;
    const std::string text = rows.row(row);
    const std::size_t hexStart = text.find(" :  ");
    // Without the separator the pairs cannot be located, so the row is made current with no bytes
    // marked.
    if (hexStart == std::string::npos) {
        ListBox2->setCurrentRow(row);
        return;
    }
    const auto first = static_cast<int>((position - rows.firstPosition()) % 16);
    // A match that runs on into the next row is cut at this row's last byte: 5 bytes from byte 14
    // give 15, not 18.
    const int last = static_cast<int>(std::min<std::int64_t>(15, first + count - 1));
    // The 4 skips the separator. For bytes 5 to 7 the columns are hexStart + 20 and hexStart + 26;
    // with the 2 digits of the last pair the width is 8, which is three pairs and the two blanks
    // between them.
    auto column = [&](int k) { return static_cast<int>(hexStart) + 4 + 3 * k + k / 4; };
    ListBox2->showMatch(row, column(first), column(last) + 2 - column(first));
}

namespace {

// "1A2B00", "0x1A2B00" and "1a2b00h" are hex, as the hex view's offsets are; "1000." decimal.
std::optional<std::int64_t> ParseOffset(QString text) {
    text = text.trimmed();
    bool ok = false;
    qlonglong value = 0;
    // The final point is looked for first, as it alone makes the number decimal: "10." is 10,
    // while "10", "0x10" and "10h" are all 16.
    if (text.endsWith(QLatin1Char('.'))) {
        value = text.chopped(1).toLongLong(&ok, 10);
    } else {
        if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) text = text.mid(2);
        if (text.endsWith(QLatin1Char('h'), Qt::CaseInsensitive)) text.chop(1);
        value = text.toLongLong(&ok, 16);
    }
    // Empty or malformed text leaves ok false; a negative number parses but is no offset.
    if (!ok || value < 0) return std::nullopt;
    return value;
}

}  // namespace

// A one-line prompt whose buttons speak as the program's own dialogs do.
QString TfmRecode::askText(const QString& caption, const QString& label, bool* ok) {
    // The dialog is built by hand because its button captions have to be set. The typed text is
    // returned even on cancel, so callers must test ok first.
    QInputDialog dialog(this);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(recode::FromCp1251(engine::find_texts::kCancel));
    *ok = dialog.exec() == QDialog::Accepted;
    return dialog.textValue();
}

// A go-to that found no such line or offset said so in the bar; once the view shows another
// place, the complaint is old.
void TfmRecode::clearGoToComplaint() {
    namespace t = engine::find_texts;
    // The complaint is known by its wording, so what other commands put in the bar stays.
    const QString said = messageBar->text();
    if (said == recode::FromCp1251(t::kBadLine) || said == recode::FromCp1251(t::kBadOffset))
        messageBar->clear();
}

void TfmRecode::goTo() {
    namespace t = engine::find_texts;
    if (offThread_) return;
    const int view = state_.CurrentView;
    const QString caption = recode::FromCp1251(t::kGoToCaption);
    bool ok = false;
    if (view == engine::kTextView) {
        const std::int64_t count = textModel_->count();
        if (count == 0) return;
        const QString typed =
            askText(caption, recode::FromCp1251(t::kGoToLine).arg(count), &ok);
        if (!ok) return;
        const qlonglong n = typed.trimmed().toLongLong(&ok);
        // Lines are typed from 1 but rows count from 0: of 120 lines, 1 to 120 are accepted and
        // become rows 0 to 119.
        if (!ok || n < 1 || n > count) {
            messageBar->showMessage(recode::FromCp1251(t::kBadLine));
            return;
        }
        showRow(view, n - 1);
        clearGoToComplaint();
    } else if (view == engine::kHexView) {
        const engine::HexRows& rows = hexModel_->rows();
        if (rows.byteCount() == 0) return;
        const QString typed = askText(caption, recode::FromCp1251(t::kGoToOffset), &ok);
        if (!ok) return;
        const std::optional<std::int64_t> offset = ParseOffset(typed);
        const std::int64_t first = rows.firstPosition();
        // Offsets count from firstPosition, and the end is exclusive. With first 256 and 1000
        // bytes, 256 to 1255 are accepted, and 300 leads to row (300 - 256) / 16 = 2.
        if (!offset || *offset < first ||
            *offset >= first + static_cast<std::int64_t>(rows.byteCount())) {
            messageBar->showMessage(recode::FromCp1251(t::kBadOffset));
            return;
        }
        showRow(view, (*offset - first) / 16);
        clearGoToComplaint();
    }
    if (QWidget* w = viewWidget(view)) w->setFocus();
}
