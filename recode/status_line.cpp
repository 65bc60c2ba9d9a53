/*
 * Builds five labels once and then only replaces their texts. The labels are the sole store of
 * what is shown, so fields() reads back the last show(), or five empty strings before it.
 */
#include "status_line.h"

#include <QLabel>

#include "text_codec.h"
#include "window_texts.h"

namespace recode {

StatusLine::StatusLine(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("statusLine"));
    setSizeGripEnabled(false);
    auto label = [this](const char* name, int stretch) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setContentsMargins(6, 0, 6, 0);
        addPermanentWidget(l, stretch);
        return l;
    };
    // Only this label stretches, so it takes the spare width and the others stay at the right end.
    where_ = label("where", 1);
    lines_ = label("lines", 0);
    code_ = label("code", 0);
    lineEnds_ = label("lineEnds", 0);
    unwritten_ = label("unwritten", 0);
}

void StatusLine::show(const StatusFields& fields) {
    where_->setText(fields.where);
    lines_->setText(fields.lines);
    code_->setText(fields.code);
    lineEnds_->setText(fields.lineEnds);
    unwritten_->setText(fields.unwritten ? FromCp1251(window_texts::kUnwritten) : QString());
}

QStringList StatusLine::fields() const {
    return {where_->text(), lines_->text(), code_->text(), lineEnds_->text(), unwritten_->text()};
}

}  // namespace recode
