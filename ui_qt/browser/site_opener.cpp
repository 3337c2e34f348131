/*
 * Picks an address for a site from the vault and opens it, in Chrome if that can be started and
 * otherwise through the system. _open_domain_in_chrome drives the steps: it reads the vault, has
 * _best_url_for_domain choose the address, tries the Chrome command and then the external handler.
 * Both openers refuse anything that is not a web address before a process is started. A start that
 * throws counts as a false result, which leads on to the next way.
 */
#include "ui_qt/browser/site_opener.hpp"

#include <QDesktopServices>
#include <QUrl>

#include "corvane/sites/domain.hpp"
#include "server/engine/engine.hpp"
#include "server/login/site_identity.hpp"

namespace desktop {
namespace {

namespace fs = std::filesystem;

// Tried from left to right and the first name found wins, so google-chrome is taken before
// chromium when both are there.
const std::vector<std::string> CHROME_ON_PATH_LINUX = {"google-chrome", "google-chrome-stable",
                                                       "chromium", "chromium-browser", "chrome"};
const std::vector<std::string> CHROME_ON_PATH_WINDOWS = {"chrome", "google-chrome", "chromium",
                                                         "chromium-browser"};
const std::vector<std::string> WINDOWS_PROGRAM_FOLDERS = {"PROGRAMFILES", "PROGRAMFILES(X86)",
                                                          "LOCALAPPDATA"};

std::string lowered_trimmed(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
      .trimmed()
      .toLower()
      .toStdString();
}

std::string text_member(const corvane::Json& entry, const char* key) {
  const auto member = entry.find(key);
  if (member == entry.end() || !member->is_string()) return {};
  return QString::fromStdString(member->get<std::string>()).trimmed().toStdString();
}

// If etld1 gives nothing or throws, the name stands for its own site, so the entry can still match
// by its exact name.
std::string site_of(const std::string& domain) {
  try {
    const std::string site = corvane::etld1(domain);
    return site.empty() ? domain : site;
  } catch (const std::exception&) {
    return domain;
  }
}

// The login page of the first entry, in stored order, whose site is `wanted`.
std::optional<std::string> saved_login_page(const corvane::Json* vault, const std::string& wanted) {
  if (vault == nullptr) return std::nullopt;
  const auto entries = vault->find("entries");
  if (entries == vault->end() || !entries->is_array()) return std::nullopt;
  for (const corvane::Json& entry : *entries) {
    if (!entry.is_object()) continue;
    const std::string domain = text_member(entry, "domain");
    // The stored domain is reduced to its site before the comparison: an entry for
    // accounts.example.com matches when `wanted` is example.com.
    if (domain.empty() || lowered_trimmed(site_of(domain)) != wanted) continue;
    std::string login_url = text_member(entry, "login_url");
    // An entry without a login page does not end the search; a later entry of the same site may
    // have one.
    if (!login_url.empty()) return login_url;
  }
  return std::nullopt;
}

std::string mac_opener(const ChromeLookup& lookup) {
  return lookup.file_exists("/usr/bin/open") ? "/usr/bin/open" : "open";
}

std::vector<std::string> first_on_path(const std::vector<std::string>& names,
                                       const std::string& url, const ChromeLookup& lookup) {
  for (const std::string& name : names) {
    if (lookup.on_path(name)) return {name, url};
  }
  return {};
}

}  // namespace

// `dom` is trimmed and lowered but not reduced to its registrable part, so the caller has to pass
// that part for entries of subdomains to match.
std::string _best_url_for_domain(const corvane::Json* vault, std::string_view dom) {
  const std::string site = lowered_trimmed(dom);
  try {
    if (const auto page = saved_login_page(vault, site))
      return server::ensure_http_url(*page, site);
  } catch (const std::exception&) {
    // Fall back to the site's root.
  }
  return server::ensure_http_url(site, site);
}

std::vector<std::string> chrome_command(const std::string& url, const ChromeLookup& lookup) {
  switch (lookup.platform) {
    case corvane::Platform::macOS:
      // `open` looks for Chrome by itself, so this case never gives an empty command.
      return {mac_opener(lookup), "-a", "Google Chrome", url};
    case corvane::Platform::Windows:
      for (const std::string& variable : WINDOWS_PROGRAM_FOLDERS) {
        const std::optional<std::string> folder = lookup.env(variable);
        // An empty variable is skipped like an unset one, since it would give a relative path.
        // With PROGRAMFILES set to C:\Program Files, the check is for C:\Program
        // Files\Google\Chrome\Application\chrome.exe.
        if (!folder || folder->empty()) continue;
        const fs::path chrome =
            fs::path(*folder) / "Google" / "Chrome" / "Application" / "chrome.exe";
        if (lookup.file_exists(chrome)) return {chrome.string(), url};
      }
      return first_on_path(CHROME_ON_PATH_WINDOWS, url, lookup);
    case corvane::Platform::Linux:
      return first_on_path(CHROME_ON_PATH_LINUX, url, lookup);
  }
  return {};
}

SiteOpener::SiteOpener(const server::Engine& engine, corvane::ProcessStarter start,
                       std::function<bool(const std::string& url)> default_handler,
                       ChromeLookup lookup)
    : engine_(engine),
      start_(std::move(start)),
      default_handler_(std::move(default_handler)),
      lookup_(std::move(lookup)) {}

// True means that the start did not throw, not that Chrome has shown the page.
bool SiteOpener::_qt_open_url_in_chrome(const std::string& url) const {
  if (!corvane::is_web_address(url)) return false;
  try {
    const std::vector<std::string> command = chrome_command(url, lookup_);
    if (command.empty()) return false;
    start_(command);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool SiteOpener::_qt_open_url_external(const std::string& url) const {
  if (!corvane::is_web_address(url)) return false;
  try {
    // The processes below are started only when the handler declines; if it throws, they are
    // skipped and the result is false.
    if (default_handler_(url)) return true;
    switch (lookup_.platform) {
      case corvane::Platform::macOS:
        start_({mac_opener(lookup_), url});
        return true;
      case corvane::Platform::Windows:
        // The URL protocol handler takes the address as data; a command shell would parse it.
        start_({"rundll32", "url.dll,FileProtocolHandler", url});
        return true;
      case corvane::Platform::Linux:
        return false;
    }
  } catch (const std::exception&) {
    // Not started: the caller reports that the site could not be opened.
  }
  return false;
}

bool SiteOpener::_open_domain_in_chrome(const std::string& dom) const {
  std::string url;
  try {
    // The callback returns the address by value, so nothing refers to the vault once the read is
    // over.
    url = engine_.read_vault(
        [&](const corvane::Json* vault) { return _best_url_for_domain(vault, dom); });
  } catch (const std::exception&) {
    url = server::ensure_http_url(dom, dom);
  }
  return _qt_open_url_in_chrome(url) || _qt_open_url_external(url);
}

bool open_with_desktop_services(const std::string& url) {
  // Strict parsing rejects a malformed address where the default mode would try to correct it.
  const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
  return parsed.isValid() && QDesktopServices::openUrl(parsed);
}

}  // namespace desktop
