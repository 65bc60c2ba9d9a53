/*
 * Gives tests real POSIX files to work on: SetUp makes the folder, path() turns a bare name into a
 * full one inside it, and TearDown deletes it. The static helpers take full names, so a test
 * passes them what path() returns.
 */
#pragma once
// A fresh folder on the real file system for each test, removed with everything in it
// afterwards (also when the test made parts of it read-only).

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "block_file.h"
#include "work_file.h"

class PosixFiles : public testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = testing::TempDir() + "posix_files.XXXXXX";
        // mkdtemp overwrites the six X's in place, so tmpl then holds the real folder name.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // chmod goes first because removing an entry needs write permission on the folder that
        // holds it.
        std::string cmd = "chmod -R u+w '" + dir_ + "' && rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    static void WriteFile(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
        // The temporary stream closes at the end of this statement, so even a mode without write
        // permission is set only after the bytes are out.
        std::ofstream(name, std::ios::binary) << bytes;
        ASSERT_EQ(::chmod(name.c_str(), mode), 0);
    }
    static std::string ReadFile(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // A sorted set, so comparisons don't depend on readdir's order; subfolders are named but not
    // entered.
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        DIR* d = ::opendir(dir_.c_str());
        while (dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names.insert(e->d_name);
        ::closedir(d);
        return names;
    }
    static mode_t ModeOf(const std::string& name) {
        struct stat st {};
        EXPECT_EQ(::stat(name.c_str(), &st), 0);
        // Drops the file type bits: 0100644 gives 0644.
        return st.st_mode & 07777;
    }
    static void Write(engine::OutputFile& out, const std::string& bytes) {
        engine::BlockFile block;
        block.startWriting(out);
        for (char c : bytes) block.PutByte(static_cast<std::uint8_t>(c));
        block.Flush();
        block.stopWriting();
    }

    engine::FileSystem& files = engine::RealFileSystem();
    std::string dir_;
};
