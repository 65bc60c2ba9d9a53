#include "batch_plan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "file_commands.h"
#include "file_notices.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// The name a FILE is written under in DIR: its last component, "" for one such as "." or "/"
// that names no entry (a folder's tree then goes straight into DIR).
fs::path OwnName(const std::string& file) {
    fs::path name = fs::path(file).lexically_normal();
    if (!name.has_filename()) name = name.parent_path();  // "tree/" is "tree"
    name = name.filename();
    return name == "." || name == ".." ? fs::path() : name;
}

// The names of `relative`'s folders, without its last name.
std::vector<std::string> FoldersOf(const fs::path& relative) {
    std::vector<std::string> names;
    for (const fs::path& part : relative.parent_path())
        if (!part.empty() && part != ".") names.push_back(part.string());
    return names;
}

class Planner {
  public:
    explicit Planner(const CliOptions& o) : o_(o) {}

    void add(const std::string& file) {
        std::error_code error;
        if (!fs::is_directory(file, error)) {
            addGiven(file);
            return;
        }
        if (!o_.recursive) {
            fail(file, file,
                 {"perekod-cli: " + EscapedName(file) + " is a folder (-r walks folders)"});
            return;
        }
        walk(file);
    }

    std::vector<BatchFile> done() { return std::move(files_); }

  private:
    enum class Kind { File, Skipped, Unreadable };
    struct Found {
        fs::path path;
        Kind kind;
        std::string why;  // for Skipped and Unreadable
        BatchPlace place;
        engine::FileIdentity seen;
        std::int64_t size = 0;
    };

    // A FILE given by name: a link is followed to the file it ends at, which is then read and
    // replaced in its own folder. What is no regular file is opened by its name.
    void addGiven(const std::string& file) {
        BatchFile f;
        f.in = file;
        std::error_code error;
        const fs::path end = fs::canonical(file, error);
        struct stat st {};
        struct stat folder {};
        if (!error && ::stat(end.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::stat(end.parent_path().c_str(), &folder) == 0) {
            f.byFolder = true;
            f.from = {end.parent_path().string(),
                      {},
                      end.filename().string(),
                      engine::IdentityOf(folder)};
            f.seen = engine::IdentityOf(st);
            f.size = static_cast<std::int64_t>(st.st_size);
        }
        addFile(std::move(f), OwnName(file));
    }

    // Every folder that can be read is walked: one that cannot is named among the failures,
    // and the files beside it are converted all the same.
    void walk(const std::string& folder) {
        const fs::path root(folder);
        const fs::path under = OwnName(folder);
        std::vector<Found> found;
        engine::Folder top = engine::Folder::Open(folder);
        if (top)
            walkFolder(top, root, {folder, {}, {}, top.identity()}, found);
        else
            found.push_back({root, Kind::Unreadable, std::strerror(errno), {}, {}, 0});
        std::sort(found.begin(), found.end(),
                  [](const Found& a, const Found& b) { return a.path < b.path; });
        for (Found& f : found) {
            const std::string path = f.path.string();
            switch (f.kind) {
                case Kind::File: {
                    BatchFile file;
                    file.in = path;
                    file.size = f.size;
                    file.byFolder = true;
                    file.from = std::move(f.place);
                    file.seen = f.seen;
                    addFile(std::move(file), under / f.path.lexically_relative(root));
                    break;
                }
                case Kind::Skipped:
                    files_.push_back({path, path, 0, {}, f.why, false, {}, {}, {}});
                    break;
                case Kind::Unreadable:
                    fail(path, path,
                         {engine::CannotOpenNotice(EscapedName(path)), "perekod-cli: " + f.why});
                    break;
            }
        }
    }

    // The folder open as `folder`, reached from the named one by `place.below`: each entry is
    // looked at where it lies, and a folder in it is entered only when it is no link.
    static void walkFolder(const engine::Folder& folder, const fs::path& path,
                           const BatchPlace& place, std::vector<Found>& found) {
        const int listed = ::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0);
        DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
        if (!entries) {
            found.push_back({path, Kind::Unreadable, std::strerror(errno), {}, {}, 0});
            if (listed >= 0) ::close(listed);
            return;
        }
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(entries);
            if (!entry) {
                if (errno != 0)
                    found.push_back({path, Kind::Unreadable, std::strerror(errno), {}, {}, 0});
                break;
            }
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            const fs::path at = path / name;
            struct stat st {};
            if (::fstatat(folder.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                found.push_back({at, Kind::Unreadable, std::strerror(errno), {}, {}, 0});
            } else if (S_ISLNK(st.st_mode)) {
                found.push_back(
                    {at, Kind::Skipped, "a symbolic link, not followed in a folder", {}, {}, 0});
            } else if (S_ISDIR(st.st_mode)) {
                engine::Folder sub = folder.below(name, false);
                if (!sub) {
                    found.push_back({at, Kind::Unreadable, std::strerror(errno), {}, {}, 0});
                    continue;
                }
                BatchPlace inside = place;
                inside.below.push_back(name);
                inside.folderSeen = sub.identity();
                walkFolder(sub, at, inside, found);
            } else if (S_ISREG(st.st_mode)) {
                BatchPlace file = place;
                file.name = name;
                found.push_back({at,
                                 Kind::File,
                                 {},
                                 std::move(file),
                                 engine::IdentityOf(st),
                                 static_cast<std::int64_t>(st.st_size)});
            } else {
                found.push_back({at, Kind::Skipped, "not a regular file", {}, {}, 0});
            }
        }
        ::closedir(entries);
    }

