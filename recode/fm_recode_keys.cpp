// The keys: the classic ones (Esc, F1, F4, F5, F6) and those the window has beyond them.

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QWheelEvent>

#include "find_bar.h"
#include "fm_recode.h"
#include "help_view.h"
#include "hex_view_model.h"
#include "row_view.h"
#include "text_view_model.h"

void TfmRecode::KeyDown(QObject* sender, int key) {
    state_.enabled.options = state_.FileLoaded;
    syncMenu();
    switch (key) {
        case Qt::Key_Escape:
            if (state_.CurrentView == engine::kHelpView) {
                ShowView(engine::kTextView);
                // The view menu's check and F4 go on from the view now in front.
                state_.options.viewMode = engine::ViewMode::Text;
                syncMenu();
            } else
                mnuFinishClick(sender);
            break;
        case Qt::Key_F1:
            state_.enabled.options = false;
            syncMenu();
            ShowView(engine::kHelpView);
            helpPort_->scrollToLine(0);
            break;
        case Qt::Key_F4: {
            bool text = state_.options.viewMode != engine::ViewMode::Text;
            state_.options.viewMode = text ? engine::ViewMode::Text : engine::ViewMode::Hex;
            syncMenu();
            if (hexModel_->count() > 0) {
                ShowView(text ? engine::kTextView : engine::kHexView);
                if (!text) hexAtCurrentLine();
                clearGoToComplaint();
            }
            break;
        }
        case Qt::Key_F6:
            readNextDetected();
            break;
        case Qt::Key_F5: {
            state_.ColorIndex = state_.ColorIndex >= 8 ? 0 : state_.ColorIndex + 1;
            engine::Rgb color = engine::ViewColors[static_cast<std::size_t>(state_.ColorIndex)];
            switch (state_.CurrentView) {
                case engine::kHelpView:
                    helpPort_->setColor(color);
                    keepSetting("colors/help", state_.ColorIndex);
                    break;
                case engine::kTextView:
                    textModel_->setColor(color);
                    keepSetting("colors/text", state_.ColorIndex);
                    break;
                case engine::kHexView:
                    hexModel_->setColor(color);
                    keepSetting("colors/hex", state_.ColorIndex);
                    break;
                default:
                    break;
            }
            break;
        }
        default:
            break;
    }
}

bool TfmRecode::eventFilter(QObject* watched, QEvent* event) {
    if (working_) return heldBack(watched, event);
    if (event->type() == QEvent::Wheel &&
        (watched == ListBox1->viewport() || watched == ListBox2->viewport())) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier)) return false;
        if (const int dy = wheel->angleDelta().y(); dy != 0) zoomBy(dy > 0 ? 1 : -1);
        return true;
    }
    if (event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
    // The views share the window's key handler; the key then goes on to the view as usual.
    if (watched == ListBox1 || watched == ListBox2 || watched == Memo1) {
        if (newKey(static_cast<QKeyEvent*>(event))) return true;
        KeyDown(watched, static_cast<QKeyEvent*>(event)->key());
        return false;
    }
    // A key the view left unused climbs to its parents. It has had its KeyDown: it ends here, or
    // the window's own handler would run it a second time, after that first run may have moved
    // the focus (a modal notice) and changed the state (the reminder clears TextChanged).
    if (watched == viewArea_) {
        event->accept();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Only keys sent to the window itself arrive here: those of the views end at their parent.
void TfmRecode::keyPressEvent(QKeyEvent* event) {
    if (newKey(event)) return;
    KeyDown(this, event->key());
    QMainWindow::keyPressEvent(event);
}

// The keys the window has beyond its classic ones. Esc closes the find bar while it is open;
// with the bar closed it keeps its old meaning.
bool TfmRecode::newKey(QKeyEvent* key) {
    const bool ctrl = (key->modifiers() & Qt::ControlModifier) != 0;
    const bool shift = (key->modifiers() & Qt::ShiftModifier) != 0;
    // The help view keeps its own undo, copy and zoom keys: it is a text editor.
    const bool lists = state_.CurrentView != engine::kHelpView;
    if (ctrl && lists) {
        switch (key->key()) {
            case Qt::Key_Z:
                shift ? mnuRedoClick() : mnuUndoClick();
                return true;
            case Qt::Key_Y:
                mnuRedoClick();
                return true;
            case Qt::Key_Plus:
            case Qt::Key_Equal:
                zoomBy(1);
                return true;
            case Qt::Key_Minus:
                zoomBy(-1);
                return true;
            case Qt::Key_0:
                zoomReset();
                return true;
            default:
                break;
        }
    }
    switch (key->key()) {
        case Qt::Key_F:
            if (!ctrl) return false;
            openFind();
            return true;
        case Qt::Key_G:
            if (!ctrl) return false;
            goTo();
            return true;
        case Qt::Key_F3:
            findNext((key->modifiers() & Qt::ShiftModifier) != 0);
            return true;
        case Qt::Key_Escape:
            if (!findBar->isVisible()) return false;
            closeFind();
            return true;
        default:
            return false;
    }
}
