#include "batch_plan.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "notices.h"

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

std::int64_t SizeOf(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

class Planner {
  public:
    explicit Planner(const CliOptions& o) : o_(o) {}

    void add(const std::string& file) {
        std::error_code error;
        if (!fs::is_directory(file, error)) {
            addFile(file, OwnName(file));
            return;
        }
        if (!o_.recursive) {
            fail(file, file, {"perekod-cli: " + file + " is a folder (-r walks folders)"});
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
    };

    // Every folder that can be read is walked: one that cannot is named among the failures,
    // and the files beside it are converted all the same.
    void walk(const std::string& folder) {
        const fs::path root(folder);
        const fs::path under = OwnName(folder);
        std::vector<Found> found;
        walkFolder(root, found);
        std::sort(found.begin(), found.end(),
                  [](const Found& a, const Found& b) { return a.path < b.path; });
        for (const Found& f : found) {
            const std::string path = f.path.string();
            switch (f.kind) {
                case Kind::File:
                    addFile(path, under / f.path.lexically_relative(root));
                    break;
                case Kind::Skipped:
                    files_.push_back({path, path, 0, {}, f.why});
                    break;
                case Kind::Unreadable:
                    fail(path, path, {engine::CannotOpenNotice(path), "perekod-cli: " + f.why});
                    break;
            }
        }
    }

    static void walkFolder(const fs::path& folder, std::vector<Found>& found) {
        std::error_code error;
        fs::directory_iterator it(folder, error), end;
        for (; !error && it != end; it.increment(error)) {
            std::error_code statError;
            const fs::file_status st = it->symlink_status(statError);
            if (statError)
                found.push_back({it->path(), Kind::Unreadable, statError.message()});
            else if (fs::is_symlink(st))
                found.push_back(
                    {it->path(), Kind::Skipped, "a symbolic link, not followed in a folder"});
            else if (fs::is_directory(st))
                walkFolder(it->path(), found);
            else if (fs::is_regular_file(st))
                found.push_back({it->path(), Kind::File, {}});
            else
                found.push_back({it->path(), Kind::Skipped, "not a regular file"});
        }
        if (error) found.push_back({folder, Kind::Unreadable, error.message()});
    }

    void addFile(const std::string& in, const fs::path& relative) {
        const std::string out =
            o_.inPlace ? in : (fs::path(o_.outputDir) / relative).lexically_normal().string();
        // By the file the name leads to: "a.txt" and "./a.txt" converted at once in place would
        // convert a file twice.
        std::error_code error;
        fs::path key = fs::weakly_canonical(out, error);
        if (error) key = fs::absolute(out, error).lexically_normal();
        auto [taken, isNew] = outputs_.emplace(key.string(), in);
        if (!isNew) {
            fail(in, out,
                 {"perekod-cli: " + out + " is the output of " + taken->second +
                  " already; not written"});
            return;
        }
        const fs::path folder = fs::path(out).parent_path();
        if (!o_.inPlace && !folder.empty()) {
            std::error_code error;
            fs::create_directories(folder, error);
            if (error) {
                fail(in, out, {engine::CannotOpenNotice(out), "perekod-cli: " + error.message()});
                return;
            }
        }
        files_.push_back({in, out, SizeOf(in), {}, {}});
    }

    void fail(const std::string& in, const std::string& out, std::vector<std::string> lines) {
        files_.push_back({in, out, 0, std::move(lines), {}});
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

}  // namespace cli
