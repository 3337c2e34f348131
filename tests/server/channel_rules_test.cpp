// The channel's rules that need no socket: the handshake check, the pair-claim decision, the
// allowlist, the pairing blob, the invalid-frame window and the record id. The same behaviour is
// exercised end to end against python3-websockets in tests/interop.
#include <gtest/gtest.h>

#include "corvane/vault/vault_format.hpp"
#include "server/channel/handshake_policy.hpp"
#include "server/channel/invalid_frame_budget.hpp"
#include "server/channel/pairing.hpp"
#include "server/vault/record_id.hpp"
#include "support/case_name.hpp"

namespace server {
namespace {

using corvane::Json;

// The letters a to p written twice give 32 characters, the exact form that is_extension_id
// accepts. The claim table reuses it inside origins and as an allowlist entry.
constexpr const char* ID = "abcdefghijklmnopabcdefghijklmnop";

// Optional headers keep an absent header apart from an empty one. The table needs both: a missing
// origin is allowed with a good host, while an origin of "" is refused.
struct HandshakeCase {
  const char* name;
  std::optional<std::string_view> origin;
  std::optional<std::string_view> host;
  bool allowed;
};

class Handshake : public testing::TestWithParam<HandshakeCase> {};

TEST_P(Handshake, AllowsOnlyExtensionsOnTheLoopbackAddressAndPort) {
  EXPECT_EQ(handshake_allowed(GetParam().origin, GetParam().host, 8765), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Handshake,
    testing::Values(
        HandshakeCase{"extension", "chrome-extension://abc", "127.0.0.1:8765", true},
        HandshakeCase{"no_origin_native_client", std::nullopt, "127.0.0.1:8765", true},
        HandshakeCase{"localhost_any_case", std::nullopt, "LocalHost:8765", true},
        HandshakeCase{"web_page", "https://evil.example", "127.0.0.1:8765", false},
        HandshakeCase{"opaque_origin", "null", "127.0.0.1:8765", false},
        HandshakeCase{"empty_origin", "", "127.0.0.1:8765", false},
        HandshakeCase{"scheme_prefix_only", "chrome-extension:", "127.0.0.1:8765", false},
        HandshakeCase{"rebound_name", "chrome-extension://abc", "evil.example:8765", false},
        HandshakeCase{"no_port", std::nullopt, "127.0.0.1", false},
        HandshakeCase{"other_port", std::nullopt, "127.0.0.1:87650", false},
        HandshakeCase{"no_host", std::nullopt, std::nullopt, false}),
    test_support::CaseName());

// ask_user comes last and defaults to false, so only the rows where the user is to be asked need
// to spell it out.
struct ClaimCase {
  const char* name;
  const char* origin;
  std::set<std::string> allowlist;
  bool pairing_open;
  bool allowed;
  const char* reason;
  bool ask_user = false;
};

class PairClaimRules : public testing::TestWithParam<ClaimCase> {};

// The order of the rules is part of the contract. An empty origin with ID allowlisted and the
// window open still ends in "origin mismatch", and an allowlisted id is accepted before the open
// window is considered.
TEST_P(PairClaimRules, FirstMatchingRuleDecides) {
  const PairDecision decision =
      decide_pair_claim(GetParam().origin, ID, GetParam().allowlist, GetParam().pairing_open);
  // All three fields are compared because the reason alone is ambiguous: "extension not approved"
  // is returned both with the window open, where ask_user is true, and with it closed, where it is
  // false.
  EXPECT_EQ(decision.allowed, GetParam().allowed);
  EXPECT_EQ(decision.reason, GetParam().reason);
  EXPECT_EQ(decision.ask_user, GetParam().ask_user);
}

// The claim rows keep only the pointer from c_str(), so the string must live as long as the tests
// do. A temporary built inside a row would leave that pointer dangling.
const std::string ORIGIN = std::string("chrome-extension://") + ID;

INSTANTIATE_TEST_SUITE_P(
    Table, PairClaimRules,
    testing::Values(
        ClaimCase{"origin_first_even_when_allowlisted", "", {ID}, true, false, "origin mismatch"},
        ClaimCase{"origin_with_path_matches",
                  "chrome-extension://abcdefghijklmnopabcdefghijklmnop/x",
                  {ID},
                  false,
                  true,
                  "allowlisted"},
        ClaimCase{"allowlisted_before_window", ORIGIN.c_str(), {ID}, true, true, "allowlisted"},
        ClaimCase{"window_asks_the_user",
                  ORIGIN.c_str(),
                  {"other"},
                  true,
                  false,
                  "extension not approved",
                  true},
        ClaimCase{"window_with_nothing_configured_asks_too",
                  ORIGIN.c_str(),
                  {},
                  true,
                  false,
                  "extension not approved",
                  true},
        ClaimCase{
            "nothing_configured", ORIGIN.c_str(), {}, false, false, "no allowlist configured"},
        ClaimCase{
            "not_approved", ORIGIN.c_str(), {"other"}, false, false, "extension not approved"}),
    test_support::CaseName());

// Each refused value breaks one condition: q is the first letter past the range, 31 and 33 miss
// the length by one, and the last has the right letters in upper case.
TEST(ExtensionId, ThirtyTwoLettersFromAToP) {
  EXPECT_TRUE(is_extension_id(ID));
  EXPECT_TRUE(is_extension_id(std::string(32, 'p')));
  EXPECT_FALSE(is_extension_id(std::string(32, 'q')));
  EXPECT_FALSE(is_extension_id(std::string(31, 'a')));
  EXPECT_FALSE(is_extension_id(std::string(33, 'a')));
  EXPECT_FALSE(is_extension_id("ABCDEFGHIJKLMNOPABCDEFGHIJKLMNOP"));
}

TEST(Allowlist, StoredAndEnvironmentItemsTrimmedWithoutEmptyOnes) {
  corvane::Secrets secrets;
  // Stored items are Json values, so a null can stand among the strings. It is skipped like the
  // empty string, and the stored order of the rest is kept.
  secrets.pair_allowlist = {Json(" aaa "), Json(""), Json(nullptr), Json("bbb")};
  EXPECT_EQ(stored_allowlist(secrets), (std::vector<std::string>{"aaa", "bbb"}));
  // Splitting " ccc ,, aaa," at the commas gives " ccc ", "", " aaa" and "". Trimming and dropping
  // the empty ones leaves ccc and aaa, and aaa merges with the stored one in the set.
  EXPECT_EQ(effective_allowlist(secrets, " ccc ,, aaa,"),
            (std::set<std::string>{"aaa", "bbb", "ccc"}));
  EXPECT_EQ(effective_allowlist(corvane::Secrets{}, std::nullopt), std::set<std::string>{});
}

// The view only borrows the bytes of the text, which outlives the call.
std::string b64url_of(const std::string& text) {
  return corvane::_b64url(
      corvane::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(PairingBlob, CarriesTokenAndKeyInThatOrder) {
  corvane::Secrets secrets;
  secrets.ws_token = corvane::SecureString(32, 'f');
  secrets.msg_hmac_key = corvane::SecureBytes(32, 0xab);
  std::string key_hex;
  // Each key byte 0xab becomes the two digits "ab", so 32 bytes give 64 characters.
  for (int i = 0; i < 32; ++i) key_hex += "ab";
  const std::string json =
      "{\"ws_token\":\"" + std::string(32, 'f') + "\",\"hmac_key\":\"" + key_hex + "\"}";
  // 13 characters up to the token, 32 of token, 14 up to the key, 64 of key and 2 to close make
  // 125. The check guards the hand-built text before it serves as the expected value.
  ASSERT_EQ(json.size(), 125u);
  EXPECT_EQ(pairing_blob_b64url(secrets), b64url_of(json));
  // 125 bytes are 41 groups of three, giving 164 characters, and two left over, giving 3 more. The
  // total of 167 shows that no padding is added; with it there would be 168.
  EXPECT_EQ(pairing_blob_b64url(secrets).size(), 167u);
}

// Both fields stay in the JSON with empty strings, so the shape of the blob does not depend on
// what the record holds.
TEST(PairingBlob, RecordWithoutMessageKeyGivesEmptyKey) {
  EXPECT_EQ(pairing_blob_b64url(corvane::Secrets{}), b64url_of(R"({"ws_token":"","hmac_key":""})"));
}

// The window starts at 100.0 with a count of 0. Five frames, at 100 to 104, stay within the budget
// and the sixth, at 110.0, exceeds it.
TEST(InvalidFrameWindow, FixedWindowOfTenSeconds) {
  InvalidWindow window{100.0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(window.count_one(100.0 + i));
  EXPECT_TRUE(window.count_one(110.0));  // exactly 10 s after the start is still the window
  // Starting with a count of 5 means one more frame in the same window would exceed the budget. At
  // 110.5 the window is over, so the count restarts at 1 and the start moves to that frame's time.
  InvalidWindow later{100.0, 5};
  EXPECT_FALSE(later.count_one(110.5));  // a new window begins
  EXPECT_EQ(later.count, 1);
  EXPECT_EQ(later.start, 110.5);
}

TEST(RecordId, TwelveHexDigitsOfTheNormalisedDomainAndUsername) {
  // sha256("example.com\nann") computed independently.
  EXPECT_EQ(_compute_record_id("example.com", "ann"), "5396c506afb2");
  // The domain is trimmed and put in lower case before hashing, so differently typed forms of one
  // domain share an id.
  EXPECT_EQ(_compute_record_id(" Example.COM ", "ann"), _compute_record_id("example.com", "ann"));
  EXPECT_NE(_compute_record_id("example.com", "bob"), _compute_record_id("example.com", "ann"));
}

}  // namespace
}  // namespace server
