#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace server {

// The components of a URL as RFC 3986 splits it, with the scheme lower-cased.
struct UrlParts {
  std::string scheme;
  std::string authority;
  bool has_authority = false;
  std::string path;
  std::string query;
  std::string fragment;
};

// Splits a URL into its components. Tabs and line breaks are dropped first, as browsers do; an
// authority with an unbalanced IPv6 bracket is refused (nullopt).
std::optional<UrlParts> split_url(std::string_view url);

// The host of an authority: user information and port removed, IPv6 brackets removed, lower
// case. Empty when the authority names no host.
std::string host_of_authority(std::string_view authority);

bool is_ip_literal(const std::string& host);

}  // namespace server
