/*
 * Turns outside text into a browser start: _open_url trims and filters the address, has
 * browser_command build the argument list and hands that list to the caller's starter.
 * Environment, platform and lookup are passed in as well; program_on_path steps in only when no
 * lookup is given.
 */
#include "corvane/platform/launcher.hpp"

#include <stdexcept>

#include "corvane/text/unicode_text.hpp"

namespace corvane {

bool is_web_address(std::string_view url) {
  const std::string lower = to_lower(url.substr(0, 8));
  return lower.starts_with("https://") || lower.starts_with("http://");
}

std::vector<std::string> browser_command(Platform platform, std::string_view browser,
                                         const std::string& url, const ProgramLookup& find) {
  const std::string choice = to_lower(trim(browser));
  switch (platform) {
    case Platform::macOS:
      if (choice == "edge") return {"open", "-a", "Microsoft Edge", url};
      if (choice == "default") return {"open", url};
      return {"open", "-a", "Google Chrome", url};
    case Platform::Windows:
      // Started through CreateProcess: the program is looked up on the path, no shell.
      if (choice == "edge") return {"msedge.exe", url};
      if (choice == "default") return {"explorer.exe", url};
      return {"chrome.exe", url};
    case Platform::Linux:
      break;
  }
  // Returned without a lookup, so an absent xdg-open shows only when the starter runs.
  if (choice == "default") return {"xdg-open", url};
  const std::vector<std::string> candidates =
      choice == "edge" ? std::vector<std::string>{"microsoft-edge"}
                       : std::vector<std::string>{"google-chrome", "google-chrome-stable",
                                                  "chromium", "chromium-browser"};
  // The order is the preference: the first name found wins.
  for (const std::string& program : candidates) {
    if (find(program)) return {program, url};
  }
  return {};
}

void _open_url(std::string_view url, const EnvLookup& env, const ProcessStarter& start,
               Platform platform, const ProgramLookup& find) {
  const std::string target = trim(url);
  if (target.empty() || !is_web_address(target)) return;
  const std::string browser = env("TALVANE_BROWSER").value_or("chrome");
  // Calling an empty std::function would throw, so the default lookup replaces it here.
  const std::vector<std::string> command =
      browser_command(platform, browser, target, find ? find : program_on_path);
  if (command.empty()) throw std::runtime_error("no browser to open the address with");
  start(command);
}

}  // namespace corvane
