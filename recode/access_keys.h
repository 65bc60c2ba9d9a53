#pragma once
// Access keys given automatically, one per caption: each caption of a menu takes the first of
// its letters that no caption above it in the same menu has taken. A caption without a free
// letter (a row of hyphens) gets none.

#include <QStringList>

namespace recode {

QStringList WithAccessKeys(const QStringList& captions);

}  // namespace recode
