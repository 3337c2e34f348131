/*
 * Checks how a URL or host name is reduced to its registrable domain, and which public suffix list
 * answers. The table cases call etld1 with the text alone, while the SuffixList tests load a list
 * from a file or take the built-in one and pass it to etld1. A missing or unusable file must lead
 * to the built-in list. The largest test derives hosts from every rule of the snapshot and demands
 * equal answers from the built-in list and from the same rules read as text.
 */
#include "corvane/sites/domain.hpp"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/case_name.hpp"
#include "support/temp_dir.hpp"

namespace corvane {
namespace {

// The expected text is the suffix plus one label, or a leading dot and the suffix when the input
// is itself a public suffix.
struct DomainCase {
  const char* name;
  const char* input;
  const char* etld1;
};

class Etld1 : public testing::TestWithParam<DomainCase> {};

TEST_P(Etld1, ReducesToTheRegistrableDomain) {
  EXPECT_EQ(etld1(GetParam().input), GetParam().etld1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Etld1,
    testing::Values(
        DomainCase{"full_url", "https://www.Example.co.uk:8443/path?q=1#f", "example.co.uk"},
        DomainCase{"host_with_blanks_and_capitals", "  MAIL.Google.COM ", "google.com"},
        DomainCase{"registrable_itself", "example.com", "example.com"},
        DomainCase{"public_suffix_itself", "co.uk", ".co.uk"},
        DomainCase{"top_level_itself", "com", ".com"},
        DomainCase{"leading_dot", ".www.example.com", "example.com"},
        DomainCase{"wildcard_rule", "a.b.c.bd", "b.c.bd"},
        DomainCase{"exception_rule", "www.ck", "www.ck"},
        DomainCase{"wildcard_without_exception", "x.y.ck", "x.y.ck"},
        DomainCase{"private_section_keeps_customers_apart", "alice.github.io", "alice.github.io"},
        DomainCase{"private_section_deeper", "www.alice.github.io", "alice.github.io"},
        DomainCase{"private_suffix_itself", "github.io", ".github.io"},
        DomainCase{"localhost", "localhost", "localhost"},
        DomainCase{"ipv4", "127.0.0.1", "127.0.0.1"},
        DomainCase{"ipv4_url_with_port", "http://192.168.1.20:8080/admin", "192.168.1.20"},
        DomainCase{"intranet_name", "wiki.corp", "wiki.corp"},
        DomainCase{"single_intranet_label", "intranet", "intranet"},
        DomainCase{"unicode_host", "www.\xe4\xbe\x8b\xe5\xad\x90.\xe4\xb8\xad\xe5\x9b\xbd",
                   "\xe4\xbe\x8b\xe5\xad\x90.\xe4\xb8\xad\xe5\x9b\xbd"},
        DomainCase{"punycode_host", "www.example.xn--fiqs8s", "example.xn--fiqs8s"},
        DomainCase{"empty", "", ""}),
    test_support::CaseName());

// Scheme, port, path and outer blanks go and letters become small, but the user part before the @
// stays in the result.
TEST(HostFrom, TakesTheBareHost) {
  EXPECT_EQ(_host_from("https://User@Example.COM:443/a/b"), "user@example.com");
  EXPECT_EQ(_host_from("Example.com/path"), "example.com");
  EXPECT_EQ(_host_from(" host:99 "), "host");
}

TEST(SuffixList, MissingSnapshotFallsBackToTheBuiltInOne) {
  test_support::TempDir temp;
  const auto list = PublicSuffixList::load(temp / "missing.dat");
  // The description names the file that was asked for even though the built-in list answers, and
  // "exists=False" shows the difference.
  EXPECT_EQ(list->description(), "psl=" + (temp / "missing.dat").string() + " (exists=False)");
  EXPECT_EQ(etld1(*list, "www.example.co.uk"), "example.co.uk");
  EXPECT_EQ(PublicSuffixList::load(std::nullopt)->description(), "psl=builtin");
}

TEST(SuffixList, UsesTheGivenSnapshotFile) {
  test_support::TempDir temp;
  // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
  // closed before load reads it.
  std::ofstream(temp / "tiny.dat")
      << "// ===BEGIN ICANN DOMAINS===\ntest\n// ===END ICANN DOMAINS===\n";
  const auto list = PublicSuffixList::load(temp / "tiny.dat");
  EXPECT_EQ(list->description(), "psl=" + (temp / "tiny.dat").string() + " (exists=True)");
  EXPECT_EQ(etld1(*list, "a.b.test"), "b.test");
  EXPECT_EQ(etld1(*list, "www.example.com"), "www.example.com");  // "com" is not in this list
}

TEST(SuffixList, UnusableSnapshotFileFallsBackToTheBuiltInOne) {
  test_support::TempDir temp;
  std::ofstream(temp / "empty.dat") << "// nothing but a comment\n";
  const auto list = PublicSuffixList::load(temp / "empty.dat");
  EXPECT_EQ(etld1(*list, "www.example.co.uk"), "example.co.uk");
}

// Gives an empty string if the snapshot can't be opened, which the comparison test below rules out
// before it goes on.
std::string snapshot_text() {
  std::ifstream in(CORVANE_PSL_SNAPSHOT, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Hosts at, under and two labels under every rule of the snapshot (wildcards and exceptions
// reduced to the labels they name).
std::vector<std::string> hosts_around_every_rule(const std::string& rules) {
  std::vector<std::string> hosts;
  std::istringstream lines(rules);
  for (std::string rule; std::getline(lines, rule);) {
    // Keeps the text up to the first blank, which also drops a carriage return at the line's end.
    // With no blank, find_first_of gives npos and the whole line stays.
    rule = rule.substr(0, rule.find_first_of(" \t\r"));
    if (rule.empty() || rule.starts_with("//")) continue;
    if (rule.starts_with("!")) rule.erase(0, 1);
    if (rule.starts_with("*.")) rule.erase(0, 2);
    // The rule "*.ck" gives "ck", "x.ck" and "a.x.ck": the bare name, a host that matches the
    // wildcard, and one a label deeper.
    for (const char* prefix : {"", "x.", "a.x."}) hosts.push_back(prefix + rule);
  }
  return hosts;
}

// The built-in list is an automaton compiled from the snapshot at build time; the snapshot read
// as text rules must answer every host alike.
TEST(SuffixList, BuiltInListAnswersAsTheSnapshotRulesDo) {
  test_support::TempDir temp;
  const std::string rules = snapshot_text();
  ASSERT_FALSE(rules.empty());
  // One rule more, so that the file is read as text rules rather than taken for the built-in
  // snapshot, and so that a fallback to the built-in list would show.
  std::ofstream(temp / "as_text.dat") << rules << "only-in-the-text-copy\n";
  const auto as_text = PublicSuffixList::load(temp / "as_text.dat");
  const auto built_in = PublicSuffixList::load(std::nullopt);
  // These two checks prove that the lists differ. The text copy knows the added rule and keeps one
  // label before it; the built-in list has no such rule and returns the host whole. Without them
  // the loop could compare one list with itself.
  ASSERT_EQ(etld1(*as_text, "a.b.only-in-the-text-copy"), "b.only-in-the-text-copy");
  ASSERT_EQ(etld1(*built_in, "a.b.only-in-the-text-copy"), "a.b.only-in-the-text-copy");

  const std::vector<std::string> hosts = hosts_around_every_rule(rules);
  // Each rule gives three hosts, so this needs at least 6,667 rules and fails if the snapshot was
  // cut short or its lines were skipped.
  ASSERT_GT(hosts.size(), 20'000u);
  for (const std::string& host : hosts) {
    ASSERT_EQ(etld1(*built_in, host), etld1(*as_text, host)) << host;
  }
}

// The text is unchanged here, with no added rule, yet the description must still name the given
// path and not say "builtin".
TEST(SuffixList, AnInstalledCopyOfTheBuiltInSnapshotIsUsedUnderItsOwnName) {
  test_support::TempDir temp;
  std::ofstream(temp / "psl_snapshot.dat") << snapshot_text();
  const auto list = PublicSuffixList::load(temp / "psl_snapshot.dat");
  EXPECT_EQ(list->description(), "psl=" + (temp / "psl_snapshot.dat").string() + " (exists=True)");
  EXPECT_EQ(etld1(*list, "www.example.co.uk"), "example.co.uk");
  EXPECT_EQ(etld1(*list, "www.alice.github.io"), "alice.github.io");
}

// Only the prefix is checked, so the test holds whichever list is the default.
TEST(SuffixList, DefaultSnapshotDescribesItself) {
  EXPECT_TRUE(psl_info().starts_with("psl=")) << psl_info();
}

}  // namespace
}  // namespace corvane
