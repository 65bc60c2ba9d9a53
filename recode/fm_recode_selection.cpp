// Copy and select-all in the view in front, and the views' context menu.

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>

#include "fm_recode.h"
#include "row_view.h"
#include "text_codec.h"
#include "window_texts.h"

// Sends copy and select-all to the view that state_.CurrentView names, and builds a context menu
// whose items call these same methods and the main menu's cut. The menu is laid out for the view
// passed in, while its handlers go by the view in front at the click.
void TfmRecode::copySelection() {
    if (state_.CurrentView == engine::kTextView) ListBox1->copySelection();
    if (state_.CurrentView == engine::kHexView) ListBox2->copySelection();
    if (state_.CurrentView == engine::kHelpView) Memo1->copy();
}

void TfmRecode::selectAll() {
    if (state_.CurrentView == engine::kTextView) ListBox1->selectAll();
    if (state_.CurrentView == engine::kHexView) ListBox2->selectAll();
    if (state_.CurrentView == engine::kHelpView) Memo1->selectAll();
    updateStatus();
}

QMenu* TfmRecode::contextMenu(int view) {
    namespace t = recode::window_texts;
    // Made anew at each call and owned by the window: unless deleted sooner, it lives as long as
    // the window does.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("contextMenu"));
    auto item = [&](const char* name, std::string_view caption, auto handler) {
        QAction* a = menu->addAction(recode::FromCp1251(caption));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    recode::RowView* list = view == engine::kHexView ? ListBox2 : ListBox1;
    item("ctxCopy", t::kCopyItem, [this] { copySelection(); })
        ->setEnabled(list->selectedCount() > 0 || list->currentRow() >= 0);
    item("ctxSelectAll", t::kSelectAllItem, [this] { selectAll(); });
    item("ctxFind", t::kFindItem, [this] { openFind(); });
    item("ctxGoTo", view == engine::kHexView ? t::kGoToOffsetItem : t::kGoToLineItem,
         [this] { goTo(); });
    if (view == engine::kTextView) {
        menu->addSeparator();
        // Made without a caption, then given the main menu item's current text, so the two read
        // alike.
        QAction* cut = item("ctxCut", {}, [this] { mnuCutSelectedClick(); });
        cut->setText(mnuCutSelected->text());
        cut->setEnabled(state_.FileLoaded && ListBox1->selectedCount() > 0);
    }
    return menu;
}
