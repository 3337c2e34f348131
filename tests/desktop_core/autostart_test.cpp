/*
 * Checks how starting at login is switched on, read back and switched off on macOS, Windows and
 * Linux. An AutostartSystem stands in for the machine: it names the platform and the executable
 * and brings the home folder, command runner, registry fake or environment lookup that the
 * platform needs. The tests that change something call set(true), look at what was stored, then
 * call set(false) and expect the registration to be gone. The property list, the launchctl
 * commands and the Exec line are also checked directly as plain values.
 */
#include "ui_qt/core/system/autostart.hpp"

#include <gtest/gtest.h>

#include <QProcess>
#include <QXmlStreamReader>
#include <fstream>

#include "support/case_name.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using desktop::Autostart;
using desktop::AutostartSystem;

// A file that can't be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(MacLaunchAgent, PropertyListHoldsExactlyTheKeysInOrder) {
  // The ampersand has to be escaped in the XML. Left raw, it would make the parser stop with an
  // error.
  const QString plist =
      desktop::mac_launch_agent_plist("/Applications/T & V.app/talvane", "/Users/ann");
  QXmlStreamReader xml(plist);
  QStringList keys;
  QStringList strings;
  // Counts the open dict elements. The outer dict is depth 1, so keys of a dict nested in it are
  // at depth 2 and are not collected.
  int depth = 0;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == u"dict") ++depth;
    if (xml.isEndElement() && xml.name() == u"dict") --depth;
    // readElementText leaves the reader on the closing tag, so the next check can't match the same
    // element and the loop carries on behind it.
    if (xml.isStartElement() && xml.name() == u"key" && depth == 1) keys << xml.readElementText();
    // Strings are taken at every depth in document order, which is why the search path from the
    // first key comes before the label.
    if (xml.isStartElement() && xml.name() == u"string") strings << xml.readElementText();
  }
  // atEnd also turns true on a parse error, so without this check a broken document would look
  // like a short one.
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(keys, QStringList({"EnvironmentVariables", "KeepAlive", "Label", "ProcessType",
                               "ProgramArguments", "RunAtLoad", "WorkingDirectory"}));
  EXPECT_EQ(strings, QStringList({"/usr/bin:/bin:/usr/sbin:/sbin", "local.talvane.autostart",
                                  "Interactive", "/Applications/T & V.app/talvane", "/Users/ann"}));
  // Booleans are empty elements that the loop doesn't collect, so the raw text ties each one to
  // its key.
  EXPECT_TRUE(plist.contains("<key>KeepAlive</key>\n\t<false/>"));
  EXPECT_TRUE(plist.contains("<key>RunAtLoad</key>\n\t<true/>"));
}

TEST(MacLaunchAgent, LaunchctlSequences) {
  using Commands = std::vector<QStringList>;
  // bootout comes first so that a job left from an earlier registration doesn't block bootstrap.
  // These two take the user's domain and the file, while enable and kickstart take the domain
  // joined with the label, here gui/501/local.talvane.autostart.
  EXPECT_EQ(desktop::mac_launchctl_commands(true, "/bin/launchctl", 501, "/p.plist"),
            Commands({{"/bin/launchctl", "bootout", "gui/501", "/p.plist"},
                      {"/bin/launchctl", "bootstrap", "gui/501", "/p.plist"},
                      {"/bin/launchctl", "enable", "gui/501/local.talvane.autostart"},
                      {"/bin/launchctl", "kickstart", "-k", "gui/501/local.talvane.autostart"}}));
  EXPECT_EQ(desktop::mac_launchctl_commands(false, "launchctl", 501, "/p.plist"),
            Commands({{"launchctl", "disable", "gui/501/local.talvane.autostart"},
                      {"launchctl", "bootout", "gui/501", "/p.plist"}}));
}

TEST(MacLaunchAgent, EnableWritesTheFileAndRunsTheSequenceDisableRemovesIt) {
  const test_support::TempDir home;
  std::vector<QStringList> ran;
  // The run callback records each command instead of starting it, so no real launchctl job is
  // touched. It holds a reference to ran, which therefore has to be declared first.
  const Autostart autostart(
      AutostartSystem{.platform = corvane::Platform::macOS,
                      .executable = "/Applications/Talvane.app/talvane",
                      .home = home.path(),
                      .uid = 501,
                      .run = [&](const QStringList& c) { ran.push_back(c); }});
  const fs::path plist = home.path() / "Library/LaunchAgents/local.talvane.autostart.plist";
  EXPECT_EQ(autostart._mac_launchagent_plist_path(), plist);
  EXPECT_FALSE(autostart._autostart_current());
  for (int round = 0; round < 2; ++round) {  // enabling twice rewrites and re-registers
    ASSERT_TRUE(autostart.set(true));
    EXPECT_TRUE(autostart._autostart_current());
    EXPECT_EQ(QString::fromStdString(read_text(plist)),
              desktop::mac_launch_agent_plist("/Applications/Talvane.app/talvane",
                                              QString::fromStdString(home.path().string())));
  }
  // Two rounds of four commands each, counted before the disable below can add its own.
  EXPECT_EQ(ran.size(), 8u);
  // The temporary name must not stay behind in the folder once the property list is in place.
  EXPECT_FALSE(fs::exists(home.path() / "Library/LaunchAgents/local.talvane.autostart.tmp"));
  ASSERT_TRUE(autostart.set(false));
  EXPECT_FALSE(autostart._autostart_current());
  EXPECT_TRUE(autostart.set(false));  // nothing registered: still fine
}

