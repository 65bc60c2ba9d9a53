/*
 * Each object owns one directory from constructor to destructor; tests build file paths with its
 * slash operator, pass them to the free read and write functions, and compare the listing at the
 * end.
 */
#pragma once
// What the hostile tests share: a fresh folder per test, removed afterwards, and whole-file
// reads and writes.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace hostile {

class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "recode-hostile-XXXXXX").string();
        // mkdtemp replaces the X's in the buffer itself, so pattern holds the real name
        // afterwards.
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would share the path, and whichever object died first would delete the folder under
    // the other.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    // The names in the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            names.push_back(e.path().filename().string());
        // Directory iteration has no specified order; sorting lets callers compare against a fixed
        // list.
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream closes as this statement ends, so the bytes are flushed before
    // returning.
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace hostile
