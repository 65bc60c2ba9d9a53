#include <QFile>

#include "dialog_kit.h"

namespace dialogs {

QString WithTrailingBackslash(const QString& path) {
    if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) return path;
    return path + QLatin1Char('/');
}

// Opened for reading only: asking for write access as well would report a read-only file, one
// the user can perfectly well read in, as unopenable. QFile refuses directories, which count as
// files that cannot be opened.
qint64 FileSizeOfName(const QString& name) {
    QFile file(name);
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly)) return -1;
    return file.size();
}

}  // namespace dialogs
