#pragma once
// What the engine command tests share: one run's state over the in-memory ports, and a
// scratch folder for the files the commands read and write.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "block_file.h"
#include "cp1251.h"
#include "document_shells.h"
#include "hex_rows.h"
#include "memory_ports.h"
#include "session.h"
#include "viewer_state.h"

namespace engine::testing {

// Owns everything a command touches; `s` is what the commands take.
struct MemorySession : engine::MemorySession {
    using engine::MemorySession::MemorySession;

    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (std::int64_t i = 0; i < text.count(); ++i) out.emplace_back(text.line(i));
        return out;
    }
    std::vector<bool> selection() const {
        std::vector<bool> out;
        for (std::int64_t i = 0; i < text.count(); ++i) out.push_back(text.isSelected(i));
        return out;
    }
    std::vector<std::string> hexRows() const {
        std::vector<std::string> out;
        for (std::int64_t i = 0; i < hex.data.rowCount(); ++i) out.push_back(hex.data.row(i));
        return out;
    }
    // The report below the marker line (empty when there is none).
    std::vector<std::string> report() const {
        return {help.lines.begin() + state.StatisticsLine + 1, help.lines.end()};
    }
    std::int64_t bytesCounted() const {
        std::int64_t n = 0;
        for (auto c : state.ByteCounts) n += c;
        return n;
    }
};

// A fresh folder for one test, removed with everything in it afterwards.
class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "recode-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        // Read-only files and folders made by a test must not stop the clean-up.
        for (auto& e : std::filesystem::recursive_directory_iterator(path_, ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string file(std::string_view name) const { return (path_ / name).string(); }
    std::string write(std::string_view name, std::string_view bytes) const {
        std::string p = file(name);
        std::ofstream(p, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }
    // Names of the entries in the folder, hidden ones included.
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(path_))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string W(std::string_view cp1251) {
    return std::string(cp1251);
}

// "C2 98": bytes as hex pairs, so that a failed comparison of bytes reads as bytes.
inline std::string Hex(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        if (!out.empty()) out += ' ';
        auto h = ByteToHex(static_cast<std::uint8_t>(c));
        out.append(h.data(), 2);
    }
    return out;
}

inline std::string Byte(int b) {
    return std::string(1, static_cast<char>(b));
}

}  // namespace engine::testing
