// The status line at the window's foot and the views' zoom.

#include <QAction>

#include "codes.h"
#include "fm_recode.h"
#include "hex_view_model.h"
#include "row_view.h"
#include "status_line.h"
#include "text_codec.h"
#include "text_view_model.h"
#include "window_fonts.h"
#include "window_texts.h"

// Fills the status line from the window's state and keeps one zoom offset for both row views.
// syncMenu() and selectAll() end in updateStatus(), which rebuilds the fields from scratch and
// returns early while there is no line to fill. A zoom goes from zoomReset() or a key through
// zoomBy() to applyFonts(), and only a changed offset is applied and stored.
void TfmRecode::updateStatus() {
    if (!statusLine) return;
    // The classic window has none: it keeps its old face.
    const bool shown = state_.options.rules == engine::Rules::True;
    // isHidden() tells what was asked of the widget, not whether it is on screen, so the test also
    // holds before the window is shown.
    if (statusLine->isHidden() == shown) statusLine->setVisible(shown);
    if (!shown) return;
    namespace t = recode::window_texts;
    recode::StatusFields f;
    if (state_.CurrentView == engine::kHexView) {
        // A row holds 16 bytes: with a first position of 0, row 5 gives 80, shown as 000050. With
        // no current row the field stays empty.
        const std::int64_t row = ListBox2->currentRow();
        if (row >= 0)
            f.where = recode::FromCp1251(t::kOffset)
                          .arg(QString::number(hexModel_->rows().firstPosition() + 16 * row, 16)
                                   .toUpper()
                                   .rightJustified(6, QLatin1Char('0')));
    } else if (state_.CurrentView == engine::kTextView) {
        const std::int64_t row = ListBox1->currentRow();
        if (row >= 0)
            f.where = recode::FromCp1251(t::kLineAndColumn)
                          .arg(row + 1)
                          .arg(ListBox1->currentColumn() + 1);
    }
    if (state_.FileLoaded || textModel_->count() > 0) {
        f.lines = recode::FromCp1251(t::kLinesInAll).arg(textModel_->count());
        const QString code = state_.LineRuns.empty()
                                 ? recode::FromCp1251(engine::CodeOf(state_.options.readCode).title)
                                 : recode::FromCp1251(t::kByLines);
        f.code = code + QStringLiteral(", ") + recode::FromCp1251(t::kTrueRules);
    }
    f.lineEnds = recode::FromCp1251(state_.options.lineEnds == engine::LineEnds::Dos ? t::kDosEnds
                                                                                      : t::kUnixEnds);
    f.unwritten = state_.TextChanged;
    statusLine->show(f);
}

void TfmRecode::applyFonts() {
    ListBox2->setFont(recode::Zoomed(recode::FixedPitchFont(), zoom_));
    ListBox1->setFont(recode::Zoomed(textFixedPitch_ ? recode::FixedPitchFont() : QFont(), zoom_));
}

void TfmRecode::zoomBy(int points) {
    // At either limit the clamp gives back the old offset, so neither the fonts nor the setting
    // are touched.
    const int zoom = std::clamp(zoom_ + points, -recode::kZoomLimit, recode::kZoomLimit);
    if (zoom == zoom_) return;
    zoom_ = zoom;
    applyFonts();
    keepSetting("view/zoom", zoom_);
}

void TfmRecode::zoomReset() {
    zoomBy(-zoom_);
}