    void addFile(BatchFile file, const fs::path& relative) {
        const std::string& in = file.in;
        file.out =
            o_.inPlace ? in : (fs::path(o_.outputDir) / relative).lexically_normal().string();
        const std::string& out = file.out;
        // By the file the name leads to: "a.txt" and "./a.txt" converted at once in place would
        // convert a file twice.
        std::error_code error;
        fs::path key = fs::weakly_canonical(out, error);
        if (error) key = fs::absolute(out, error).lexically_normal();
        auto [taken, isNew] = outputs_.emplace(key.string(), in);
        if (!isNew) {
            fail(in, out,
                 {"perekod-cli: " + EscapedName(out) + " is the output of " +
                  EscapedName(taken->second) + " already; not written"});
            return;
        }
        if (o_.inPlace) {
            file.to = file.from;
        } else {
            file.to = {o_.outputDir, FoldersOf(relative), relative.filename().string(), {}};
            if (std::vector<std::string> lines = makeOutputFolder(file.to, out); !lines.empty()) {
                fail(in, out, std::move(lines));
                return;
            }
        }
        files_.push_back(std::move(file));
    }

    // The folders of a file's output made under DIR, none through a link already there, and
    // the name in it checked for one; what to say when that cannot be.
    std::vector<std::string> makeOutputFolder(const BatchPlace& to, const std::string& out) {
        std::string link;
        errno = 0;
        engine::Folder folder = OpenPlace(to, true, &link);
        struct stat st {};
        if (folder && ::fstatat(folder.fd(), to.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode))
            link = out;
        else if (folder)
            return {};
        if (!link.empty()) return {"perekod-cli: " + LinkInOutputSaid(link)};
        return {engine::CannotOpenNotice(EscapedName(out)),
                "perekod-cli: " + std::string(std::strerror(errno))};
    }

    void fail(const std::string& in, const std::string& out, std::vector<std::string> lines) {
        files_.push_back({in, out, 0, std::move(lines), {}, false, {}, {}, {}});
    }

    const CliOptions& o_;
    std::vector<BatchFile> files_;
    std::map<std::string, std::string> outputs_;  // output file -> the FILE written there
};

}  // namespace

std::vector<BatchFile> PlanBatch(const CliOptions& o) {
    Planner planner(o);
    for (const std::string& file : o.files) planner.add(file);
    return planner.done();
}

engine::Folder OpenPlace(const BatchPlace& place, bool create, std::string* link) {
    // DIR itself is the user's to name, links and all; it is made when missing.
    if (create) {
        std::error_code error;
        fs::create_directories(place.folder, error);
    }
    engine::Folder folder = engine::Folder::Open(place.folder);
    fs::path path = place.folder;
    for (const std::string& name : place.below) {
        if (!folder) break;
        path /= name;
        folder = folder.below(name, create);
        if (!folder && errno == ELOOP && link) *link = path.string();
    }
    if (folder && place.folderSeen != engine::FileIdentity{} &&
        folder.identity() != place.folderSeen) {
        // Another folder under the name: one moved in from elsewhere.
        folder = engine::Folder();
        errno = ELOOP;
    }
    return folder;
}

std::string LinkInOutputSaid(const std::string& link) {
    return EscapedName(link) +
           " is a symbolic link; a link in the output folder is not followed, nothing was written";
}

}  // namespace cli
