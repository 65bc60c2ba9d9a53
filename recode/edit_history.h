#pragma once
// Undo and redo of the edits on the text view's lines. A step keeps only what its edit changed:
// the lines a cut took out, or the lines a replacing edit changed (tabs to blanks, Latin letters
// back) in the version not on view, with the selection, the current line and the changed mark on
// either side. The blanking of columns 73-80, which reads the file again, keeps only that it
// was switched.

#include <cstdint>
#include <string>
#include <vector>

#include "line_text.h"
#include "row_view.h"

namespace recode {

class TextViewModel;

struct EditStep {
    enum class Kind { Cut, Replace, Switch };
    struct Line {
        std::int64_t index = 0;
        std::string bytes;
        engine::LineForm form = engine::LineForm::Windows;
    };
    Kind kind = Kind::Replace;
    // Cut: the lines taken out, by their index before the cut, ascending. Replace: the lines
    // the edit changed, in the version that is not on view.
    std::vector<Line> lines;
    std::vector<RowView::Range> selectionBefore, selectionAfter;
    std::int64_t currentBefore = -1, currentAfter = -1;
    bool changedBefore = false, changedAfter = false;
    bool switchedOn = false;  // Switch: the blanking is on after the edit
};

class EditHistory {
  public:
    // A new edit: what was undone can no longer be done again. The oldest steps go beyond
    // kSteps.
    void push(EditStep step);
    void clear();
    // The text on view was written: the mark of unwritten changes is off here, and on at every
    // other step, before or after.
    void markWritten();
    bool canUndo() const { return !done_.empty(); }
    bool canRedo() const { return !undone_.empty(); }
    // The step to take back (or do again), moved to the other list; nullptr when there is none.
    EditStep* undo();
    EditStep* redo();
    static constexpr std::size_t kSteps = 100;

  private:
    std::vector<EditStep> done_, undone_;
};

// The lines of a step as the edit finds them: those marked selected, those holding a tab.
std::vector<EditStep::Line> MarkedLines(const TextViewModel& text);
std::vector<EditStep::Line> LinesWithTabs(const TextViewModel& text);
// Of the lines kept before a replacing edit, drops those the edit left as they were.
void KeepChanged(std::vector<EditStep::Line>& before, const TextViewModel& text);

// The lines as before the step, or as after it. A Switch step changes no line here: the window
// reads the file again.
void TakeBack(EditStep& step, TextViewModel& text);
void DoAgain(EditStep& step, TextViewModel& text);

}  // namespace recode
