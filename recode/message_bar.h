#pragma once
// A slim bar above the views that says what a command met without stopping it (characters a
// read could not carry over, say), as editors show "this file was opened with problems". It is
// not modal and never takes the focus from the views; its own button or the next read closes it.

#include <QFrame>
#include <QString>
#include <functional>
#include <vector>

class QLabel;
class QHBoxLayout;
class QToolButton;

namespace recode {

struct MessageAction {
    QString caption;
    std::function<void()> run;
};

class MessageBar : public QFrame {
    Q_OBJECT

  public:
    explicit MessageBar(QWidget* parent = nullptr);

    // Shows the text with up to two buttons; each closes the bar and then runs its action.
    void showMessage(const QString& text, std::vector<MessageAction> actions = {});
    // Adds a sentence, with its button while the bar has room for one, to what it shows.
    void append(const QString& text, MessageAction action);
    void clear();
    QString text() const;
    QList<QToolButton*> buttons() const { return buttons_; }

  private:
    void addButton(MessageAction action);

    QLabel* label_ = nullptr;
    QHBoxLayout* layout_ = nullptr;
    QToolButton* close_ = nullptr;
    QList<QToolButton*> buttons_;
};

}  // namespace recode
