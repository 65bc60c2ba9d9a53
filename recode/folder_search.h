#pragma once
// "Найти в файлах папки...": a phrase looked for in every file of a folder and the folders in
// it, each read in the code the detector finds for it (engine/find/search_files.h). The lines
// found fill the text view, "FILE:LINE: text" under a line that names the file's code; Enter or
// a double click on one reads that file in its code and goes to the line. The search runs off
// the window's thread with the gauge, and Esc stops it.

#include <QObject>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "code_id.h"
#include "find_text.h"

class QAction;
class QMenu;
class TfmRecode;

namespace recode {

class FolderSearch : public QObject {
    Q_OBJECT
  public:
    // Adds its item to `menu` (the window's "Предварительно...").
    FolderSearch(TfmRecode& window, QMenu* menu);

    QAction* item() const { return item_; }

    // The search itself, as the item runs it once the folder and the phrase are chosen.
    // Returns the lines found; -1 when Esc stopped it.
    std::int64_t search(const QString& folder, const engine::FindSettings& find);

    // Reads the file of the text view's row `row` in its code at its line; false when the row
    // is no result (or the view no longer shows them).
    bool openResult(std::int64_t row);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ask();
    bool showing() const;

    struct Row {
        std::string path;  // empty: no file (the summary)
        std::int64_t line = 1;
        engine::Code code = engine::Code::Windows;
    };

    TfmRecode& window_;
    QAction* item_ = nullptr;
    std::vector<Row> rows_;  // one per line of the text view while it shows the results
    std::string caption_;    // the window's caption then
    QString folder_;         // the last folder searched, offered again
    engine::FindSettings last_;
};

}  // namespace recode
