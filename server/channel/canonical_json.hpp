#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "corvane/text/json_text.hpp"

namespace server {

// The canonical text that a signed message's HMAC covers, made from the text as received: the
// object without its top-level "sig" member, keys sorted by code point at every depth (a key
// given twice counts once, with its last value), no whitespace, strings in raw UTF-8 with only
// quote, backslash and control characters escaped, integers digit for digit at any size, other
// numbers in their shortest round-trip notation ("1.0", "1e-05", "1e+16").
// nullopt when the text is not a JSON object or holds what the form cannot express.
std::optional<std::string> canonical_without_sig(std::string_view received);

// The same text for a message that has already been parsed (`parsed` from `received`). Written
// from the parsed value, which saves a second parse, when that value holds every number of the
// text exactly: the text has no run of 19 or more digits, so no integer outgrew 64 bits. Any
// other text goes through canonical_without_sig.
std::optional<std::string> canonical_of_received(const corvane::Json& parsed,
                                                 std::string_view received);

}  // namespace server
