#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "corvane/crypto/secure_bytes.hpp"

namespace corvane {

// The vault document and every message are order-keeping JSON values: members the system does not
// name survive a load, a change and a save in their original order.
using Json = nlohmann::ordered_json;

// How a JSON value is written as text. The three forms the system uses are the constants below.
struct JsonTextOptions {
  bool spaced_separators = false;  // ", " and ": " instead of "," and ":"
  bool ascii_only = true;          // every non-ASCII character as a \u escape
  bool sort_keys = false;          // object members sorted by code point, at every depth
};

// Vault file payload: compact, pure ASCII, document order.
inline constexpr JsonTextOptions PAYLOAD_FORM{false, true, false};
// Messages to the extension and the secrets record: ", " and ": ", pure ASCII, order as given.
inline constexpr JsonTextOptions MESSAGE_FORM{true, true, false};
// Input of message signatures: compact, raw UTF-8, keys sorted at every depth.
inline constexpr JsonTextOptions CANONICAL_FORM{false, false, true};

// Writes `value` as JSON text. Doubles take their shortest round-trip form ("1.0", "1e-05",
// "1e+16"); integers are written exactly. Throws std::invalid_argument for a string that is not
// valid UTF-8 or for binary values, and std::domain_error for NaN or infinity, which JSON cannot
// hold and which would leave a file this program could not read back.
std::string to_json_text(const Json& value, const JsonTextOptions& options);
// Appends the text to `out`: a SecureString for text that carries secrets, and a buffer kept
// across calls where the text is large (a fresh multi-megabyte buffer per call costs more than
// writing it).
template <class String>
void append_json_text(String& out, const Json& value, const JsonTextOptions& options);

// Writes the text in pieces of `piece_size` bytes (the last may be shorter), handing each to
// `take` as soon as it is full: for text too large to hold whole, such as a vault on its way to
// the cipher. The pieces pass through one buffer, wiped at the end; a piece is valid only during
// its call.
using PieceTaker = std::function<void(std::string_view piece)>;
void write_json_text_in_pieces(const Json& value, const JsonTextOptions& options,
                               std::size_t piece_size, const PieceTaker& take);

// The building blocks, for writers that work from received text rather than from a Json value.
template <class String>
void append_json_string(String& out, std::string_view utf8, bool ascii_only);
template <class String>
void append_json_double(String& out, double value);

// A field "taken as text": absent, null, false, zero and empty become empty text; a string is
// itself; other scalars are written as Python's str() would, containers in the message form.
std::string as_text(const Json* value);
inline std::string as_text(const Json& value) {
  return as_text(&value);
}

// A member of an object; nullptr when it is absent or the value is not an object.
const Json* member(const Json& object, const char* name);
// Adds the member `name` holding `value` to `object`, which must be an object, when it has none
// by that name; a present member keeps its value. The members of an object are pairs with a
// constant name, which a growing list copies instead of moving, values and all: adding to a full
// object the usual way copies everything below it (the whole vault, for the document's top level).
// Here the members are moved into a larger list first.
void add_member_if_missing(Json& object, const char* name, Json value);
// A member "taken as text" (see as_text); absent gives empty text.
inline std::string member_text(const Json& object, const char* name) {
  return as_text(member(object, name));
}

// Overwrites the text of an object's "password" member, where it has one, before the object is
// freed: events and messages that carry a login hold their own copy of its password.
inline void wipe_password_member(Json& object) noexcept {
  if (!object.is_object()) return;
  const auto password = object.find("password");
  if (password != object.end() && password->is_string()) {
    wipe_string(password->get_ref<std::string&>());
  }
}

// A value "converted to an integer" as Python's int() would: false/true are 0/1, a number is cut
// toward zero, a string must hold a decimal integer (sign and surrounding blanks allowed);
// anything else gives nullopt. Values beyond 64 bits saturate.
std::optional<std::int64_t> as_integer(const Json& value);

// Python's truth value of a JSON value: null, false, zero and empty containers are false.
bool truthy(const Json& value);

}  // namespace corvane
