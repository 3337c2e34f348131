#pragma once

#include <string>
#include <string_view>

#include "corvane/text/json_text.hpp"

namespace server {

// The text trimmed and lower-cased; how the engine compares domains and usernames.
std::string _norm(std::string_view text);
std::string _norm(const corvane::Json* value);

// The canonical site of a domain value from an extension message: the registrable domain of the
// host (a URL's host is parsed per RFC 3986: user information and port dropped, IPv6 brackets
// removed); an IP literal, "localhost" or a dotted name the list does not know comes back as the
// host; anything else gives empty. Never fails.
std::string _safe_etld1(std::string_view value);
std::string _safe_etld1(const corvane::Json* value);

// A URL to open for a typed or stored address: http(s) URLs unchanged, "//x" as https, a path
// joined to the fallback domain, a bare host reduced to https:// and its registrable domain.
// Returns the input when nothing fits, empty for an empty input without fallback.
std::string _ensure_http_url(std::string_view text, std::string_view fallback_domain = {});
inline std::string ensure_http_url(std::string_view text, std::string_view fallback_domain = {}) {
  return _ensure_http_url(text, fallback_domain);
}

// The login URL as it may be stored: scheme, authority and path only (an empty path becomes
// "/"), since query strings and fragments can carry sign-in tokens. Empty when the text does not
// make an http or https URL with an authority.
std::string sanitize_login_url_for_storage(std::string_view text,
                                           std::string_view fallback_domain = {});

}  // namespace server
