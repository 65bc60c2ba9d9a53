/*
 * Keeps the edits of the text view's lines as steps on two stacks and applies them to the model in
 * either direction. Undo and redo only move a step across and hand it out; the lines change when
 * that step is given to TakeBack or DoAgain. A replacing step holds just one version of its lines,
 * so these two must be called in turn, each swapping that version with the one shown.
 */
#include "edit_history.h"

#include "text_view_model.h"

namespace recode {

void EditHistory::push(EditStep step) {
    undone_.clear();
    done_.push_back(std::move(step));
    // Steps come in one at a time, so dropping one is enough: the 101st push removes the first.
    if (done_.size() > kSteps) done_.erase(done_.begin());
}

void EditHistory::clear() {
    done_.clear();
    undone_.clear();
}

void EditHistory::markWritten() {
    // With steps A and B done and C undone, all six flags are set here, then B's changedAfter and
    // C's changedBefore are cleared below.
    for (EditStep& step : done_) step.changedBefore = step.changedAfter = true;
    for (EditStep& step : undone_) step.changedBefore = step.changedAfter = true;
    // The last step done ends, and the next to do again starts, at the text written.
    if (!done_.empty()) done_.back().changedAfter = false;
    if (!undone_.empty()) undone_.back().changedBefore = false;
}

EditStep* EditHistory::undo() {
    if (done_.empty()) return nullptr;
    undone_.push_back(std::move(done_.back()));
    done_.pop_back();
    // The pointer leads into the vector and must not be used after the next push, undo, redo or
    // clear.
    return &undone_.back();
}

EditStep* EditHistory::redo() {
    if (undone_.empty()) return nullptr;
    done_.push_back(std::move(undone_.back()));
    undone_.pop_back();
    return &done_.back();
}

namespace {

EditStep::Line Kept(const TextViewModel& text, std::int64_t i) {
    const engine::LineText line = text.lineText(i);
    return {i, std::string(line.bytes()), line.form()};
}

// Each kept line and the one on view change places.
void SwapLines(EditStep& step, TextViewModel& text) {
    for (EditStep::Line& kept : step.lines) {
        // Copied before replaceLine overwrites the line, or the version on view would be lost.
        EditStep::Line shown = Kept(text, kept.index);
        text.replaceLine(kept.index, {kept.bytes, kept.form});
        kept = std::move(shown);
    }
}

}  // namespace

std::vector<EditStep::Line> MarkedLines(const TextViewModel& text) {
    std::vector<EditStep::Line> lines;
    if (text.lines().selectedCount() == 0) return lines;
    const std::int64_t n = text.count();
    for (std::int64_t i = 0; i < n; ++i)
        if (text.isSelected(i)) lines.push_back(Kept(text, i));
    return lines;
}

std::vector<EditStep::Line> LinesWithTabs(const TextViewModel& text) {
    std::vector<EditStep::Line> lines;
    const std::int64_t n = text.count();
    for (std::int64_t i = 0; i < n; ++i)
        if (text.lineText(i).bytes().find('\t') != std::string_view::npos)
            lines.push_back(Kept(text, i));
    return lines;
}

void KeepChanged(std::vector<EditStep::Line>& before, const TextViewModel& text) {
    // Call this after the edit and before line indexes shift: each kept line is compared with the
    // one now at its index. A line whose form alone changed stays in the step.
    std::erase_if(before, [&](const EditStep::Line& l) {
        const engine::LineText now = text.lineText(l.index);
        return now.bytes() == l.bytes && now.form() == l.form;
    });
}

void TakeBack(EditStep& step, TextViewModel& text) {
    switch (step.kind) {
        case EditStep::Kind::Cut: {
            std::vector<engine::LineStore::Inserted> back;
            back.reserve(step.lines.size());
            for (const EditStep::Line& l : step.lines) back.push_back({l.index, l.bytes, l.form});
            text.insertLines(back);
            break;
        }
        case EditStep::Kind::Replace:
            SwapLines(step, text);
            break;
        case EditStep::Kind::Switch:
            break;
    }
}

void DoAgain(EditStep& step, TextViewModel& text) {
    switch (step.kind) {
        case EditStep::Kind::Cut:
            // The lines are where the cut found them: marked, they go in one pass.
            text.clearMarks();
            for (const EditStep::Line& l : step.lines) text.markSelected(l.index);
            text.removeSelected();
            break;
        case EditStep::Kind::Replace:
            SwapLines(step, text);
            break;
        case EditStep::Kind::Switch:
            break;
    }
}

}  // namespace recode
