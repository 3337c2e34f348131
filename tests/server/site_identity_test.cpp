/*
 * Checks the functions that turn loosely written addresses into a site name, an address to open or
 * a login URL to store, and the text normaliser _norm. Three tables share one row type: a row's
 * input, with a fallback site for the two URL functions, goes through one call and is compared
 * with an exact string. An empty string is an ordinary answer for input that yields nothing
 * usable. The SafeEtld1 rows run twice, once alone and once among hundreds of other sites.
 */
#include "server/login/site_identity.hpp"

#include <gtest/gtest.h>

#include "support/case_name.hpp"

namespace server {
namespace {

// The fallback is the site used when the input is empty or only a path; the SafeEtld1 tests do not
// read it.
struct Case {
  const char* name;
  const char* input;
  const char* fallback;
  const char* expected;
};

class SafeEtld1 : public testing::TestWithParam<Case> {};

TEST_P(SafeEtld1, GivesTheCanonicalSiteOrEmpty) {
  EXPECT_EQ(_safe_etld1(std::string_view(GetParam().input)), GetParam().expected);
}

// The answer is not always a registrable domain. IP addresses come back without brackets or port,
// an unknown single label stays whole, and a bare public suffix gets a leading dot, so co.uk gives
// .co.uk. Since github.io counts as a suffix itself, alice.github.io is kept whole and two
// customers there do not share one site.
INSTANTIATE_TEST_SUITE_P(
    Table, SafeEtld1,
    testing::Values(
        Case{"empty", "", "", ""}, Case{"blank", "  \t ", "", ""},
        Case{"host", " WWW.Example.COM ", "", "example.com"},
        Case{"url_with_user_and_port", "https://user:pw@Sub.Example.com:99/x?y#z", "",
             "example.com"},
        Case{"bracketed_ipv6_with_port", "https://[2001:DB8::1]:8443/x", "", "2001:db8::1"},
        Case{"bracketed_loopback_ipv6", "http://[::1]:8765/", "", "::1"},
        Case{"bare_ipv6", "::1", "", "::1"},
        Case{"bare_full_ipv6", "2001:db8::1", "", "2001:db8::1"},
        Case{"ipv4_url", "http://10.0.0.7:8080/", "", "10.0.0.7"},
        Case{"unknown_single_label", "intranet", "", "intranet"},
        Case{"localhost_url", "http://localhost:3000/", "", "localhost"},
        Case{"url_without_host", "file:///etc/passwd", "", ""},
        Case{"public_suffix", "co.uk", "", ".co.uk"},
        Case{"private_suffix_customer", "https://alice.github.io/", "", "alice.github.io"}),
    test_support::CaseName());

// The answers a thread remembers never differ from the first ones, however many sites are asked
// in between.
TEST_P(SafeEtld1, GivesTheSameSiteWhenAskedAgainAmongManyOthers) {
  // Each round asks for the row's input and then for 300 different hosts that reduce to
  // example.org, so the later rounds meet whatever the earlier calls left remembered. An answer
  // kept under the wrong input would show up here.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(_safe_etld1(std::string_view(GetParam().input)), GetParam().expected)
        << "round " << round;
    for (int other = 0; other < 300; ++other) {
      ASSERT_EQ(_safe_etld1("www.site" + std::to_string(other) + ".example.org"), "example.org");
    }
  }
}

// The address has 300 one-letter labels before Example.com, 620 characters in all. The second call
// must match the first, whether or not so long an input is remembered.
TEST(SafeEtld1, ReducesALongAddressEveryTime) {
  std::string address = "https://";
  for (int label = 0; label < 300; ++label) address += "x.";
  address += "Example.com/";
  EXPECT_EQ(_safe_etld1(address), "example.com");
  EXPECT_EQ(_safe_etld1(address), "example.com");
}

// A number is read as its text, so 42 gives "42", while an object or a null pointer gives the
// empty string.
TEST(SafeEtld1, TakesAnyJsonValue) {
  const corvane::Json number = 42;
  const corvane::Json object = corvane::Json::object();
  EXPECT_EQ(_safe_etld1(&number), "42");
  EXPECT_EQ(_safe_etld1(&object), "");
  EXPECT_EQ(_safe_etld1(nullptr), "");
}

class EnsureHttpUrl : public testing::TestWithParam<Case> {};

TEST_P(EnsureHttpUrl, MakesAnAddressToOpen) {
  EXPECT_EQ(_ensure_http_url(GetParam().input, GetParam().fallback), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnsureHttpUrl,
    testing::Values(
        Case{"empty_with_fallback", "  ", "example.com", "https://example.com"},
        Case{"empty_without_fallback", "", "", ""},
        Case{"https_unchanged", " https://a.example.com/login?x=1 ", "",
             "https://a.example.com/login?x=1"},
        Case{"http_unchanged", "http://a.example.com", "", "http://a.example.com"},
        Case{"scheme_relative", "//a.example.com/x", "", "https://a.example.com/x"},
        Case{"path_with_fallback", "/login", "example.com", "https://example.com/login"},
        Case{"path_without_fallback", "/login", "", "/login"},
        Case{"bare_host_with_path", "www.example.com/login", "", "https://example.com"},
        Case{"capital_scheme", "HTTPS://www.Example.com/login", "", "https://example.com"}),
    test_support::CaseName());

class SanitizeLoginUrl : public testing::TestWithParam<Case> {};

// A stored URL must not carry the query or fragment, where a token may sit, as in the first row.
TEST_P(SanitizeLoginUrl, KeepsSchemeAuthorityAndPath) {
  EXPECT_EQ(sanitize_login_url_for_storage(GetParam().input, GetParam().fallback),
            GetParam().expected);
}

// A bad character in the host empties the result, but in the path it is percent-escaped: bytes c3
// a9 become %C3%A9. A path without a fallback also gives an empty string, unlike in
// _ensure_http_url. The last row's literal is split because a hex escape takes in the hex digits
// after it, and the b would otherwise join \x01.
INSTANTIATE_TEST_SUITE_P(
    Table, SanitizeLoginUrl,
    testing::Values(
        Case{"query_and_fragment_dropped", "https://a.example.com/login?token=s3cret#frag", "",
             "https://a.example.com/login"},
        Case{"empty_path_becomes_slash", "https://a.example.com", "", "https://a.example.com/"},
        Case{"authority_kept_whole", "https://u@a.example.com:8443/p?q", "",
             "https://u@a.example.com:8443/p"},
        Case{"path_joined_to_fallback", "/signin?next=/", "example.com",
             "https://example.com/signin"},
        Case{"bare_host", "example.com/deep/path?x", "", "https://example.com/"},
        Case{"no_url", "/only/a/path", "", ""},
        Case{"other_scheme_reduced_to_its_site", "ftp://example.com/x", "", "https://example.com/"},
        Case{"empty", "", "", ""}, Case{"scheme_without_authority", "http:///nohost", "", ""},
        // Found by fuzzing: control characters once reached the stored URL's host.
        Case{"control_characters_in_the_host", "https://\x01\x02;1\x03/_`", "", ""},
        Case{"space_in_the_host", "https://exa mple.com/", "", ""},
        Case{"non_ascii_in_the_path_escaped",
             "https://example.com/caf\xc3\xa9\xc2\x85"
             "x",
             "", "https://example.com/caf%C3%A9%C2%85x"},
        Case{"controls_in_the_path_escaped",
             "https://example.com/a\x01"
             "b c",
             "", "https://example.com/a%01b%20c"}),
    test_support::CaseName());

// Lower-casing reaches beyond ASCII: the bytes c3 84, a capital A with umlaut, become c3 a4.
TEST(Norm, TrimsAndLowerCases) {
  EXPECT_EQ(_norm("  \xc3\x84LICE@Example.COM \n"), "\xc3\xa4lice@example.com");
  EXPECT_EQ(_norm(static_cast<const corvane::Json*>(nullptr)), "");
}

}  // namespace
}  // namespace server
