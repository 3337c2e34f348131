#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "corvane/platform/platform.hpp"

namespace desktop {

// Starting Talvane when the user logs in, registered with the system the way each one expects:
// a per-user launchd agent on macOS, a Run value on Windows, an XDG autostart entry on Linux.
// Every file body and command line is plain data here, so each system's form is checked on any.

inline constexpr const char* MAC_LAUNCH_AGENT_LABEL = "local.talvane.autostart";

// The launch agent's property list for the running program.
QString mac_launch_agent_plist(const QString& executable, const QString& home);

// The launchctl command lines that enable or disable the agent, in order.
std::vector<QStringList> mac_launchctl_commands(bool enable, const QString& tool, unsigned uid,
                                                const QString& plist_path);

// The Run value's data: the executable's path in double quotes.
QString _autostart_cmdline(const QString& executable);

// The XDG autostart entry that starts `executable`.
QString xdg_autostart_entry(const QString& executable);

// $XDG_CONFIG_HOME/autostart/talvane.desktop, ~/.config/autostart/talvane.desktop by default.
std::filesystem::path xdg_autostart_path(const corvane::EnvLookup& env);

// The current user's Run key, as the Windows form needs it; a fake in tests elsewhere.
class RunKey {
 public:
  virtual ~RunKey() = default;
  virtual std::optional<QString> get(const QString& name) = 0;
  // Each raises std::runtime_error when the key cannot be opened or written.
  virtual void set(const QString& name, const QString& data) = 0;
  virtual void remove(const QString& name) = 0;
};

// Runs a program to its end, output discarded, status ignored (launchctl).
using CommandRunner = std::function<void(const QStringList& command)>;

struct AutostartSystem {
  corvane::Platform platform = corvane::current_platform();
  corvane::EnvLookup env = corvane::process_env;
  std::filesystem::path executable{};
  std::filesystem::path home{};
  unsigned uid = 0;
  QString launchctl = QStringLiteral("launchctl");
  CommandRunner run{};
  RunKey* run_key = nullptr;  // Windows only
};

// The registration for one system.
class Autostart {
 public:
  explicit Autostart(AutostartSystem system);

  // Every system here has a form: Linux through XDG autostart.
  bool _autostart_supported() const { return true; }
  // Whether the registration exists now (read back from the system, never remembered).
  bool _autostart_current() const;
  // Registers or removes; false when the system refused.
  bool set(bool enabled) const;

  std::filesystem::path _mac_launchagent_plist_path() const;

 private:
  bool mac_set(bool enabled) const;
  bool win_set(bool enabled) const;
  bool xdg_set(bool enabled) const;

  AutostartSystem system_;
};

// This user's system, with the running program.
AutostartSystem this_system_autostart();

}  // namespace desktop
