// The write: the lines in the chosen code, each ended by CR LF or LF.

#include <cerrno>
#include <cstring>

#include "codes.h"
#include "document.h"
#include "line_writer.h"

namespace engine {

WriteResult WriteText(BlockFile& block, const WriteSettings& settings, const TextLines& lines,
                      bool numbered, WriteProgress& progress) {
    WriteResult result;
    result.path = settings.path;
    const std::int64_t count = lines.count();
    if (count == 0) {
        result.status = WriteStatus::NothingToWrite;
        return result;
    }
    // The writer has no table for a code that is only read: nothing is opened.
    if (!CodeOf(settings.code).writable()) {
        result.status = WriteStatus::CannotOpen;
        result.reason =
            "the code " + std::string(CodeOf(settings.code).name) + " cannot be written";
        return result;
    }
    const LineWriter writer(settings, numbered);
    if (settings.keepTargetOnLoss && writer.lossy()) {
        // Decided before anything is opened: a target such as standard output cannot take back
        // bytes it was given.
        for (std::int64_t i = 0; i < count; ++i)
            writer.noteLosses(lines.lineText(i), i + 1, result.losses);
        if (!result.losses.empty()) {
            result.status = WriteStatus::NotWrittenForLoss;
            return result;
        }
    }
    errno = 0;
    std::unique_ptr<OutputFile> output = block.files().createForWriting(settings.path);
    if (!output) {
        result.status = WriteStatus::CannotOpen;
        result.reason = std::strerror(errno != 0 ? errno : EACCES);
        return result;
    }
    block.startWriting(*output);
    progress.started(count);
    writer.putStart(block);
    for (std::int64_t i = 0; i < count; ++i) {
        progress.reached(i + 1);
        writer.putLine(block, lines.lineText(i), i + 1, result.losses);
    }
    block.Flush();
    result.bytes = output->size();
    output->commit();
    output.reset();
    block.stopWriting();
    return result;
}

}  // namespace engine
