/*
 * Reopens the planned folder through OpenPlace for each open, then works on the last name inside
 * it. ELOOP from either step means a link or, from OpenPlace, a folder whose identity is no longer
 * the planned one. When reading it becomes FileChanged; when writing under DIR, an IoError naming
 * the link.
 */
#include "batch_files.h"

#include <cerrno>

#include "folder_files.h"
#include "io_error.h"

namespace cli {

const char* const kChangedSaid =
    "replaced by another file or a link after its folder was read; left as it is";

namespace {

[[noreturn]] void Changed(const std::string& name) {
    throw engine::FileChanged(name + ": " + kChangedSaid);
}

}  // namespace

std::unique_ptr<engine::InputFile> BatchFiles::openForReading(const std::string& name) {
    // An input that was no regular file at planning, such as a pipe, has no recorded folder and is
    // opened by name.
    if (!file_.byFolder || name != file_.in)
        return engine::RealFileSystemWaitingForWriters().openForReading(name);
    engine::Folder folder = OpenPlace(file_.from, false);
    if (!folder) {
        if (errno == ELOOP) Changed(name);
        return nullptr;
    }
    engine::FileIdentity opened;
    std::unique_ptr<engine::InputFile> input =
        engine::OpenInFolder(folder, file_.from.name, name, &opened);
    if (!input) {
        if (errno == ELOOP) Changed(name);
        return nullptr;
    }
    // Compares the file actually opened, so a replacement made just before the open is caught too.
    if (opened != file_.seen) Changed(name);
    return input;
}

std::unique_ptr<engine::OutputFile> BatchFiles::createForWriting(const std::string& name) {
    // Under DIR the input's byFolder does not matter: a pipe's output still goes through DIR's
    // folders.
    const bool byFolder = inPlace_ ? file_.byFolder : !file_.to.folder.empty();
    if (!byFolder || name != file_.out)
        return engine::RealFileSystemWaitingForWriters().createForWriting(name);
    std::string link;
    // An ELOOP left by an earlier call must not pass for a link met here.
    errno = 0;
    engine::Folder folder = OpenPlace(file_.to, !inPlace_, &link);
    if (!folder) {
        if (inPlace_ && errno == ELOOP) Changed(name);
        if (!link.empty()) throw engine::IoError(LinkInOutputSaid(link));
        return nullptr;
    }
    std::unique_ptr<engine::OutputFile> output =
        engine::CreateInFolder(folder, file_.to.name, name, inPlace_ ? &file_.seen : nullptr);
    if (!output && errno == ELOOP && !inPlace_) throw engine::IoError(LinkInOutputSaid(name));
    return output;
}

}  // namespace cli
