/*
 * Keeps one line of text with at most two action buttons and a close button, and hides itself when
 * there is nothing to say. showMessage() replaces what is there, append() adds to it, and both
 * make their buttons through addButton(). A click on an action or on the close button goes through
 * clear(), which empties the bar.
 */
#include "message_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace recode {

MessageBar::MessageBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("MessageBar"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 243, 205));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setFocusPolicy(Qt::NoFocus);

    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(6, 2, 2, 2);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("MessageText"));
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setFocusPolicy(Qt::NoFocus);
    layout_->addWidget(label_, 1);

    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("MessageClose"));
    close_->setAutoRaise(true);
    close_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    close_->setToolTip(QStringLiteral("Закрыть"));
    close_->setFocusPolicy(Qt::NoFocus);
    connect(close_, &QToolButton::clicked, this, &MessageBar::clear);
    layout_->addWidget(close_);
    hide();
}

void MessageBar::showMessage(const QString& text, std::vector<MessageAction> actions) {
    // Deleted later, not at once: an action started by one of these buttons may show a new message
    // while that button's click is still being handled.
    for (QToolButton* b : buttons_) b->deleteLater();
    buttons_.clear();
    label_->setText(text);
    for (MessageAction& action : actions) addButton(std::move(action));
    show();
}

void MessageBar::append(const QString& text, MessageAction action) {
    QString said = label_->text();
    // One sentence after another: "Код: UTF-8 (вариант 1 из 2). Похоже, ..."
    if (!said.isEmpty() && !said.endsWith(QLatin1Char('.'))) said += QLatin1Char('.');
    label_->setText(said.isEmpty() ? text : said + QLatin1Char(' ') + text);
    addButton(std::move(action));
    show();
}

void MessageBar::addButton(MessageAction action) {
    // A further action is dropped without a button; its text is still shown.
    if (buttons_.size() >= 2) return;
    auto* button = new QToolButton(this);
    button->setText(action.caption);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this, run = std::move(action.run)] {
        // Cleared before the action runs, so a message the action itself shows stays up.
        clear();
        if (run) run();
    });
    // The close button is the last item of the layout; inserting at count() - 1 keeps it at the
    // right end.
    layout_->insertWidget(layout_->count() - 1, button);
    buttons_.push_back(button);
}

void MessageBar::clear() {
    for (QToolButton* b : buttons_) b->deleteLater();
    buttons_.clear();
    label_->clear();
    hide();
}

QString MessageBar::text() const {
    // A bar whose window is not shown yet is neither visible nor hidden by itself, and its text
    // counts as shown.
    return isVisible() || !isHidden() ? label_->text() : QString();
}

}  // namespace recode
