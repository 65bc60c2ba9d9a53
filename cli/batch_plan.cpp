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
            fail(file, file, {"recode-cli: " + file + " is a folder (-r walks folders)"});
            return;
        }
        walk(file);
    }

    std::vector<BatchFile> done() { return std::move(files_); }

  private:
    void walk(const std::string& folder) {
        const fs::path root(folder);
        const fs::path under = OwnName(folder);
        std::vector<fs::path> found;
        std::error_code error;
        fs::recursive_directory_iterator it(root, error), end;
        for (; !error && it != end; it.increment(error)) {
            // Links to folders are not walked (the iterator does not follow them) nor read.
            std::error_code ignored;
            if (!it->is_directory(ignored)) found.push_back(it->path());
        }
        if (error)
            fail(folder, folder,
                 {engine::CannotOpenNotice(folder), "recode-cli: " + error.message()});
        std::sort(found.begin(), found.end());
        for (const fs::path& path : found)
            addFile(path.string(), under / path.lexically_relative(root));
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
                 {"recode-cli: " + out + " is the output of " + taken->second +
                  " already; not written"});
            return;
        }
        const fs::path folder = fs::path(out).parent_path();
        if (!o_.inPlace && !folder.empty()) {
            std::error_code error;
            fs::create_directories(folder, error);
            if (error) {
                fail(in, out, {engine::CannotOpenNotice(out), "recode-cli: " + error.message()});
                return;
            }
        }
        files_.push_back({in, out, SizeOf(in), {}});
    }

    void fail(const std::string& in, const std::string& out, std::vector<std::string> lines) {
        files_.push_back({in, out, 0, std::move(lines)});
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
