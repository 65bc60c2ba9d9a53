#include "notice_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "dialog_kit.h"
#include "screen_placement.h"

namespace dialogs {

unsigned char DialogLanguage = 1;

namespace {

bool HasIcon(int kind) {
    return kind >= kWarning && kind <= kConfirmation;
}

QStyle::StandardPixmap IconOf(int kind) {
    switch (kind) {
        case kWarning:
            return QStyle::SP_MessageBoxWarning;
        case kError:
            return QStyle::SP_MessageBoxCritical;
        case kInformation:
            return QStyle::SP_MessageBoxInformation;
        default:
            return QStyle::SP_MessageBoxQuestion;
    }
}

int ScreenWidth(const QWidget* box) {
    const QScreen* screen = box->screen() ? box->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 800;
}

struct MessageParts {
    QLabel* icon = nullptr;
    QLabel* text = nullptr;
    QGridLayout* grid = nullptr;
};

// Lays out the icon and the text as a message box does. The text label is given the size of
// the text wrapped at half the screen width: a word-wrapping QLabel left to itself picks a much
// narrower width for short texts.
MessageParts BuildMessageParts(QDialog* box, const QString& text, int kind) {
    MessageParts parts;
    parts.grid = new QGridLayout(box);
    if (HasIcon(kind)) {
        parts.icon = new QLabel(box);
        parts.icon->setObjectName("iconLabel");
        const int size = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
        parts.icon->setPixmap(box->style()->standardIcon(IconOf(kind), nullptr, box).pixmap(size));
        parts.grid->addWidget(parts.icon, 0, 0, Qt::AlignTop);
    }
    parts.text = new QLabel(box);
    parts.text->setObjectName("textLabel");
    parts.text->setTextFormat(Qt::PlainText);
    parts.text->setWordWrap(true);
    const QString lines = NoticeLines(text);
    parts.text->setText(lines);
    const QRect bounds = parts.text->fontMetrics().boundingRect(
        QRect(0, 0, ScreenWidth(box) / 2, 1 << 20), Qt::AlignLeft | Qt::TextWordWrap, lines);
    parts.text->setFixedSize(bounds.size());
    parts.grid->addWidget(parts.text, 0, 1, Qt::AlignLeft | Qt::AlignTop);
    return parts;
}

}  // namespace

QString NoticeCaption(int kind) {
    if (!HasIcon(kind)) return QGuiApplication::applicationDisplayName();
    if (DialogLanguage == 0) {
        static const char* const kRussian[] = {
            "Предупреждение :", "Ошибка :", "К Вашему сведению :", "Послушайте, уважаемый :"};
        return QString::fromUtf8(kRussian[kind]);
    }
    static const char* const kEnglish[] = {"Warning", "Error", "Information", "Confirm"};
    return QString::fromLatin1(kEnglish[kind]);
}

QString NoticeLines(const QString& text) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

int StandardMessageBoxHeight(const QString& text, int kind) {
    QDialog box;
    MessageParts parts = BuildMessageParts(&box, text, kind);
    parts.grid->addWidget(new QDialogButtonBox(QDialogButtonBox::Ok, &box), 1, 0, 1, 2);
    return box.sizeHint().height();
}

TNoticeDialog::TNoticeDialog(const QString& text, int kind, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint) {
    MessageParts parts = BuildMessageParts(this, text, kind);
    icon_ = parts.icon;
    text_ = parts.text;
    setWindowTitle(NoticeCaption(kind));

    QPalette aqua = palette();
    aqua.setColor(QPalette::Window, QColor(0, 255, 255));
    setPalette(aqua);
    setAutoFillBackground(true);

    // A box without buttons: a click on the icon or the text closes it like one on the box.
    for (QLabel* part : {icon_, text_}) {
        if (part) part->installEventFilter(this);
    }

    // The height: a standard box for the same text and kind is laid out with its button row (an OK
    // button) and measured by its sizeHint; the room kept for buttons is then taken away. The
    // text is top-aligned, so what is lost is bottom margin, but never so much that the icon is
    // cut: for a line or two of text the icon is the tallest part.
    parts.grid->setSizeConstraint(QLayout::SetNoConstraint);
    int height = StandardMessageBoxHeight(text, kind) - kButtonRowRoom;
    if (icon_) {
        const QMargins margins = parts.grid->contentsMargins();
        height = std::max(height, margins.top() + icon_->sizeHint().height() + margins.bottom());
    }
    setFixedSize(sizeHint().width(), height);
    CentreOnScreen(this, parent);
}

void TNoticeDialog::keyPressEvent(QKeyEvent* event) {
    event->accept();
    done(QDialog::Accepted);
}

void TNoticeDialog::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    done(QDialog::Accepted);
}

bool TNoticeDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        done(QDialog::Accepted);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowNotice(const QString& text, int kind, QWidget* parent) {
    TNoticeDialog box(text, kind, parent);
    box.exec();
}

}  // namespace dialogs
