#pragma once
// The write command of the menu: the write (document.h) with the prompt for a name, the menu's
// marks, the caption and the notices around it.

#include <string>

#include "document_shells.h"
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

// result: where given, receives what the write gave (the system's reason when it could not
// open its target).
WriteOutcome mnuWriteClick(Session& s, WriteCode sender, WriteResult* result = nullptr);

}  // namespace engine
