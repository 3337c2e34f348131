#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/platform/platform.hpp"

namespace corvane {

// Opening a web address in the user's browser for a one-click login. The command line for each
// system is plain data (browser_command) so every form can be checked anywhere; starting it is
// the caller's ProcessStarter.

// Starts a program without waiting for it, its output discarded; the arguments are passed as
// they are, never through a shell. Throws std::runtime_error when the program cannot be started.
using ProcessStarter = std::function<void(const std::vector<std::string>& arguments)>;
// Whether a program of that name can be found on the search path.
using ProgramLookup = std::function<bool(const std::string& name)>;

// The page that wakes the browser (and with it the extension) before the target is opened.
inline constexpr const char* DEFAULT_WAKE_URL = "https://duckduckgo.com/";

// True for an http:// or https:// address: the only kind the launcher opens, so that outside
// text can never be read as an option or a local file.
bool is_web_address(std::string_view url);

// The command that opens `url` in the browser named by TALVANE_BROWSER's value ("chrome" when
// unset; "edge", "default", anything else counts as "chrome"); empty when no such browser is
// installed (Linux looks the candidates up with `find`).
std::vector<std::string> browser_command(Platform platform, std::string_view browser,
                                         const std::string& url, const ProgramLookup& find);

// Opens a web address: trims it, ignores empty text and anything but http(s), chooses the
// browser from TALVANE_BROWSER and starts it. Throws when the browser cannot be started.
void _open_url(std::string_view url, const EnvLookup& env, const ProcessStarter& start,
               Platform platform = current_platform(), const ProgramLookup& find = {});

// Whether `name` is an executable file in one of the directories of $PATH.
bool program_on_path(const std::string& name);

// The real ProcessStarter: a detached process with standard streams on /dev/null.
void start_detached_process(const std::vector<std::string>& arguments);

}  // namespace corvane
