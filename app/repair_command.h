#pragma once
// The repair as the window uses it: the current file's text with its misreadings undone, put in
// the text view, and the offer of it after a read when the text is clearly such damage.

#include <future>
#include <optional>
#include <span>
#include <string>

#include "code_id.h"
#include "detect_code.h"
#include "repair.h"
#include "session.h"

namespace engine {

// A repair's chain in the program's words, Windows-1251: "текст в коде UTF-8 прочитан как
// Windows и записан в коде UTF-8".
std::string RepairInRussian(const RepairResult& found, Code savedAs);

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

// What the message bar may say after a read in code `read`, from the first block of the text
// the read showed: the detector's ranking, the other code it is sure of, and else the repair's
// offer.
struct HeadLook {
    Detection found;
    std::optional<Code> other;  // ConfidentOtherCode(found, read)
    std::optional<std::string> repairOffer;
};
HeadLook LookAtHead(std::span<const std::uint8_t> head, Code read);
// LookAtHead of the file's head as the read shows it (ShownHead); none when it has none.
std::optional<HeadLook> LookAtFileHead(Session& s, const std::string& path, Unpacking unpacking,
                                       Code read);
// The same look, made on a thread of its own while the read runs, for a file big enough to be
// mapped with nothing to unpack; its head is copied by the mapping's own descriptor. For any
// other file the future is not valid, and the look is made after the read.
std::future<std::optional<HeadLook>> LookAtFileHeadAside(Session& s, const std::string& path,
                                                         Unpacking unpacking, Code read);

}  // namespace engine
