#include "access_keys.h"

#include <QSet>

namespace recode {

QStringList WithAccessKeys(const QStringList& captions) {
    QSet<QChar> taken;
    QStringList out;
    out.reserve(captions.size());
    for (QString caption : captions) {
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        for (qsizetype i = 0; i < caption.size(); ++i) {
            QChar c = caption[i];
            if (!c.isLetter() || taken.contains(c.toUpper())) continue;
            taken.insert(c.toUpper());
            caption.insert(i, QLatin1Char('&'));
            break;
        }
        out.push_back(caption);
    }
    return out;
}

}  // namespace recode
