/*
 * Searches a folder tree for a phrase and lets the results be opened from the window's text view.
 * A dialog gathers the folder and the find settings, then search() reads the files on a worker
 * thread while a local event loop keeps the window alive. Once the worker is joined, the window's
 * thread fills the view and adds one entry to rows_ for each line it appends. The event filter
 * relies on that pairing: it turns a key press or double click into a row number, by which
 * openResult() finds the file, code and line.
 */
#include "folder_search.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <system_error>
#include <thread>

#include "codes.h"
#include "cp1251.h"
#include "fm_recode.h"
#include "find_texts.h"
#include "row_view.h"
#include "search_files.h"
#include "text_codec.h"

namespace recode {
namespace {

using engine::operator""_w;

// These texts are held in code page 1251: widgets get them through FromCp1251, and lines of the
// view through Utf8. Joined raw to a UTF-8 line, they would mix two encodings in it.
constexpr std::string_view kItem = "Найти в файлах папки..."_w;
constexpr std::string_view kFolder = "Папка:"_w;
constexpr std::string_view kChooseFolder = "Выбрать папку"_w;
constexpr std::string_view kPhrase = "Слово или фраза:"_w;
constexpr std::string_view kMatchCase = "Различать строчные и заглавные"_w;
constexpr std::string_view kSearchButton = "Найти"_w;
// The summary: the phrase, the folder, then the counts.
constexpr std::string_view kSummaryStart = "Поиск \""_w;
constexpr std::string_view kSummaryFolder = "\" в папке "_w;
constexpr std::string_view kSummaryLines = ": строк "_w;
constexpr std::string_view kSummaryFiles = " в файлах: "_w;
constexpr std::string_view kSummaryStopped = " (прерван клавишей Esc)"_w;
constexpr std::string_view kSummaryFailed = "; не прочитано файлов: "_w;
constexpr std::string_view kSummaryHow = "  (Enter - открыть файл на строке)"_w;

std::string Utf8(std::string_view cp1251) { return engine::Cp1251ToUtf8(cp1251); }

// A file name as a line of the view may hold it: well-formed UTF-8.
std::string NameShown(const std::string& path) {
    // Bytes that do not decode are replaced here, so the result is for display only; files are
    // opened by the original path.
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()))
        .toUtf8()
        .toStdString();
}

// The regular files under `folder`, in name order; links met are not followed, as the
// command line's -r does not follow them.
std::vector<std::string> FilesUnder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    // An error ends the walk but keeps the files gathered so far; a folder that cannot be opened
    // gives an empty list.
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // A separate error code, so that one entry whose type cannot be told does not end the
        // whole walk through `error`.
        std::error_code kind;
        // Tested first because is_regular_file follows links and would accept a link to a file.
        if (it->is_symlink(kind)) continue;
        if (it->is_regular_file(kind)) files.push_back(it->path().string());
    }
    // The directory order is unspecified. Whole paths are compared byte by byte, so "b.txt" comes
    // before "b/c.txt" ('.' sorts below '/').
    std::sort(files.begin(), files.end());
    return files;
}

struct Found {
    std::string path;
    engine::FileSearch result;
};

}  // namespace

FolderSearch::FolderSearch(TfmRecode& window, QMenu* menu) : QObject(&window), window_(window) {
    item_ = menu->addAction(FromCp1251(kItem));
    item_->setObjectName(QStringLiteral("mnuFolderSearch"));
    connect(item_, &QAction::triggered, this, [this] { ask(); });
}

