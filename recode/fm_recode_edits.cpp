// The edits of the text view's lines (cut, tabs to blanks, Latin letters back, the blanking of
// columns 73-80) and their undo and redo.

#include <QAction>

#include "fm_recode.h"
#include "line_operations.h"
#include "row_view.h"
#include "text_view_model.h"

// Makes each edit of the text lines a step that can be undone. A handler calls stepBefore before
// it touches anything, so the step holds the selection, current row and changed flag as they were;
// it then does its work and passes the step to keepStep, which adds the state after and pushes it
// on history_. Undo and redo put the lines back or change them again through the text model,
// except for the blanking switch, where the file is read again.
recode::EditStep TfmRecode::stepBefore(recode::EditStep::Kind kind) const {
    recode::EditStep step;
    step.kind = kind;
    step.selectionBefore = ListBox1->selectedRanges();
    step.currentBefore = ListBox1->currentRow();
    step.changedBefore = state_.TextChanged;
    step.switchedOn = state_.options.clearColumns;
    return step;
}

// An edit that changed nothing leaves nothing to undo.
void TfmRecode::keepStep(recode::EditStep step) {
    if (step.kind != recode::EditStep::Kind::Switch && step.lines.empty()) return;
    step.selectionAfter = ListBox1->selectedRanges();
    step.currentAfter = ListBox1->currentRow();
    step.changedAfter = state_.TextChanged;
    history_.push(std::move(step));
    syncMenu();
}

void TfmRecode::mnuCutSelectedClick() {
    recode::EditStep step = stepBefore(recode::EditStep::Kind::Cut);
    guarded([&] {
        // Taken before the engine's cut runs, since the step needs the lines as they stood.
        step.lines = recode::MarkedLines(*textModel_);
        engine::mnuCutSelectedClick(*session_);
    });
    keepStep(std::move(step));
}

void TfmRecode::mnuTabsClick() {
    recode::EditStep step = stepBefore(recode::EditStep::Kind::Replace);
    guarded([&] {
        step.lines = recode::LinesWithTabs(*textModel_);
        engine::mnuTabsClick(*session_);
        // Runs after the edit, so that the lines taken before it can be held against the model as
        // it now is. If none remain in the step, keepStep drops it.
        recode::KeepChanged(step.lines, *textModel_);
    });
    keepStep(std::move(step));
}

void TfmRecode::mnuBackToLatinClick() {
    recode::EditStep step = stepBefore(recode::EditStep::Kind::Replace);
    guarded([&] {
        step.lines = recode::MarkedLines(*textModel_);
        engine::mnuBackToLatinClick(*session_);
        recode::KeepChanged(step.lines, *textModel_);
    });
    keepStep(std::move(step));
}

// The blanking is a switch of the read: the file is read again with it, and its undo reads the
// file again without it.
void TfmRecode::mnuClearColClick() {
    if (!mayLoseChanges()) return;
    const ChangesLetGo letGo(*this);
    recode::EditStep step = stepBefore(recode::EditStep::Kind::Switch);
    state_.options.clearColumns = !state_.options.clearColumns;
    // stepBefore stored the old setting, but the step must hold the new one: undo reads with its
    // opposite, redo with the value itself. Switching from off to on stores true, so undo reads
    // with false and redo with true.
    step.switchedOn = state_.options.clearColumns;
    syncMenu();
    mnuReadClick(nullptr);
    // A read that failed or was stopped gets no step.
    if (lastReadDone_ && state_.FileLoaded) keepStep(std::move(step));
}

// mnuUndoClick and mnuRedoClick go on using their pointer into history_ after this read, so the
// history has to outlive it; keepHistory_ is up for just that long.
void TfmRecode::rereadSwitched(bool on) {
    state_.options.clearColumns = on;
    syncMenu();
    keepHistory_ = true;
    mnuReadClick(nullptr);
    keepHistory_ = false;
}

void TfmRecode::mnuUndoClick() {
    if (working_ || commandDepth_ > 0) return;
    recode::EditStep* step = history_.undo();
    if (!step) return;
    if (step->kind == recode::EditStep::Kind::Switch) {
        rereadSwitched(!step->switchedOn);
    } else {
        ShowView(engine::kTextView);
        recode::TakeBack(*step, *textModel_);
        state_.TextChanged = step->changedBefore;
    }
    // Row and selection come last, because their numbers refer to the lines as the undo has just
    // restored them. A negative row means there was no current one.
    if (step->currentBefore >= 0) ListBox1->setCurrentRow(step->currentBefore, false);
    ListBox1->setSelectedRanges(step->selectionBefore);
    syncMenu();
}

void TfmRecode::mnuRedoClick() {
    if (working_ || commandDepth_ > 0) return;
    recode::EditStep* step = history_.redo();
    if (!step) return;
    if (step->kind == recode::EditStep::Kind::Switch) {
        rereadSwitched(step->switchedOn);
    } else {
        ShowView(engine::kTextView);
        recode::DoAgain(*step, *textModel_);
        state_.TextChanged = step->changedAfter;
    }
    if (step->currentAfter >= 0) ListBox1->setCurrentRow(step->currentAfter, false);
    ListBox1->setSelectedRanges(step->selectionAfter);
    syncMenu();
}
