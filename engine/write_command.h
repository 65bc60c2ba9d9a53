#pragma once
// The write command: the text view's lines in the chosen code, each ended by CR LF or LF.

#include <string>

#include "session.h"

namespace engine {

enum class WriteOutcome {
    Written,
    NothingToWrite,  // the text view is empty
    Cancelled,       // no output name chosen
    CannotOpen,      // the target cannot be written
};

// The input name with the write code's suffix ("a.koi" -> "a.dos", "a.txt" -> "a.txt.dos").
std::string DefaultOutputName(const std::string& inputFileName, WriteCode code);

WriteOutcome mnuWriteClick(Session& s, WriteCode sender);

}  // namespace engine