// Holds the run values in a map in place of the registry. With read_only set, set and remove throw
// before they touch the map while get still answers, like a key that may be read but not changed.
class FakeRunKey : public desktop::RunKey {
 public:
  std::optional<QString> get(const QString& name) override {
    const auto it = values.find(name);
    return it == values.end() ? std::nullopt : std::optional(it->second);
  }
  void set(const QString& name, const QString& data) override {
    if (read_only) throw std::runtime_error("access denied");
    values[name] = data;
  }
  void remove(const QString& name) override {
    if (read_only) throw std::runtime_error("access denied");
    values.erase(name);
  }
  std::map<QString, QString> values;
  bool read_only = false;
};

TEST(WindowsRunValue, QuotedExecutableUnderTalvane) {
  FakeRunKey key;
  const Autostart autostart(AutostartSystem{.platform = corvane::Platform::Windows,
                                            .executable = "C:/Program Files/Talvane/talvane.exe",
                                            .run_key = &key});
  ASSERT_TRUE(autostart.set(true));
  // The path holds a blank, so the stored command needs its own quotes to be taken as one program
  // name.
  EXPECT_EQ(key.values.at("Talvane"), "\"C:/Program Files/Talvane/talvane.exe\"");
  EXPECT_TRUE(autostart._autostart_current());
  ASSERT_TRUE(autostart.set(false));
  EXPECT_FALSE(autostart._autostart_current());
  // A refused write has to come back as false from set. An exception that got out would fail the
  // test.
  key.read_only = true;
  EXPECT_FALSE(autostart.set(true));
}

// Exec= quoting by the desktop-entry rules, for paths a user may install to.
struct ExecCase {
  std::string name;
  QString executable;
  // Expected text after Exec=, including the outer quotes where the path needs them.
  QString exec_line;
};

class XdgExecTest : public testing::TestWithParam<ExecCase> {};

TEST_P(XdgExecTest, QuotesByTheDesktopEntryRules) {
  // The line breaks on both sides pin the whole line, so a missing quote or extra text fails.
  EXPECT_TRUE(desktop::xdg_autostart_entry(GetParam().executable)
                  .contains("\nExec=" + GetParam().exec_line + "\n"));
}

// A blank calls for quotes alone. Inside quotes a dollar or a double quote needs a backslash, and
// the string escaping of desktop files doubles that backslash, so a$b becomes a\\$b in the file. A
// percent sign would start a field code and is doubled, which needs no quotes.
INSTANTIATE_TEST_SUITE_P(
    Table, XdgExecTest,
    testing::Values(ExecCase{"plain", "/usr/bin/talvane", "/usr/bin/talvane"},
                    ExecCase{"blank", "/opt/my apps/talvane", "\"/opt/my apps/talvane\""},
                    ExecCase{"dollar_and_quote", "/opt/a$b\"c/talvane",
                             "\"/opt/a\\\\$b\\\\\"c/talvane\""},
                    ExecCase{"percent", "/opt/100%/talvane", "/opt/100%%/talvane"}),
    test_support::CaseName());

TEST(XdgAutostart, EntryIsValidReadBackAndRemoved) {
  const test_support::TempDir config;
  const std::map<std::string, std::string> env{{"XDG_CONFIG_HOME", config.path().string()}};
  const Autostart autostart(
      AutostartSystem{.platform = corvane::Platform::Linux,
                      .env = [&](const std::string& name) -> std::optional<std::string> {
                        // Only XDG_CONFIG_HOME is known here, so the entry has to land in the
                        // temporary folder and nothing can fall back to a real home.
                        const auto it = env.find(name);
                        return it == env.end() ? std::nullopt : std::optional(it->second);
                      },
                      .executable = "/opt/my apps/talvane"});
  const fs::path entry = config.path() / "autostart" / "talvane.desktop";
  EXPECT_FALSE(autostart._autostart_current());
  ASSERT_TRUE(autostart.set(true));
  EXPECT_TRUE(autostart._autostart_current());
  QProcess validate;
  validate.start("desktop-file-validate", {QString::fromStdString(entry.string())});
  // Also false when the validator can't be started, so the tool must be installed for this test to
  // pass.
  ASSERT_TRUE(validate.waitForFinished(60000));
  EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
  // The message above is built only if its check fails, so on success the output is still unread
  // here. That way a warning with exit code 0 fails too.
  EXPECT_TRUE(validate.readAllStandardOutput().isEmpty());
  const std::string text = read_text(entry);
  for (const char* line :
       {"Type=Application\n", "Name=Talvane\n", "Exec=\"/opt/my apps/talvane\"\n",
        "X-GNOME-Autostart-enabled=true\n", "Icon=org.talvane.Talvane\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  ASSERT_TRUE(autostart.set(false));
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_FALSE(autostart._autostart_current());
}

TEST(XdgAutostart, DefaultFolderIsUnderHome) {
  // With XDG_CONFIG_HOME unset, the folder is .config below HOME.
  EXPECT_EQ(desktop::xdg_autostart_path([](const std::string& name) -> std::optional<std::string> {
              if (name == "HOME") return "/home/ann";
              return std::nullopt;
            }),
            fs::path("/home/ann/.config/autostart/talvane.desktop"));
}

}  // namespace
