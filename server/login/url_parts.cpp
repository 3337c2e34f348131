/*
 * Cuts URLs into components and extracts hosts from authorities by plain text search, without
 * decoding or checking ports. split_url works from the left, and its authority can be passed to
 * host_of_authority, whose result suits is_ip_literal because the brackets are gone.
 */
#include "server/login/url_parts.hpp"

#include <algorithm>

#include <arpa/inet.h>

#include "corvane/text/unicode_text.hpp"

namespace server {
namespace {

bool is_scheme(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

}  // namespace

std::optional<UrlParts> split_url(std::string_view url) {
  std::string text;
  text.reserve(url.size());
  for (const char c : url) {
    if (c != '\t' && c != '\r' && c != '\n') text += c;
  }

  UrlParts parts;
  std::string_view rest = text;
  // A bare host with a port also passes as a scheme: "example.com:8080/a" gives scheme
  // "example.com" and path "8080/a". Callers that expect a host should make sure of "://" first.
  if (const std::size_t colon = rest.find(':');
      colon != std::string_view::npos && is_scheme(rest.substr(0, colon))) {
    parts.scheme = corvane::to_lower(rest.substr(0, colon));
    rest.remove_prefix(colon + 1);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t end = rest.find_first_of("/?#");
    parts.authority = std::string(rest.substr(0, end));
    parts.has_authority = true;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    const bool open = parts.authority.find('[') != std::string::npos;
    const bool close = parts.authority.find(']') != std::string::npos;
    if (open != close) return std::nullopt;
  }
  // The fragment is cut before the query, since a "?" after "#" belongs to the fragment: "/a#b?c"
  // has fragment "b?c" and no query.
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    parts.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
    parts.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  parts.path = std::string(rest);
  return parts;
}

std::string host_of_authority(std::string_view authority) {
  std::string_view host = authority;
  // The last "@" ends the user information, so "a@b@host" gives "host".
  if (const std::size_t at = host.rfind('@'); at != std::string_view::npos) {
    host.remove_prefix(at + 1);
  }
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    // For "[::1]:443" the bracket closes at index 4, so three characters from index 1 give "::1".
    host = host.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return corvane::to_lower(host);
}

bool is_ip_literal(const std::string& host) {
  // Sixteen bytes hold an IPv6 address, the larger of the two forms.
  unsigned char address[16];
  return ::inet_pton(AF_INET, host.c_str(), address) == 1 ||
         ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

}  // namespace server
