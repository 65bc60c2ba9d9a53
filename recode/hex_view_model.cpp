/*
 * Serves dumped bytes to a list one row at a time and finds where a text line begins among them.
 * Painting calls data(), which has rows_ format the row and then makes control characters visible.
 * Hiding the list opens a model reset and showing it closes that reset; in between, rowCount()
 * answers with a count taken at hiding, so the bytes can change without Qt being told of each
 * change.
 */
#include "hex_view_model.h"

#include <QPalette>
#include <algorithm>
#include <cstring>
#include <limits>

#include "row_view.h"
#include "text_codec.h"
#include "view_stack.h"

namespace recode {

HexViewModel::HexViewModel(RowView* view, QObject* parent)
    : QAbstractListModel(parent), view_(view) {}

int HexViewModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    std::int64_t n = frozen_ ? frozenCount_ : rows_.rowCount();
    return static_cast<int>(std::min<std::int64_t>(n, std::numeric_limits<int>::max()));
}

QVariant HexViewModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_.rowCount()) return {};
    // The buffer keeps its capacity from call to call, so painting many rows does not allocate a
    // new string for each.
    thread_local std::string row;
    row.clear();
    rows_.appendRow(index.row(), row);
    if (!cutTold_ && rows_.sourceShrank()) {
        // Set before the signal is arranged, so the other rows of the same paint do not repeat it;
        // clear() arms it again.
        cutTold_ = true;
        EmitAfterPaint(this, &HexViewModel::sourceCut);
    }
    return displayText(row, rows_.rowsAreUtf8());
}

QString HexViewModel::displayText(const std::string& row, bool utf8) {
    // Only the character column can hold controls (C0, C1, bidi; the offset and hex columns never
    // do): a dot each, the hex column beside them saying which.
    QString text = utf8 ? QString::fromUtf8(row.data(), static_cast<qsizetype>(row.size()))
                        : FromCp1251(row);
    for (QChar& c : text)
        if (c.unicode() < 0x20 || IsPicturedControl(c)) c = QChar(0x00B7);
    return text;
}

void HexViewModel::setColor(engine::Rgb color) {
    QPalette pal = view_->palette();
    pal.setColor(QPalette::Base, QColor(color.red, color.green, color.blue));
    view_->setPalette(pal);
}

void HexViewModel::setVisible(bool visible) {
    if (visible && frozen_) {
        // Cleared first, because views ask rowCount() from within endResetModel() and must get the
        // live count.
        frozen_ = false;
        endResetModel();
    } else if (!visible && !frozen_) {
        beginResetModel();
        frozen_ = true;
        frozenCount_ = rows_.rowCount();
    }
    ShowIfInFront(view_, visible);
}

// As the text view's: a read's new rows are looked at from their start.
void HexViewModel::clear() {
    view_->scrollToStart();
    cutTold_ = false;
    if (frozen_) {
        // A reset is already open here, and a second beginResetModel() would upset the pairing
        // with the one endResetModel() in setVisible().
        rows_.clearAddedRows();
        frozenCount_ = 0;
        return;
    }
    beginResetModel();
    rows_.clearAddedRows();
    endResetModel();
}

std::size_t HexViewModel::lineStart(std::int64_t line, std::size_t pieceBytes,
                                    bool utf16) const {
    const std::size_t size = rows_.byteCount();
    if (size == 0) return 0;
    // UTF-16: the byte-order mark tells on which side of a unit its low byte lies.
    const bool bigEndian = utf16 && rows_.firstPosition() == 0 && size >= 2 &&
                           rows_.byteAt(0) == 0xFE && rows_.byteAt(1) == 0xFF;
    const auto isLineEnd = [&](std::size_t at) {
        if (!utf16) return true;
        // Parity counts from the start of the source, since the dump may begin at an odd position.
        // Big-endian is accepted only with firstPosition() 0, so `at` is odd there and at - 1
        // exists.
        const std::size_t fromStart = static_cast<std::size_t>(rows_.firstPosition()) + at;
        if ((fromStart % 2 == 1) != bigEndian) return false;
        const std::size_t other = bigEndian ? at - 1 : at + 1;
        return other < size && rows_.byteAt(other) == 0;
    };
    std::size_t start = 0;
    std::size_t at = 0;
    while (line > 0 && at < size) {
        std::size_t run = 0;
        const std::uint8_t* bytes = rows_.bytesAt(at, run);
        const void* hit = std::memchr(bytes, 0x0A, run);
        const std::size_t end = hit ? at + static_cast<std::size_t>(
                                               static_cast<const std::uint8_t*>(hit) - bytes)
                                    : at + run;
        if (!hit) {
            at = end;
            continue;
        }
        at = end + 1;
        if (!isLineEnd(end)) continue;
        // The pieces a cut made of this line, each a line of the text view.
        if (pieceBytes > 0) {
            std::size_t length = end - start;
            // A CR before the LF is no part of the length: with pieceBytes 4, "abcd" and CR LF
            // stay one piece. An empty line still counts as one.
            if (length > 0 && rows_.byteAt(end - 1) == 0x0D) --length;
            const std::int64_t pieces =
                static_cast<std::int64_t>(std::max<std::size_t>(1, (length + pieceBytes - 1) / pieceBytes));
            if (line < pieces) return start + static_cast<std::size_t>(line) * pieceBytes;
            line -= pieces - 1;
        }
        // In little-endian UTF-16 the zero high byte follows the 0x0A: an LF at byte 10 puts the
        // next line at 12.
        start = utf16 && !bigEndian ? at + 1 : at;
        --line;
    }
    return std::min(start, size - 1);
}

}  // namespace recode
