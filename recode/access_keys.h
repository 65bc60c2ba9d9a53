#pragma once
// Access keys given automatically, one per caption: each caption of a menu takes the first of
// its letters that no caption above it in the same menu has taken. A caption without a free
// letter (a row of hyphens) gets none.

#include <QList>
#include <QStringList>

namespace recode {

// nameStarts, when given, holds for each caption where its own name begins (the code's name in
// "в коде Koi-8"): the key is looked for there first, then from the caption's start, so that
// captions sharing their first words do not spend their keys on those words.
QStringList WithAccessKeys(const QStringList& captions, const QList<qsizetype>& nameStarts = {});

}  // namespace recode
