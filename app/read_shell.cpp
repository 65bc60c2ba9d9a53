// The read as the window runs it: ReadText with the hints, gauge, notices, views
// and statistics report around it.

#include <algorithm>

#include "codes.h"
#include "document_shells.h"
#include "hex_rows.h"
#include "line_codes_text.h"
#include "notices.h"
#include "statistics.h"

namespace engine {
namespace {

// Sets both views' hints. A size still unknown must come as 0, since the number is printed as
// given.
void SetHints(Session& s, const ReadSettings& settings, std::int64_t size) {
    const std::string sizeText =
        std::string("   (размер: "_w) + std::to_string(size) + std::string(" байт)"_w);
    if (settings.unpacking == Unpacking::Mail) {
        s.text.setHint(std::string("Файл "_w) + settings.path +
                       std::string("  письмо (MIME)  (размер: "_w) + std::to_string(size) +
                       std::string(" байт)"_w));
    } else {
        // Only two runs or more make a read by lines in the hint; a single run is named by its
        // code's menu caption, without the access key.
        const std::string codeCaption =
            settings.lineCodes.size() > 1
                ? std::string(LineCodesHint())
                : StripFirstAmpersand(s.window.readCodeCaption(settings.code));
        s.text.setHint(std::string("Файл "_w) + settings.path + "  " + codeCaption + sizeText);
    }
    s.hex.setHint(std::string("Файл "_w) + settings.path + std::string("  в 16-коде"_w) +
                  sizeText);
}

// The gauge and the views while the read runs.
class WindowProgress : public ReadProgress {
  public:
    // Keeps references to the session and the settings, so it must not outlive the ReadDocument
    // call that made it.
    WindowProgress(Session& s, const ReadSettings& settings) : s_(s), settings_(settings) {}

    // What replaces the look of the previous read is done here and not before ReadText, so a read
    // that ends without starting leaves the views, hints and caption as they were.
    void started(std::int64_t size, std::int64_t max) override {
        started_ = true;
        // A negative size stands for a stream of unknown length. The hints then say 0 until
        // ReadDocument sets them again after the read.
        sizeWasUnknown_ = size < 0;
        s_.window.setGaugeMax(max);
        s_.window.setGaugeProgress(0);
        s_.window.setGaugeVisible(true);
        ShowView(s_, kGauge);
        s_.window.setBusyCursor(true);
        SetHints(s_, settings_, std::max<std::int64_t>(size, 0));
        s_.text.setColor(kWhite);
        s_.text.setVisible(false);
        s_.hex.setColor(kAqua);
        s_.hex.setVisible(false);
        s_.state.TextChanged = false;
        s_.state.NumberLines = settings_.numerate;
        // Must follow SetHints: the caption is taken from the hint just made.
        s_.window.setCaption(s_.text.hint());
    }
    void reached(std::int64_t position) override { s_.window.setGaugeProgress(position); }
    void certainlyText() override { s_.state.CertainlyText = true; }

    bool wasStarted() const { return started_; }
    bool sizeWasUnknown() const { return sizeWasUnknown_; }

  private:
    Session& s_;
    const ReadSettings& settings_;
    bool started_ = false;
    bool sizeWasUnknown_ = false;
};

}  // namespace

ReadResult ReadDocument(Session& s, const ReadSettings& settings) {
    WindowProgress progress(s, settings);
    ReadSinks sinks{s.text, s.hex, progress, s.letters};
    // Cleared before the read, because certainlyText() may set it while the read runs.
    s.state.CertainlyText = false;
    RestoreOnError restore(s);
    ReadResult result = ReadText(s.block, settings, sinks);
    // Nothing on the screen was changed, so there is nothing to bring back; the caller tells the
    // reason from the status.
    if (!progress.wasStarted()) return result;

    ViewerState& st = s.state;
    // A read stopped early goes on like a complete one from here: the state is filled, the views
    // are shown and the report may be written.
    if (result.status == ReadStatus::NotText)
        s.dialogs.ShowNotice(kNotTextNotice, NoticeKind::Confirmation);
    st.HeaderNotice = HeaderNotice(result.headerTexts);
    st.MaxLineLength = result.maxLineLength;
    st.ByteCounts = result.byteCounts;
    // A stream's size is known only now.
    if (progress.sizeWasUnknown()) SetHints(s, settings, result.fileSize);
    s.text.setVisible(true);
    s.hex.setVisible(true);
    s.window.setGaugeVisible(false);
    // Comes after the last SetHints, since the caption shows the hint of the view in front.
    ShowView(s, s.state.options.viewMode == ViewMode::Text ? kTextView : kHexView);
    // The classic rules write the report whatever the statistics setting says; the true rules only
    // when it is on.
    if (settings.statistics || settings.rules == Rules::Classic)
        WriteStatistics(s.help, settings.path, result.fileSize, result.lineEnds,
                        result.maxLineLength, result.byteCounts, st.StatisticsLine,
                        settings.rules, settings.code);
    return result;
}

}  // namespace engine
