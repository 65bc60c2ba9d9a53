#pragma once
// The slim find bar below the message bar: a field, two options and the next and previous
// buttons. Like the message bar it is no dialog: once closed it takes no keys from the views.

#include <QFrame>

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace recode {

class FindBar : public QFrame {
    Q_OBJECT

  public:
    explicit FindBar(QWidget* parent = nullptr);

    // Opens the bar (or keeps it open) with the field's text selected and the focus in it. In
    // the hex view the field takes hex bytes or a text, and whole words do not apply.
    void open(bool hexView);
    QString pattern() const;
    bool yoIsYe() const;
    bool wholeWords() const;
    void setStatus(const QString& text);
    void setBusy(bool busy);

    QLineEdit* field() const { return field_; }

  signals:
    void findRequested(bool backward);
    void closeRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLineEdit* field_ = nullptr;
    QCheckBox* yo_ = nullptr;
    QCheckBox* words_ = nullptr;
    QToolButton* next_ = nullptr;
    QToolButton* previous_ = nullptr;
    QLabel* status_ = nullptr;
    QToolButton* close_ = nullptr;
    bool hexView_ = false;
};

}  // namespace recode