void FolderSearch::ask() {
    namespace t = engine::find_texts;
    if (window_.working_ || window_.busyCursor_ || window_.offThread_) return;
    QDialog dialog(&window_);
    dialog.setWindowTitle(FromCp1251(kItem).remove(QStringLiteral("...")));
    auto* form = new QFormLayout(&dialog);
    auto* folder = new QLineEdit(&dialog);
    folder->setObjectName(QStringLiteral("folder"));
    // The folder offered is the last one searched, else that of the window's input file, else the
    // current one.
    QString start = folder_;
    if (start.isEmpty() && !window_.state().InputFileName.empty())
        start = QFileInfo(QFile::decodeName(window_.state().InputFileName.c_str())).absolutePath();
    folder->setText(start.isEmpty() ? QDir::currentPath() : start);
    auto* choose = new QPushButton(QStringLiteral("..."), &dialog);
    choose->setToolTip(FromCp1251(kChooseFolder));
    connect(choose, &QPushButton::clicked, &dialog, [&] {
        const QString chosen =
            QFileDialog::getExistingDirectory(&dialog, FromCp1251(kChooseFolder), folder->text());
        if (!chosen.isEmpty()) folder->setText(chosen);
    });
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder, 1);
    folderRow->addWidget(choose);
    form->addRow(FromCp1251(kFolder), folderRow);
    auto* phrase = new QLineEdit(QString::fromStdString(last_.pattern), &dialog);
    phrase->setObjectName(QStringLiteral("phrase"));
    phrase->setPlaceholderText(FromCp1251(t::kTextHint));
    form->addRow(FromCp1251(kPhrase), phrase);
    auto* yo = new QCheckBox(FromCp1251(t::kYoIsYe), &dialog);
    yo->setChecked(last_.yoIsYe);
    auto* whole = new QCheckBox(FromCp1251(t::kWholeWords), &dialog);
    whole->setChecked(last_.wholeWords);
    auto* matchCase = new QCheckBox(FromCp1251(kMatchCase), &dialog);
    matchCase->setChecked(last_.matchCase);
    form->addRow(yo);
    form->addRow(whole);
    form->addRow(matchCase);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(FromCp1251(kSearchButton), QDialogButtonBox::AcceptRole);
    buttons->addButton(FromCp1251(t::kCancel), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    phrase->setFocus();
    if (dialog.exec() != QDialog::Accepted || phrase->text().isEmpty()) return;
    engine::FindSettings find;
    // The pattern is UTF-8, which is why the summary can take it without conversion.
    find.pattern = phrase->text().toStdString();
    find.yoIsYe = yo->isChecked();
    find.wholeWords = whole->isChecked();
    find.matchCase = matchCase->isChecked();
    search(folder->text(), find);
}

