/*
 * Turns the start-at-login setting into the form the platform reads: a plist driven through
 * launchctl, a value under the Run key, or a desktop entry. The free functions compose text,
 * command lines and paths, while Autostart picks the form from system_.platform and applies it
 * through files, the injected runner or the injected key. this_system_autostart supplies this
 * machine's values. No on/off flag is kept, so a query looks at the file or value that an earlier
 * set left behind.
 */
#include "ui_qt/core/system/autostart.hpp"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <system_error>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "corvane/platform/install_dirs.hpp"

namespace desktop {
namespace {

namespace fs = std::filesystem;

const QString RUN_VALUE_NAME = QStringLiteral("Talvane");
// Characters after which a desktop entry's Exec argument must be quoted.
const QString EXEC_RESERVED = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

QString q(const fs::path& path) {
  return QString::fromStdString(path.string());
}

// One Exec argument by the desktop-entry rules: quoted when it holds a reserved character, with
// ", `, $ and \ escaped inside the quotes; then the value's own escaping of \ and of %.
QString exec_argument(const QString& argument) {
  // For example, /opt/a b$c holds a space and a $, so it is quoted as "/opt/a b\$c", and the
  // doubling below then makes it "/opt/a b\\$c". A plain path such as /usr/bin/x comes back
  // unchanged.
  QString quoted = argument;
  if (std::any_of(argument.begin(), argument.end(),
                  [](QChar c) { return EXEC_RESERVED.contains(c); })) {
    quoted.clear();
    for (const QChar c : argument) {
      if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
      quoted += c;
    }
    quoted = u'"' + quoted + u'"';
  }
  quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
  quoted.replace(QStringLiteral("%"), QStringLiteral("%%"));
  return quoted;
}

// Writes `text` to `temporary` beside `path`, then renames it over `path`: a reader sees the old
// file or the new one, never half of one.
bool write_atomically(const fs::path& path, const fs::path& temporary, const QString& text) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return false;
  QFile file(q(temporary));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const QByteArray bytes = text.toUtf8();
  // A short write or a failed flush counts as failure, so a truncated temporary is not renamed
  // into place.
  const bool written = file.write(bytes) == bytes.size() && file.flush();
  file.close();
  if (written) fs::rename(temporary, path, error);
  const bool replaced = written && !error;
  // The outcome is settled before this cleanup, since remove reuses error and would overwrite the
  // rename's failure.
  if (!replaced) fs::remove(temporary, error);
  return replaced;
}

fs::path with_extension(fs::path path, const char* extension) {
  return path.replace_extension(extension);
}

bool file_present(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

// The command must hold at least the program name, as first() requires a non-empty list. The wait
// has no time limit, so the caller blocks until the program exits, and a sequence of commands runs
// strictly one after another.
void run_discarding_output(const QStringList& command) {
  QProcess process;
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.start(command.first(), command.mid(1));
  process.waitForFinished(-1);  // a command that cannot start ends here at once
}

}  // namespace

// One arg() call fills in the three values in a single pass, so a path that contains %1 or %3 is
// not expanded again. The escaping keeps the XML well-formed: the & in a folder named A&B would
// otherwise break the document.
QString mac_launch_agent_plist(const QString& executable, const QString& home) {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
             "<plist version=\"1.0\">\n"
             "<dict>\n"
             "\t<key>EnvironmentVariables</key>\n"
             "\t<dict>\n"
             "\t\t<key>PATH</key>\n"
             "\t\t<string>/usr/bin:/bin:/usr/sbin:/sbin</string>\n"
             "\t</dict>\n"
             "\t<key>KeepAlive</key>\n"
             "\t<false/>\n"
             "\t<key>Label</key>\n"
             "\t<string>%1</string>\n"
             "\t<key>ProcessType</key>\n"
             "\t<string>Interactive</string>\n"
             "\t<key>ProgramArguments</key>\n"
             "\t<array>\n"
             "\t\t<string>%2</string>\n"
             "\t</array>\n"
             "\t<key>RunAtLoad</key>\n"
             "\t<true/>\n"
             "\t<key>WorkingDirectory</key>\n"
             "\t<string>%3</string>\n"
             "</dict>\n"
             "</plist>\n")
      .arg(QString::fromLatin1(MAC_LAUNCH_AGENT_LABEL), executable.toHtmlEscaped(),
           home.toHtmlEscaped());
}

std::vector<QStringList> mac_launchctl_commands(bool enable, const QString& tool, unsigned uid,
                                                const QString& plist_path) {
  // For uid 501 the domain is gui/501 and the service gui/501/local.talvane.autostart.
  const QString domain = QStringLiteral("gui/%1").arg(uid);
  const QString service = domain + u'/' + QString::fromLatin1(MAC_LAUNCH_AGENT_LABEL);
  if (enable) {
    // An agent still loaded from an earlier registration is unloaded first, because launchd
    // refuses to bootstrap a label that is already loaded.
    return {{tool, "bootout", domain, plist_path},
            {tool, "bootstrap", domain, plist_path},
            {tool, "enable", service},
            {tool, "kickstart", "-k", service}};
  }
  return {{tool, "disable", service}, {tool, "bootout", domain, plist_path}};
}

