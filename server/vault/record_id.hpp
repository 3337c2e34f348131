#pragma once

#include <string>
#include <string_view>

namespace server {

// Names one account of one site for the extension without revealing anything secret: the first
// 12 lower-case hexadecimal digits of SHA-256 over the normalised domain, a line feed and the
// (already normalised) username. Never stored.
std::string _compute_record_id(std::string_view domain, std::string_view username_norm);

// SHA-256 of the password as 64 lower-case hexadecimal digits: what the engine keeps to recognise
// a login it has just filled in, never the password itself.
std::string _pw_hash(std::string_view password);

}  // namespace server
