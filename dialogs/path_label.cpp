/*
 * Shortens paths to a pixel width and paints them in a label. The paint handler passes the current
 * text, font and contents width to MinimizeName on every repaint, so no shortened copy is stored
 * that a resize or new text could leave stale.
 */
#include "path_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

namespace dialogs {

namespace {

const QString kEllipsis = QStringLiteral("...");

bool Fits(const QString& text, const QFontMetrics& metrics, int maxWidth) {
    return metrics.horizontalAdvance(text) <= maxWidth;
}

}  // namespace

QString MinimizeName(const QString& path, const QFontMetrics& metrics, int maxWidth) {
    if (Fits(path, metrics, maxWidth)) return path;

    // A directory path keeps its trailing "/" with its last name.
    const bool isDirectory = path.endsWith(QLatin1Char('/'));
    QStringList parts = path.split(QLatin1Char('/'));
    // Splitting "/home/ann/" leaves an empty last part; dropping it makes "ann" the last name.
    if (isDirectory) parts.removeLast();
    if (parts.size() >= 2) {
        const QString root = parts.takeFirst();  // empty for an absolute path
        const QString name = parts.takeLast() + (isDirectory ? QStringLiteral("/") : QString());
        while (!parts.isEmpty()) {
            // Removed before the test, so each candidate lacks at least one directory:
            // "/home/ann/x.txt" is tried as "/.../ann/x.txt", then "/.../x.txt".
            parts.removeFirst();
            QStringList shortened{root, kEllipsis};
            shortened += parts;
            shortened += name;
            const QString candidate = shortened.join(QLatin1Char('/'));
            if (Fits(candidate, metrics, maxWidth)) return candidate;
        }
        // Last step before cutting into the name: the root goes too, giving ".../x.txt".
        const QString bare = kEllipsis + QLatin1Char('/') + name;
        if (Fits(bare, metrics, maxWidth)) return bare;
        return metrics.elidedText(bare, Qt::ElideMiddle, maxWidth);
    }
    // Reached by paths without a directory part, such as "x.txt" or "/".
    return metrics.elidedText(path, Qt::ElideMiddle, maxWidth);
}

TPathLabel::TPathLabel(QWidget* parent) : QLabel(parent) {
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TPathLabel::setTransparent(bool transparent) {
    transparent_ = transparent;
    update();
}

void TPathLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    // Fills the whole widget, margins included, while the text keeps to contentsRect().
    if (!transparent_) painter.fillRect(rect(), palette().color(backgroundRole()));
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    painter.setPen(palette().color(foregroundRole()));
    // drawText without Qt::TextShowMnemonic, so an "&" in a path is shown as it is.
    painter.drawText(area, int(horizontal | Qt::AlignTop | Qt::TextSingleLine),
                     MinimizeName(text(), fontMetrics(), area.width()));
}

}  // namespace dialogs
