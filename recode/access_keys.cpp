/*
 * Puts an ampersand before one letter of each caption in a single pass, so that earlier captions
 * have first choice.
 */
#include "access_keys.h"

#include <QSet>

namespace recode {

QStringList WithAccessKeys(const QStringList& captions, const QList<qsizetype>& nameStarts) {
    QSet<QChar> taken;
    QStringList out;
    out.reserve(captions.size());
    for (qsizetype k = 0; k < captions.size(); ++k) {
        const QString& caption = captions[k];
        const qsizetype start = k < nameStarts.size() ? nameStarts[k] : 0;
        qsizetype at = -1;
        for (qsizetype n = 0; n < caption.size() && at < 0; ++n) {
            // The index wraps round: with a start of 7 in a caption of 10 characters, positions 7
            // to 9 are tried, then 0 to 6.
            const qsizetype i = (start + n) % caption.size();
            const QChar c = caption[i];
            if (c.isLetter() && !taken.contains(c.toUpper())) at = i;
        }
        // Kept in upper case, so that a small letter also takes its capital.
        if (at >= 0) taken.insert(caption[at].toUpper());
        // A "&" of the caption itself is shown as one, not taken as a key.
        QString marked;
        for (qsizetype i = 0; i < caption.size(); ++i) {
            if (i == at) marked += QLatin1Char('&');
            marked += caption[i];
            if (caption[i] == QLatin1Char('&')) marked += QLatin1Char('&');
        }
        out.push_back(marked);
    }
    return out;
}

}  // namespace recode
