// What the window keeps from one run to the next (the rules, the line ends, the colours, its
// place, the recent files), and the files that come to it from the recent list or a drop.

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <filesystem>

#include "codes.h"
#include "fm_recode.h"
#include "help_view.h"
#include "hex_view_model.h"
#include "read_command.h"
#include "text_codec.h"
#include "text_view_model.h"
#include "window_fonts.h"

void TfmRecode::keepSetting(const char* key, const QVariant& value) {
    if (settings_) settings_->setValue(QLatin1String(key), value);
}

namespace {

// The whole path of a file named relative to the current folder, with no "." in it and no
// doubled slash, so that a recent file reopens from any folder and is there once however it was
// named. ".." stays: it may follow a symbolic link to a folder.
std::string WholePath(const std::string& name) {
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(name, error);
    if (error) return name;
    std::filesystem::path out;
    for (const std::filesystem::path& part : whole)
        if (part != "." && !part.empty()) out /= part;
    return out.string();
}

// The recent files, newest first, with only the newest entry of a path.
QStringList OncePerPath(const QStringList& entries) {
    QStringList out, paths;
    for (const QString& entry : entries) {
        const QString path = entry.section(QLatin1Char('\t'), 2);
        if (paths.contains(path)) continue;
        paths.push_back(path);
        out.push_back(entry);
    }
    return out;
}

}  // namespace

void TfmRecode::keepSettingsIn(std::unique_ptr<QSettings> settings) {
    settings_ = std::move(settings);
    QSettings& kept = *settings_;
    // A first run has nothing stored and starts as the program always started: the classic
    // rules, Dos/Windows line ends, the first colours, the window's own place and size.
    state_.options.rules =
        kept.value(kRulesKey, false).toBool() ? engine::Rules::True : engine::Rules::Classic;
    if (kept.value(QStringLiteral("write/unixLines"), false).toBool())
        state_.options.lineEnds = engine::LineEnds::Unix;
    const std::pair<const char*, int> views[] = {{"colors/help", engine::kHelpView},
                                                 {"colors/text", engine::kTextView},
                                                 {"colors/hex", engine::kHexView}};
    for (auto [key, view] : views) {
        const int index = kept.value(QLatin1String(key), -1).toInt();
        if (index < 0 || index >= static_cast<int>(std::size(engine::ViewColors))) continue;
        const engine::Rgb color = engine::ViewColors[static_cast<std::size_t>(index)];
        if (view == engine::kHelpView) helpPort_->setColor(color);
        if (view == engine::kTextView) textModel_->setColor(color);
        if (view == engine::kHexView) hexModel_->setColor(color);
    }
    zoom_ = std::clamp(kept.value(QStringLiteral("view/zoom"), 0).toInt(), -recode::kZoomLimit,
                       recode::kZoomLimit);
    if (zoom_ != 0) applyFonts();
    const QByteArray geometry = kept.value(QStringLiteral("window/geometry")).toByteArray();
    if (!geometry.isEmpty()) restoreGeometry(geometry);
    recent_ = OncePerPath(kept.value(QStringLiteral("recent/files")).toStringList())
                  .mid(0, kRecentFiles);
    fillRecentMenu();
    syncMenu();
}

// After each read that completed: the file goes to the top of the recent files.
void TfmRecode::rememberRead() {
    if (state_.InputFileName.empty()) return;
    const QString path =
        QFile::decodeName(QByteArray::fromStdString(WholePath(state_.InputFileName)));
    const QString entry = QStringLiteral("%1\t%2\t%3")
                              .arg(QLatin1String(engine::CodeOf(state_.options.readCode).name))
                              .arg(static_cast<int>(state_.options.unpacking))
                              .arg(path);
    recent_.prepend(entry);
    recent_ = OncePerPath(recent_);
    while (recent_.size() > kRecentFiles) recent_.removeLast();
    keepSetting("recent/files", recent_);
    fillRecentMenu();
}

void TfmRecode::fillRecentMenu() {
    mnuRecent->clear();
    int number = 0;
    for (const QString& entry : recent_) {
        const QStringList parts = entry.split(QLatin1Char('\t'));
        if (parts.size() != 3) continue;
        const std::optional<engine::Code> code = engine::FindCode(parts[0].toStdString());
        const int unpackingIndex = parts[1].toInt();
        if (!code || !engine::CodeOf(*code).readable() || unpackingIndex < 0 ||
            unpackingIndex > static_cast<int>(engine::Unpacking::Mail))
            continue;
        const auto unpacking = static_cast<engine::Unpacking>(unpackingIndex);
        QString caption = QStringLiteral("&%1 %2 \u2014 %3")
                              .arg(++number % 10)
                              .arg(QString(parts[2]).replace(QLatin1Char('&'), QLatin1String("&&")))
                              .arg(recode::FromCp1251(engine::CodeOf(*code).readCaption));
        if (unpacking != engine::Unpacking::None) {
            const QAction* item = unpacking == engine::Unpacking::Base64 ? mnuBase64
                                  : unpacking == engine::Unpacking::Uu   ? mnuUUE
                                  : unpacking == engine::Unpacking::Mail ? mnuMail
                                                                         : mnuMIMEQP;
            QString how = item->text();
            how.remove(how.indexOf(QLatin1Char('&')), how.contains(QLatin1Char('&')) ? 1 : 0);
            caption += QStringLiteral(", ") + how;
        }
        const QString path = parts[2];
        QAction* item = mnuRecent->addAction(caption);
        connect(item, &QAction::triggered, this,
                [this, path, code, unpacking] { readFile(path, *code, unpacking); });
    }
    mnuRecent->menuAction()->setEnabled(!mnuRecent->isEmpty());
}

void TfmRecode::readFile(const QString& path, std::optional<engine::ReadCode> code,
                         std::optional<engine::Unpacking> unpacking) {
    if (busyCursor_ || offThread_ || commandDepth_ > 0) return;
    const std::string name = QFile::encodeName(path).toStdString();
    if (name.empty()) return;
    if (!mayLoseChanges()) return;
    const ChangesLetGo letGo(*this);
    if (name != state_.InputFileName) guarded([&] { engine::ChooseInputFile(*session_, name); });
    if (unpacking) state_.options.unpacking = *unpacking;
    state_.DetectedCodes.clear();
    suggesting_ = false;
    syncMenu();
    mnuReadClick(code ? readItemOf(*code) : nullptr);
}

void TfmRecode::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.front().isLocalFile() && !busyCursor_ && !offThread_)
        event->acceptProposedAction();
}

// A file dropped on the window is read with the current settings, as a file chosen in the
// dialog is. Of several, the first.
void TfmRecode::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.front().isLocalFile()) return;
    event->acceptProposedAction();
    const QString path = urls.front().toLocalFile();
    // Read once the drop is over, so that the source of the drag is not kept waiting.
    QTimer::singleShot(0, this, [this, path] { readFile(path); });
}
