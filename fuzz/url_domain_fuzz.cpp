// The URL and domain functions on arbitrary text: they never fail, the registrable domain of a
// registrable domain is itself (for host names: a public suffix on its own comes back as "." and
// the suffix, which is no domain), and whatever is stored as a login URL is an http(s) URL that
// stores as itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "corvane/sites/domain.hpp"
#include "corvane/text/unicode_text.hpp"
#include "server/login/site_identity.hpp"
#include "server/login/url_parts.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  const std::string first = text.substr(0, cut);
  const std::string second = text.substr(cut);

  (void)corvane::_host_from(text);
  const std::string domain = corvane::etld1(text);
  // Text with control characters or (Unicode) blanks is no host name; trimming would change it
  // again.
  const bool host_like =
      corvane::trim(domain) == domain && std::none_of(domain.begin(), domain.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
      });
  if (host_like && !domain.empty() && domain[0] != '.' && corvane::etld1(domain) != domain) {
    __builtin_trap();
  }
  (void)server::_safe_etld1(text);
  (void)server::split_url(text);
  (void)server::_ensure_http_url(first, second);
  const std::string stored = server::sanitize_login_url_for_storage(first, second);
  if (!stored.empty()) {
    if (!stored.starts_with("http://") && !stored.starts_with("https://")) __builtin_trap();
    if (server::sanitize_login_url_for_storage(stored) != stored) __builtin_trap();
  }
  return 0;
}
