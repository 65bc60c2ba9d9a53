#include "screen_placement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace dialogs {

namespace {
QScreen* ScreenOf(const QWidget* owner) {
    if (!owner) owner = QApplication::activeWindow();
    if (owner && owner->screen()) return owner->screen();
    return QGuiApplication::primaryScreen();
}
}  // namespace

void CentreOnScreen(QWidget* box, const QWidget* owner) {
    QScreen* screen = ScreenOf(owner);
    if (!screen) return;
    const QRect area = screen->geometry();
    // The frame is centred; its size is known once the window exists (less what a window manager
    // adds later). A moved box keeps its place: Qt no longer centres it over its parent.
    box->winId();
    const QSize outer = box->frameGeometry().size();
    box->move(area.x() + area.width() / 2 - outer.width() / 2,
              area.y() + area.height() / 2 - outer.height() / 2);
}

double ScreenResolution(const QWidget* widget) {
    const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() * screen->devicePixelRatio() : 96.0;
}

}  // namespace dialogs
