#pragma once
// Output held back until it is known to be final. A streamed read gives out lines that it may
// still take back (a file found not to be a text voids them, and --strict voids a conversion
// that lost a character); a target written as a new file keeps its old content until commit,
// but standard output, a pipe or a device takes each byte as it comes. For those the bytes wait:
// the first few MiB in memory, the rest in an unnamed temporary file, so that memory stays
// bounded whatever the size.

#include <cstdint>
#include <memory>
#include <string>

#include "work_file.h"

namespace cli {

class HeldOutput : public engine::OutputFile {
  public:
    explicit HeldOutput(std::unique_ptr<engine::OutputFile> target);
    ~HeldOutput() override;
    HeldOutput(const HeldOutput&) = delete;
    HeldOutput& operator=(const HeldOutput&) = delete;

    void writeBlock(const std::uint8_t* from, std::size_t n) override;
    std::int64_t size() override { return size_; }
    // Destroyed without commit, it gives the target nothing of what it holds.
    bool keepsTargetUntilCommit() const override { return true; }
    // The bytes are final: what is held goes out, and what follows goes straight on.
    void release();
    bool holding() const { return holding_; }
    void commit() override;

  private:
    void spill(const std::uint8_t* from, std::size_t n);

    std::unique_ptr<engine::OutputFile> target_;
    bool holding_;
    std::string memory_;
    int spill_ = -1;  // the temporary file, once memory_ was full
    std::string spillFolder_;
    std::int64_t size_ = 0;
};

}  // namespace cli
