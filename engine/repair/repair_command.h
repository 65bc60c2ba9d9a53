#pragma once
// The repair as the window uses it: the current file's text with its misreadings undone, put in
// the text view, and the offer of it after a read when the text is clearly such damage.

#include <optional>
#include <span>
#include <string>

#include "session.h"

namespace engine {

enum class RepairStatus { NoFile, CannotRead, NothingToRepair, Repaired, DidNotFit };

struct RepairCommandResult {
    RepairStatus status = RepairStatus::NoFile;
    bool certain = false;
    std::string message;  // Windows-1251, for the message bar
};

// Reads the current input file whole and, when a repair is found, puts the repaired text in the
// text view as changed lines, to be written in any code.
RepairCommandResult RepairCurrentFile(Session& s);

// After a read: the message bar's offer, when the first block of the text read (`head`, the
// bytes the read showed) is certainly text read in a wrong code before.
std::optional<std::string> RepairOffer(std::span<const std::uint8_t> head);

// The offer's button.
std::string RepairButtonCaption();

}  // namespace engine
