#pragma once
// The notice box behind ShowNotice.

#include <QDialog>

class QLabel;

namespace dialogs {

// A message box without buttons that any key or click closes. Its layout is that of a standard
// message box (icon at the left, word-wrapped text, a button row below) with the button row left
// out, and it is kButtonRowRoom pixels less high than that standard box, though never too low for
// its icon. It appears at the centre of the screen.
class TNoticeDialog : public QDialog {
    Q_OBJECT
  public:
    TNoticeDialog(const QString& text, int kind, QWidget* parent = nullptr);

    // Null for the custom kind, which has no icon.
    QLabel* iconLabel() const { return icon_; }
    QLabel* textLabel() const { return text_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLabel* icon_ = nullptr;
    QLabel* text_ = nullptr;
};

inline constexpr int kButtonRowRoom = 40;

// The caption of a notice of this kind in the current DialogLanguage.
QString NoticeCaption(int kind);

// The text as the box shows it: each CR (or CR LF) starts a new line.
QString NoticeLines(const QString& text);

// The height of a standard message box for this text and kind: the notice's icon and text
// above a row with an OK button.
int StandardMessageBoxHeight(const QString& text, int kind);

}  // namespace dialogs
