#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/platform/launcher.hpp"
#include "corvane/platform/platform.hpp"
#include "corvane/text/json_text.hpp"

namespace server {
class Engine;
}

namespace desktop {

// Opening a saved site in the browser from the desktop, without the extension: the saved login
// page when there is one, else the site's root over https; Chrome first (the extension lives
// there), then the system's handler for web addresses. Only http and https addresses are ever
// opened, each passed as one argument, never through a shell.

// The address to open for a registrable domain, from the vault document (null: none loaded).
std::string _best_url_for_domain(const corvane::Json* vault, std::string_view dom);

// What the Chrome attempt needs of the system; each piece replaceable so that every system's
// command line can be checked anywhere.
struct ChromeLookup {
  corvane::Platform platform = corvane::current_platform();
  corvane::EnvLookup env = corvane::process_env;
  corvane::ProgramLookup on_path = corvane::program_on_path;
  std::function<bool(const std::filesystem::path&)> file_exists = [](const auto& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored);
  };
};

// The command line that opens `url` in Chrome on that system; empty when there is no Chrome.
std::vector<std::string> chrome_command(const std::string& url, const ChromeLookup& lookup);

class SiteOpener {
 public:
  // `default_handler` hands a web address to the system (QDesktopServices in the program).
  SiteOpener(const server::Engine& engine, corvane::ProcessStarter start,
             std::function<bool(const std::string& url)> default_handler, ChromeLookup lookup = {});

  bool _qt_open_url_in_chrome(const std::string& url) const;
  bool _qt_open_url_external(const std::string& url) const;
  // Best address, Chrome first, then the default handler; true when either took it.
  bool _open_domain_in_chrome(const std::string& dom) const;

 private:
  const server::Engine& engine_;
  corvane::ProcessStarter start_;
  std::function<bool(const std::string&)> default_handler_;
  ChromeLookup lookup_;
};

// The system's handler for web addresses, through Qt.
bool open_with_desktop_services(const std::string& url);

}  // namespace desktop