QString _autostart_cmdline(const QString& executable) {
  return u'"' + executable + u'"';
}

QString xdg_autostart_entry(const QString& executable) {
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Talvane\n"
             "Comment=Start the password manager when you log in\n"
             "Exec=%1\n"
             "Icon=org.talvane.Talvane\n"
             "Terminal=false\n"
             "X-GNOME-Autostart-enabled=true\n")
      .arg(exec_argument(executable));
}

fs::path xdg_autostart_path(const corvane::EnvLookup& env) {
  fs::path config;
  // A variable that is set but empty counts as unset.
  if (const auto configured = env("XDG_CONFIG_HOME"); configured && !configured->empty()) {
    config = *configured;
  } else {
    config = fs::path(env("HOME").value_or("")) / ".config";
  }
  return config / "autostart" / "talvane.desktop";
}

// run_key stays a borrowed pointer, so the key it points to must outlive this object.
Autostart::Autostart(AutostartSystem system) : system_(std::move(system)) {}

fs::path Autostart::_mac_launchagent_plist_path() const {
  return system_.home / "Library" / "LaunchAgents" /
         (std::string(MAC_LAUNCH_AGENT_LABEL) + ".plist");
}

// On macOS and Linux the file's presence is the whole test; whether launchd has the agent loaded
// is not asked. On Windows a missing key object and a failed read both count as not registered.
bool Autostart::_autostart_current() const {
  switch (system_.platform) {
    case corvane::Platform::macOS:
      return file_present(_mac_launchagent_plist_path());
    case corvane::Platform::Windows:
      try {
        return system_.run_key != nullptr && system_.run_key->get(RUN_VALUE_NAME).has_value();
      } catch (const std::exception&) {
        return false;
      }
    case corvane::Platform::Linux:
      return file_present(xdg_autostart_path(system_.env));
  }
  return false;
}

bool Autostart::set(bool enabled) const {
  switch (system_.platform) {
    case corvane::Platform::macOS:
      return mac_set(enabled);
    case corvane::Platform::Windows:
      return win_set(enabled);
    case corvane::Platform::Linux:
      return xdg_set(enabled);
  }
  return false;
}

// The runner reports no status, so false here means that the folder or the plist could not be
// written; what launchctl made of its commands does not show in the result.
bool Autostart::mac_set(bool enabled) const {
  const fs::path plist = _mac_launchagent_plist_path();
  std::error_code error;
  fs::create_directories(plist.parent_path(), error);
  if (error) return false;
  if (enabled) {
    if (!write_atomically(plist, with_extension(plist, ".tmp"),
                          mac_launch_agent_plist(q(system_.executable), q(system_.home)))) {
      return false;
    }
  }
  // Both bootstrap and bootout are given the plist's path, which is why enabling writes the file
  // before this loop and disabling deletes it after.
  for (const QStringList& command :
       mac_launchctl_commands(enabled, system_.launchctl, system_.uid, q(plist))) {
    if (system_.run) system_.run(command);
  }
  if (!enabled) fs::remove(plist, error);  // already gone is as good
  return true;
}

bool Autostart::win_set(bool enabled) const {
  if (system_.run_key == nullptr) return false;
  try {
    if (enabled) {
      system_.run_key->set(RUN_VALUE_NAME, _autostart_cmdline(q(system_.executable)));
    } else {
      system_.run_key->remove(RUN_VALUE_NAME);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool Autostart::xdg_set(bool enabled) const {
  const fs::path entry = xdg_autostart_path(system_.env);
  if (enabled) {
    return write_atomically(entry, entry.string() + ".tmp",
                            xdg_autostart_entry(q(system_.executable)));
  }
  std::error_code error;
  // Removing an entry that does not exist sets no error, so disabling twice still returns true.
  fs::remove(entry, error);
  return !error;
}

// platform and env keep their defaults, and run_key stays null: on Windows the caller has to
// supply a key, or set returns false and the state reads as off.
AutostartSystem this_system_autostart() {
  AutostartSystem system;
  system.executable = corvane::running_executable();
  system.home = QDir::homePath().toStdString();
#if !defined(_WIN32)
  system.uid = static_cast<unsigned>(::getuid());
#endif
  system.launchctl = file_present("/bin/launchctl") ? QStringLiteral("/bin/launchctl")
                                                    : QStringLiteral("launchctl");
  system.run = run_discarding_output;
  return system;
}

}  // namespace desktop
