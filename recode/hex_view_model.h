#pragma once
// ListBox2 as the engine sees it (engine::HexView) and as Qt shows it: the engine's HexRows keep
// every dumped byte, and a row is formatted only when the list paints it.

#include <QAbstractListModel>

#include "hex_rows.h"
#include "ports.h"

namespace recode {

class RowView;

class HexViewModel : public QAbstractListModel, public engine::HexView {
    Q_OBJECT
  public:
    explicit HexViewModel(RowView* view, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void setColor(engine::Rgb color) override;
    void setVisible(bool visible) override;
    const std::string& hint() const override { return hint_; }
    void setHint(std::string hint) override { hint_ = std::move(hint); }
    engine::HexRows& rows() override { return rows_; }
    const engine::HexRows& rows() const override { return rows_; }
    std::int64_t count() const override { return rows_.rowCount(); }
    void clear() override;

    // What the list shows for a row: control characters become a visible dot.
    static QString displayText(const std::string& row, bool utf8 = false);

    bool frozen() const { return frozen_; }

    // Where text line `line` begins among the dumped bytes (an index into the rows' bytes), by
    // their line ends: each LF (in UTF-16, each unit 000A) ends a line, and where a read cuts
    // long lines, every `pieceBytes` bytes of one more. Past the last line: the last byte.
    std::size_t lineStart(std::int64_t line, std::size_t pieceBytes, bool utf16) const;

  signals:
    // A row was painted from a file that another program cut after it was read (once a read).
    void sourceCut();

  private:
    RowView* view_;
    engine::HexRows rows_;
    std::string hint_;
    // The engine adds rows straight into HexRows while the list is hidden; Qt sees a model in
    // reset until the list is shown again.
    bool frozen_ = false;
    std::int64_t frozenCount_ = 0;
    mutable bool cutTold_ = false;
};

}  // namespace recode
