/*
 * Puts the questions about losing work into modal message boxes and turns the clicked button into
 * an answer. OverwriteCheck stands between a session and its dialogs: it passes a chosen output
 * name through a callback and returns an empty name when the callback refuses.
 */
#include "questions.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include "text_codec.h"
#include "window_texts.h"

namespace recode {

namespace t = window_texts;

UnwrittenAnswer QuestionBoxes::askAboutUnwritten() {
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                    FromCp1251(t::kUnwrittenQuestion), QMessageBox::NoButton, parent_);
    QPushButton* write = box.addButton(FromCp1251(t::kWriteButton), QMessageBox::AcceptRole);
    QPushButton* dontWrite =
        box.addButton(FromCp1251(t::kDontWriteButton), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(FromCp1251(t::kCancelButton), QMessageBox::RejectRole);
    box.setDefaultButton(write);
    box.setEscapeButton(cancel);
    box.exec();
    // Buttons are compared by pointer after exec() returns. Escape counts as the cancel button,
    // and whatever is neither of the two writing answers ends as Cancel, so an unclear end loses
    // nothing.
    if (box.clickedButton() == write) return UnwrittenAnswer::Write;
    if (box.clickedButton() == dontWrite) return UnwrittenAnswer::DontWrite;
    return UnwrittenAnswer::Cancel;
}

bool QuestionBoxes::askToWriteOver(const QString& name) {
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                    FromCp1251(t::kWriteOverQuestion).arg(name), QMessageBox::NoButton, parent_);
    QPushButton* over = box.addButton(FromCp1251(t::kWriteOverButton), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(FromCp1251(t::kCancelButton), QMessageBox::RejectRole);
    // A slip of Enter keeps the file.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Only a click on the overwrite button itself gives true; Escape and closing the box do not.
    return box.clickedButton() == over;
}

std::string OverwriteCheck::SelectOutputFile(std::string_view caption, std::string_view startName,
                                             std::string_view filter) {
    std::string name = dialogs_.SelectOutputFile(caption, startName, filter);
    // An empty name is a choice already cancelled, so no question follows. A refusal also returns
    // an empty name, and the caller needs no separate case for it.
    if (!name.empty() && !mayWriteOver_(name)) return {};
    return name;
}

}  // namespace recode
