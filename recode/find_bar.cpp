/*
 * Builds the search bar and turns its clicks and keys into signals; it searches nothing itself.
 * The pattern and the options do not travel with findRequested, which carries only the direction,
 * but are read through the getters. Progress and results come back through setBusy and setStatus.
 * A close request hides nothing here: that is left to whoever receives the signal.
 */
#include "find_bar.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include "find_texts.h"
#include "text_codec.h"

namespace recode {

namespace t = engine::find_texts;

FindBar::FindBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("findBar"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(6);
    layout->addWidget(new QLabel(FromCp1251(t::kFind), this));
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("findField"));
    field_->setClearButtonEnabled(true);
    field_->setMinimumWidth(80);
    // The filter sees the field's keys before the field does, so Esc and F3 never reach it.
    field_->installEventFilter(this);
    layout->addWidget(field_, 1);
    yo_ = new QCheckBox(FromCp1251(t::kYoIsYe), this);
    yo_->setChecked(true);
    words_ = new QCheckBox(FromCp1251(t::kWholeWords), this);
    for (QCheckBox* box : {yo_, words_}) {
        // A click on an option leaves the focus in the field, so typing can go on.
        box->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(box);
    }
    next_ = new QToolButton(this);
    next_->setText(FromCp1251(t::kNext));
    previous_ = new QToolButton(this);
    previous_->setText(FromCp1251(t::kPrevious));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("findStatus"));
    close_ = new QToolButton(this);
    close_->setAutoRaise(true);
    close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    for (QToolButton* b : {previous_, next_, close_}) {
        b->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(b);
    }
    // Inserted at the index of close_, the status lands between next_ and close_, which moves to
    // the end.
    layout->insertWidget(layout->indexOf(close_), status_);
    connect(next_, &QToolButton::clicked, this, [this] { emit findRequested(false); });
    connect(previous_, &QToolButton::clicked, this, [this] { emit findRequested(true); });
    connect(close_, &QToolButton::clicked, this, [this] { emit closeRequested(); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { emit findRequested(false); });
    // The bar takes the window's width and never widens the window: what does not fit is cut.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setMinimumWidth(0);
    setVisible(false);
}

void FindBar::open(bool hexView) {
    // A text sought in the hex view is taken as in the text view, but for whole words.
    hexView_ = hexView;
    // Disabling leaves the tick as it is, so wholeWords() can still return true in the hex view.
    words_->setEnabled(!hexView);
    field_->setPlaceholderText(FromCp1251(hexView ? t::kHexHint : t::kTextHint));
    status_->clear();
    setVisible(true);
    field_->setFocus(Qt::ShortcutFocusReason);
    field_->selectAll();
}

QString FindBar::pattern() const {
    return field_->text();
}
bool FindBar::yoIsYe() const {
    return yo_->isChecked();
}
bool FindBar::wholeWords() const {
    return words_->isChecked();
}
void FindBar::setStatus(const QString& text) {
    status_->setText(text);
}

void FindBar::setBusy(bool busy) {
    // The casts give the list a single element type, without which the loop could not deduce it.
    for (QWidget* w : {static_cast<QWidget*>(next_), static_cast<QWidget*>(previous_),
                       static_cast<QWidget*>(yo_)})
        w->setEnabled(!busy);
    // The end of a search must not enable whole words in the hex view, hence the test of hexView_
    // as well.
    words_->setEnabled(!busy && !hexView_);
    // Read-only rather than disabled: a disabled field would lose the focus, and with it the keys
    // the event filter waits for.
    field_->setReadOnly(busy);
    // This text stays after setBusy(false) until setStatus or open replaces it.
    if (busy) status_->setText(FromCp1251(t::kSearching));
}

// Keys typed in the field: Esc closes the bar, F3 and Shift+F3 search on.
bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            emit closeRequested();
            return true;
        }
        if (key->key() == Qt::Key_F3) {
            // Shift alone decides the direction: Ctrl+F3 searches forward like plain F3.
            emit findRequested((key->modifiers() & Qt::ShiftModifier) != 0);
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

}  // namespace recode