std::int64_t FolderSearch::search(const QString& folder, const engine::FindSettings& find) {
    // Asked before anything changes: on a refusal the old results and the remembered settings
    // stay, and the 0 returned looks the same as nothing found.
    if (!window_.mayLoseChanges()) return 0;
    folder_ = folder;
    last_ = find;
    const std::string root = QFile::encodeName(folder).toStdString();
    engine::SearchSettings settings;
    settings.patterns = {find};
    settings.rules = engine::Rules::True;

    // Off the window's thread: the window stays drawn, takes no command meanwhile, and Esc
    // asks the search to stop (the window's own hold on keys while it works).
    std::vector<Found> found;
    // The gauge reads these two while the worker writes them, hence atomics. `found` and `failed`
    // are plain because the window's thread reads them only after the join.
    std::atomic<std::size_t> done{0}, total{0};
    std::size_t failed = 0;
    const engine::LetterReader* letters = window_.session().letters;
    std::atomic<bool>& stop = window_.stopWork_;
    QEventLoop loop;
    // A caller may already have work under way; then ending it is left to that caller.
    const bool outermost = !window_.working_;
    window_.beginWork();
    std::thread worker([&] {
        const std::vector<std::string> files = FilesUnder(root);
        total = files.size();
        for (const std::string& path : files) {
            // Stops between files; SearchFile gets the same flag for a stop within one. Files
            // already found are kept and shown.
            if (stop.load()) break;
            try {
                engine::FileSearch r =
                    engine::SearchFile(engine::RealFileSystem(), path, settings, letters, &stop);
                if (r.status == engine::SearchStatus::CannotOpen) ++failed;
                if (r.matches > 0) found.push_back({path, std::move(r)});
            } catch (const std::exception&) {
                ++failed;  // counted in the summary; the other files are searched on
            }
            ++done;
        }
        // Queued, because the worker may finish before loop.exec() starts, and a direct quit()
        // would then be lost, leaving the loop running for good. The posted call waits until the
        // loop handles events.
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    window_.setBusyCursor(true);
    // The worker must not touch widgets, so a timer on the window's thread polls its counters.
    QTimer gauge;
    gauge.setInterval(150);
    connect(&gauge, &QTimer::timeout, this, [&] {
        // The total stays 0 until the files are listed, and the division below needs it nonzero.
        // With 7 of 40 files done the bar stands at 7 * 1000 / 40 = 175.
        if (total.load() == 0) return;
        window_.Gauge1->setRange(0, 1000);
        window_.Gauge1->setValue(static_cast<int>(done.load() * 1000 / total.load()));
        window_.Gauge1->setVisible(true);
    });
    gauge.start();
    loop.exec();
    worker.join();
    gauge.stop();
    const bool stopped = stop.load();
    window_.Gauge1->setVisible(false);
    window_.setBusyCursor(false);
    if (outermost) window_.endWork();

    // The view: the summary, then each file's code and its lines.
    std::int64_t lines = 0;
    for (const Found& f : found) lines += f.result.matches;
    std::string summary = Utf8(kSummaryStart) + find.pattern + Utf8(kSummaryFolder) +
                          NameShown(root) + Utf8(kSummaryLines) + std::to_string(lines) +
                          Utf8(kSummaryFiles) + std::to_string(found.size());
    if (failed) summary += Utf8(kSummaryFailed) + std::to_string(failed);
    if (stopped) summary += Utf8(kSummaryStopped);
    engine::Session& s = window_.session();
    engine::TextView& text = s.text;
    window_.clearMessage();
    text.clear();
    // From here each appendLine has its push_back. Two files with 3 lines and 1 line give 7 rows:
    // the summary at 0, a heading at 1, lines at 2 to 4, a heading at 5 and a line at 6.
    rows_.clear();
    text.appendLine({summary + Utf8(kSummaryHow), engine::LineForm::Utf8});
    rows_.push_back({});
    // With the closing slash, "/data" cuts "/data/a/b.txt" to "a/b.txt"; the root "/" already ends
    // in one.
    const std::string base = root.empty() || root.back() == '/' ? root : root + "/";
    for (const Found& f : found) {
        const std::string name = NameShown(f.path.compare(0, base.size(), base) == 0
                                               ? f.path.substr(base.size())
                                               : f.path);
        text.appendLine({name + ": " + Utf8(engine::CodeOf(f.result.code).readCaption),
                         engine::LineForm::Utf8});
        // A heading opens its file at the first line found.
        rows_.push_back({f.path, f.result.lines.empty() ? 1 : f.result.lines.front().number,
                         f.result.code});
        for (const engine::FoundLine& line : f.result.lines) {
            std::string shown = name + ":" + std::to_string(line.number) + ": ";
            shown += line.form == engine::LineForm::Utf8 ? line.bytes : Utf8(line.bytes);
            text.appendLine({shown, engine::LineForm::Utf8});
            rows_.push_back({f.path, line.number, f.result.code});
        }
    }
    // The results are not unwritten text, so a later read or exit does not ask about them.
    window_.state().TextChanged = false;
    text.setHint(summary);
    engine::ShowView(s, engine::kTextView);
    // Taken after ShowView, since showing() compares it with the caption of the window while the
    // results are up.
    caption_ = window_.windowPort().caption();
    // Enter and double clicks on a result are taken while the view shows them.
    window_.ListBox1->installEventFilter(this);
    // Key presses reach the list itself but mouse events its viewport, so both are filtered. Qt
    // does not double a filter installed again by a later search.
    window_.ListBox1->viewport()->installEventFilter(this);
    // Row 2 is the first line found, after the summary and the first heading.
    window_.ListBox1->setCurrentRow(found.empty() ? 0 : 2);
    return stopped ? -1 : lines;
}

// Other commands can refill the view without telling this class, so stale rows are recognised by
// signs: the current view, the line count and the caption must all still match.
bool FolderSearch::showing() const {
    return !rows_.empty() && window_.state().CurrentView == engine::kTextView &&
           window_.session().text.count() == static_cast<std::int64_t>(rows_.size()) &&
           window_.windowPort().caption() == caption_;
}

// True means that the row was a result, not that its file was read: readFile returns early when
// the window is busy.
bool FolderSearch::openResult(std::int64_t row) {
    if (!showing() || row < 0 || row >= static_cast<std::int64_t>(rows_.size())) return false;
    // A copy, because rows_ is cleared before the row is last used.
    const Row r = rows_[static_cast<std::size_t>(row)];
    if (r.path.empty()) return false;
    // Makes showing() false, so a second queued call from a repeated key or click does nothing.
    rows_.clear();
    window_.readFile(QFile::decodeName(r.path.c_str()), r.code, engine::Unpacking::None);
    if (window_.state().InputFileName == r.path) window_.showRow(engine::kTextView, r.line - 1);
    return true;
}

bool FolderSearch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && watched == window_.ListBox1) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && showing()) {
            // Once the window has taken the key's press as its own, the read follows.
            const std::int64_t row = window_.ListBox1->currentRow();
            QTimer::singleShot(0, this, [this, row] { openResult(row); });
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonDblClick && watched == window_.ListBox1->viewport() &&
        showing()) {
        // The row is worked out now, since the event is gone when the timer fires; openResult
        // turns away a row out of range.
        const std::int64_t row =
            window_.ListBox1->rowAt(static_cast<QMouseEvent*>(event)->position().toPoint().y());
        QTimer::singleShot(0, this, [this, row] { openResult(row); });
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace recode
