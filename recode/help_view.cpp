#include "help_view.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "cp1251.h"
#include "text_codec.h"

namespace recode {

HelpViewPort::HelpViewPort(QPlainTextEdit* memo) : memo_(memo) {}

void HelpViewPort::setColor(engine::Rgb color) {
    QPalette pal = memo_->palette();
    pal.setColor(QPalette::Base, QColor(color.red, color.green, color.blue));
    memo_->setPalette(pal);
}

void HelpViewPort::setVisible(bool visible) {
    memo_->setVisible(visible);
}

std::int64_t HelpViewPort::count() const {
    return memo_->document()->blockCount();
}

std::string HelpViewPort::line(std::int64_t i) const {
    return ToCp1251(memo_->document()->findBlockByNumber(static_cast<int>(i)).text());
}

namespace {
// A report's line: a byte labelled by a control shows as its picture, so the columns line up.
QString ReportLine(std::string_view line) {
    return QString::fromStdString(engine::MessageToUtf8(line, engine::Controls::Picture));
}
}  // namespace

void HelpViewPort::append(std::string_view text) {
    memo_->appendPlainText(ReportLine(text));
}

void HelpViewPort::remove(std::int64_t i) {
    QTextDocument* doc = memo_->document();
    QTextBlock block = doc->findBlockByNumber(static_cast<int>(i));
    if (!block.isValid()) return;
    QTextCursor cursor(doc);
    if (block.next().isValid()) {
        // The line and the line end after it.
        cursor.setPosition(block.position());
        cursor.setPosition(block.next().position(), QTextCursor::KeepAnchor);
    } else if (block.previous().isValid()) {
        // The last line and the line end before it.
        cursor.setPosition(block.previous().position() + block.previous().length() - 1);
        cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    } else {
        cursor.select(QTextCursor::BlockUnderCursor);
    }
    cursor.removeSelectedText();
}

void HelpViewPort::replaceAfter(std::int64_t n, const std::vector<std::string>& lines) {
    QTextDocument* doc = memo_->document();
    const QTextBlock block = doc->findBlockByNumber(static_cast<int>(n));
    if (!block.isValid()) {
        HelpView::replaceAfter(n, lines);
        return;
    }
    QString text;
    for (const std::string& l : lines) text += QLatin1Char('\n') + ReportLine(l);
    // One edit: the document lays the lines out once.
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.setPosition(block.position() + block.length() - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    cursor.endEditBlock();
}

void HelpViewPort::scrollToLine(std::int64_t n) {
    // With word wrap the scroll bar counts screen lines, so line n starts at its block's first
    // screen line, not at n.
    QTextBlock block = memo_->document()->findBlockByNumber(static_cast<int>(n));
    if (!block.isValid()) return;
    memo_->verticalScrollBar()->setValue(block.firstLineNumber());
}

}  // namespace recode
