#include "server/login/site_identity.hpp"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "corvane/sites/domain.hpp"
#include "corvane/text/unicode_text.hpp"
#include "server/login/url_parts.hpp"

namespace server {

std::string _norm(std::string_view text) {
  return corvane::to_lower(corvane::trim(text));
}

std::string _norm(const corvane::Json* value) {
  return _norm(corvane::as_text(value));
}

namespace {

std::string reduce_to_site(std::string_view value) {
  try {
    const std::string text = corvane::trim(value);
    if (text.empty()) return {};
    std::string host = text;
    if (text.find("://") != std::string::npos) {
      if (const auto parts = split_url(text)) host = host_of_authority(parts->authority);
    }
    host = _norm(host);
    if (host.empty()) return {};
    // An IPv6 literal is a site of its own; the host parser would cut it at its first colon.
    if (is_ip_literal(host)) return host;
    try {
      if (std::string domain = corvane::etld1(host); !domain.empty()) return domain;
    } catch (const std::exception&) {
      // Fall through to the literal and dotted-name rules.
    }
    if (host == "localhost" || host.find('.') != std::string::npos) {
      return host;
    }
    return {};
  } catch (const std::exception&) {
    return {};
  }
}

// Sites reduced lately on this thread. The extension names the same few sites message after
// message, and asking the suffix list costs more than the rest of checking a message.
class RecentSites {
 public:
  std::string site_of(std::string_view value) {
    if (value.size() > MAX_VALUE_BYTES) return reduce_to_site(value);
    if (const auto found = sites_.find(value); found != sites_.end()) return found->second;
    if (sites_.size() >= MAX_SITES) sites_.clear();
    return sites_.emplace(std::string(value), reduce_to_site(value)).first->second;
  }

 private:
  static constexpr std::size_t MAX_SITES = 256;
  static constexpr std::size_t MAX_VALUE_BYTES = 512;

  struct Hash : std::hash<std::string_view> {
    using is_transparent = void;
  };
  std::unordered_map<std::string, std::string, Hash, std::equal_to<>> sites_;
};

}  // namespace

std::string _safe_etld1(std::string_view value) {
  thread_local RecentSites recent;
  try {
    return recent.site_of(value);
  } catch (const std::exception&) {
    return reduce_to_site(value);  // no room to remember it
  }
}

std::string _safe_etld1(const corvane::Json* value) {
  try {
    return _safe_etld1(corvane::as_text(value));
  } catch (const std::exception&) {
    return {};
  }
}

std::string _ensure_http_url(std::string_view text, std::string_view fallback_domain) {
  const std::string s = corvane::trim(text);
  const std::string fallback(fallback_domain);
  if (s.empty()) return fallback.empty() ? std::string() : "https://" + fallback;
  if (s.starts_with("http://") || s.starts_with("https://")) return s;
  if (s.starts_with("//")) return "https:" + s;
  if (s.starts_with("/")) return fallback.empty() ? s : "https://" + fallback + s;
  try {
    if (const std::string domain = corvane::etld1(s); !domain.empty()) return "https://" + domain;
  } catch (const std::exception&) {
    // An address the suffix list cannot reduce is handed back as it is.
  }
  return s;
}

namespace {

bool is_control_or_space(char c) {
  return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
}

// The path as a browser writes it: control characters, blanks and every byte outside ASCII
// percent-escaped, so that the stored text is plain ASCII and stores again as itself.
std::string escape_path(std::string_view path) {
  std::string escaped;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (!is_control_or_space(c) && byte < 0x80) {
      escaped.push_back(c);
      continue;
    }
    static constexpr char HEX[] = "0123456789ABCDEF";
    escaped += {'%', HEX[byte >> 4], HEX[byte & 0x0f]};
  }
  return escaped;
}

}  // namespace

std::string sanitize_login_url_for_storage(std::string_view text,
                                           std::string_view fallback_domain) {
  try {
    const std::string url = _ensure_http_url(text, fallback_domain);
    if (url.empty()) return {};
    const auto parts = split_url(url);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https") ||
        parts->authority.empty() ||
        std::any_of(parts->authority.begin(), parts->authority.end(), is_control_or_space)) {
      return {};
    }
    return parts->scheme + "://" + parts->authority +
           (parts->path.empty() ? "/" : escape_path(parts->path));
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace server
