#pragma once
// The letter reader of the mail unpacking, on GMime: a letter, or an mbox of letters, as lines:
// for each letter its main header fields, then its text parts, each in its own charset, and a
// line for every attachment.

#include "letter_reader.h"

namespace mail {

// The one reader; GMime is set up on first use.
const engine::LetterReader& MailReader();

}  // namespace mail
