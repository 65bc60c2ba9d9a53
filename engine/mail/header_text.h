#pragma once
// Header field values as the letter holds them, made text: unfolded, their encoded words
// (RFC 2047) decoded. Our own step rather than GMime's: a character split across two encoded
// words must be joined from their bytes, each charset name goes through the table of codes
// first, and nothing may vanish unseen (a NUL, a word that is not Base64).

#include <string_view>

#include "code_id.h"
#include "part_text.h"

namespace mail {

// `raw`: the field's value, from after its colon to its end, folded lines and all.
// `fallbackCharset`: what raw eight-bit bytes that are no UTF-8 are read in (empty: the rules of
// the read in `withoutCharset`), as an encoded word of an unknown charset is.
Utf8Text DecodeHeaderValue(std::string_view raw, std::string_view fallbackCharset,
                           engine::Code withoutCharset);

// The value of parameter `name` of a raw Content-Type or Content-Disposition value when it holds
// encoded words (`name="=?utf-8?Q?a=22b?="`, which GMime cuts at a decoded quote, or unquoted);
// false when it does not and GMime's reading stands.
bool EncodedParameter(std::string_view raw, std::string_view name, std::string_view fallbackCharset,
                      engine::Code withoutCharset, Utf8Text& out);

}  // namespace mail
