#pragma once
// The line at the window's foot (by the true rules): where the cursor is, how many lines, the
// code read and the rules, the line ends for writing, and whether the text has unwritten changes.

#include <QStatusBar>

class QLabel;

namespace recode {

struct StatusFields {
    QString where;     // the current line and column, or the hex view's offset
    QString lines;     // the lines in all
    QString code;      // the code read and the rules
    QString lineEnds;  // for writing
    bool unwritten = false;
};

class StatusLine : public QStatusBar {
    Q_OBJECT
  public:
    explicit StatusLine(QWidget* parent = nullptr);
    void show(const StatusFields& fields);
    // The fields as shown, in order (the mark empty when the text is as written).
    QStringList fields() const;

  private:
    QLabel *where_, *lines_, *code_, *lineEnds_, *unwritten_;
};

}  // namespace recode
