#pragma once

#include <cstddef>
#include <string_view>

#include "corvane/crypto/secure_bytes.hpp"
#include "corvane/text/json_text.hpp"

namespace corvane {

// Room a buffer handed to parse_json_text should have beyond its text: the fast parser reads
// whole blocks and may look past the last byte (never changing or relying on what it finds).
std::size_t json_parse_padding();

// Parses JSON text into an order-keeping value, with the results of Json::parse: members in
// document order, a repeated member name keeps its first place and its last value, non-negative
// integers unsigned. A vault's payload is parsed many times faster than Json::parse does it.
// Needs `text.capacity() >= text.size() + json_parse_padding()` for the fast parser; otherwise,
// and for text the fast parser refuses (integers beyond 64 bits, nesting deeper than 1,024),
// Json::parse reads it, so invalid text raises Json::parse_error as before. The fast parser's
// copies of the strings are wiped before it frees them.
Json parse_json_text(const SecureBytes& text);

// Parses a received message with the results of Json::parse(text, nullptr, false): the same
// value, or a discarded value when the text is not JSON. The fast parser's copies of the text
// and of its strings are wiped after use.
Json parse_json_message(std::string_view text);

}  // namespace corvane
