#pragma once
// The files of one conversion in a batch: its input and its output are reached through their
// folders' descriptors as the plan found them (batch_plan.h), never through a link, and only
// while they are the files the plan found.

#include <memory>
#include <string>

#include "batch_plan.h"
#include "work_file.h"

namespace cli {

class BatchFiles : public engine::FileSystem {
  public:
    BatchFiles(const BatchFile& file, bool inPlace) : file_(file), inPlace_(inPlace) {}

    // Throws engine::FileChanged when `file.in` no longer leads to the file the plan found.
    std::unique_ptr<engine::InputFile> openForReading(const std::string& name) override;
    // Throws engine::FileChanged when, in place, the file is another by now; engine::IoError
    // when a symbolic link in DIR stands in the way.
    std::unique_ptr<engine::OutputFile> createForWriting(const std::string& name) override;

  private:
    const BatchFile& file_;
    const bool inPlace_;
};

// What is said of a file that engine::FileChanged left unconverted.
extern const char* const kChangedSaid;

}  // namespace cli
