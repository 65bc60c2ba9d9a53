// The write: the text view's lines in the chosen code, each ended by CR LF or LF.

#include <cerrno>
#include <cstring>

#include "document.h"
#include "line_writer.h"

namespace engine {

WriteResult WriteDocument(Session& s, const WriteSettings& settings) {
    WriteResult result;
    result.path = settings.path;
    if (s.text.count() == 0) {
        result.status = WriteStatus::NothingToWrite;
        return result;
    }
    const LineWriter writer(settings, s.state.NumberLines);
    const std::int64_t lines = s.text.count();
    if (settings.keepTargetOnLoss && writer.lossy()) {
        // Decided before anything is opened: a target such as standard output cannot take back
        // bytes it was given.
        for (std::int64_t i = 0; i < lines; ++i)
            writer.noteLosses(s.text.lineText(i), i + 1, result.losses);
        if (!result.losses.empty()) {
            result.status = WriteStatus::NotWrittenForLoss;
            return result;
        }
    }
    errno = 0;
    std::unique_ptr<OutputFile> output = s.block.files().createForWriting(settings.path);
    if (!output) {
        result.status = WriteStatus::CannotOpen;
        result.reason = std::strerror(errno != 0 ? errno : EACCES);
        return result;
    }
    BlockFile& block = s.block;
    block.startWriting(*output);

    RestoreOnError restore(s);
    s.window.setGaugeMax(lines);
    s.window.setGaugeProgress(0);
    s.window.setGaugeVisible(true);
    ShowView(s, kGauge);
    s.window.setBusyCursor(true);

    writer.putStart(block);
    for (std::int64_t i = 0; i < lines; ++i) {
        s.window.setGaugeProgress(s.window.gaugeProgress() + 1);
        writer.putLine(block, s.text.lineText(i), i + 1, result.losses);
    }

    block.Flush();
    result.bytes = output->size();
    output->commit();
    output.reset();
    block.stopWriting();
    s.state.TextChanged = false;
    s.window.setBusyCursor(false);
    s.window.setGaugeVisible(false);
    ShowView(s, kTextView);
    return result;
}

}  // namespace engine
