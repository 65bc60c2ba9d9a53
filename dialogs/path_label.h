#pragma once
// The path line of the file selection dialog.

#include <QLabel>

class QFontMetrics;

namespace dialogs {

// path shortened to fit maxWidth pixels: directories after the root are replaced by "..."
// from the left, so the root and the last name stay readable ("/.../docs/letter.txt"). A name
// that does not fit even so is shortened in its middle.
QString MinimizeName(const QString& path, const QFontMetrics& metrics, int maxWidth);

// A one-line label that draws its text as a path shortened to its width (MinimizeName), from its
// top, without word wrap and with "&" drawn as itself. text() stays the whole path.
class TPathLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool transparent READ transparent WRITE setTransparent)
  public:
    explicit TPathLabel(QWidget* parent = nullptr);

    // Alignment is QLabel's; only its horizontal part counts (left by default).
    bool transparent() const { return transparent_; }
    void setTransparent(bool transparent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool transparent_ = false;
};

}  // namespace dialogs
