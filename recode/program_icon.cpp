#include "program_icon.h"

#ifdef RECODE_HAVE_QT_SVG
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#endif

namespace recode {

QIcon ProgramIcon() {
    QIcon icon;
#ifdef RECODE_HAVE_QT_SVG
    // Rendered here rather than left to Qt's SVG icon plugin, which need not be installed.
    QSvgRenderer svg(QStringLiteral(":/recode/perekod.svg"));
    if (!svg.isValid()) return icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        svg.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
#endif
    return icon;
}

}  // namespace recode
