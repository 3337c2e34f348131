/*
 * Checks the verifier against signatures made here over canonical text written out by hand, so the
 * expected form does not come from the code under test. signed_ping builds that text with sorted
 * keys and no spaces, signs it, then sends the same members unsorted and spaced with sig last; the
 * verifier has to rebuild the canonical text to reach the same HMAC. The helpers verify and
 * rejection turn either outcome into one string to compare. Time and last counter are arguments,
 * so no test depends on the real clock or on another test.
 */
#include "server/channel/message_verification.hpp"

#include <gtest/gtest.h>

#include "corvane/crypto/crypto.hpp"
#include "support/case_name.hpp"

namespace server {
namespace {

using corvane::Json;

constexpr std::int64_t NOW = 1'765'800'000;
const std::string TOKEN = "0123456789abcdef0123456789abcdef";

// The key must stay equal to the one in sign, 32 bytes of 0x6b, or the correctly signed messages
// below would fail with an HMAC mismatch.
corvane::Secrets paired_secrets() {
  corvane::Secrets secrets;
  secrets.ws_token = corvane::SecureString(TOKEN.begin(), TOKEN.end());
  secrets.msg_hmac_key = corvane::SecureBytes(32, 0x6b);
  return secrets;
}

// The signature over a canonical text written out by hand, as the extension computes it.
std::string sign(const std::string& canonical) {
  return corvane::to_hex(corvane::hmac_sha256(
      corvane::SecureBytes(32, 0x6b),
      corvane::ByteView(reinterpret_cast<const std::uint8_t*>(canonical.data()),
                        canonical.size())));
}

// Hands over both the parsed value and the text it came from. Json::parse throws on malformed
// text, so this helper suits valid JSON only; AnyChangedByteFails parses for itself. A
// last_counter of 0 lets a counter of 1 pass.
std::variant<AcceptedMessage, RejectedMessage> verify(
    const std::string& text, std::int64_t last_counter = 0,
    const corvane::Secrets& secrets = paired_secrets()) {
  return verify_signed_message(Json::parse(text), text, secrets, NOW, last_counter);
}

// The word "accepted" cannot be confused with a breadcrumb, since those expected here begin with
// "verify: ". Comparing text also makes a failed expectation show the reason.
std::string rejection(const std::variant<AcceptedMessage, RejectedMessage>& result) {
  const auto* rejected = std::get_if<RejectedMessage>(&result);
  return rejected == nullptr ? "accepted" : rejected->breadcrumb;
}

// A signed ping whose keys arrive unsorted; ts and counter as given.
std::string signed_ping(std::int64_t ts, const std::string& counter_json) {
  // The counter goes in as JSON text, so a quoted "7" is signed with its quotes, just as it is
  // sent.
  const std::string canonical = R"({"action":"ping","counter":)" + counter_json + R"(,"ts":)" +
                                std::to_string(ts) + R"(,"ws_token":")" + TOKEN + R"("})";
  return R"({"ws_token": ")" + TOKEN + R"(", "ts": )" + std::to_string(ts) + R"(, "counter": )" +
         counter_json + R"(, "action": "ping", "sig": ")" + sign(canonical) + R"("})";
}

TEST(VerifySignedMessage, AcceptsAndReturnsTheMessageWithoutSig) {
  const auto result = verify(signed_ping(NOW, "3"));
  const auto* accepted = std::get_if<AcceptedMessage>(&result);
  ASSERT_NE(accepted, nullptr) << rejection(result);
  EXPECT_EQ(accepted->counter, 3);
  EXPECT_FALSE(accepted->message.contains("sig"));
  EXPECT_EQ(accepted->message["ws_token"], TOKEN);
}

// The offset is in seconds and is added to NOW to give ts, so a negative one makes a message from
// the past.
struct SkewCase {
  const char* name;
  std::int64_t offset;
  bool accepted;
};

class TimestampSkew : public testing::TestWithParam<SkewCase> {};

// The shifted ts is signed as well, which leaves skew as the one possible fault. The limit is
// inclusive: 120 seconds off passes and 121 fails, in both directions.
TEST_P(TimestampSkew, AllowsUpToTwoMinutesEitherWay) {
  EXPECT_EQ(rejection(verify(signed_ping(NOW + GetParam().offset, "1"))),
            GetParam().accepted ? "accepted" : "verify: ts skew too large");
}

INSTANTIATE_TEST_SUITE_P(Table, TimestampSkew,
                         testing::Values(SkewCase{"behind_120", -120, true},
                                         SkewCase{"behind_121", -121, false},
                                         SkewCase{"ahead_120", 120, true},
                                         SkewCase{"ahead_121", 121, false}),
                         test_support::CaseName());

// The counter must be strictly above the last one: after 5, another 5 is refused, while after 4
// both 5 and 9 pass.
TEST(VerifySignedMessage, CounterMustRise) {
  EXPECT_EQ(rejection(verify(signed_ping(NOW, "5"), 5)), "verify: counter not increasing");
  EXPECT_EQ(rejection(verify(signed_ping(NOW, "5"), 4)), "accepted");
  EXPECT_EQ(rejection(verify(signed_ping(NOW, "9"), 4)), "accepted");  // values may be skipped
}

// The signed text keeps the counter's quotes, yet the accepted counter is the integer 7.
// Converting it must not alter the text that the HMAC covers.
TEST(VerifySignedMessage, CounterAsDecimalTextCounts) {
  const auto result = verify(signed_ping(NOW, R"("7")"));
  ASSERT_TRUE(std::holds_alternative<AcceptedMessage>(result)) << rejection(result);
  EXPECT_EQ(std::get<AcceptedMessage>(result).counter, 7);
}

// The string raw holds the six-character escape for the letter, as_utf8 its two bytes c3 bc. Both
// have sorted keys and no spaces, so that letter is their only difference.
TEST(VerifySignedMessage, NonAsciiTextIsSignedAsRawUtf8) {
  const std::string raw = R"({"action":"save","counter":1,"ts":)" + std::to_string(NOW) +
                          R"(,"username":"j\u00fcrgen","ws_token":")" + TOKEN + R"("})";
  const std::string as_utf8 = R"({"action":"save","counter":1,"ts":)" + std::to_string(NOW) +
                              ","
                              "\"username\":\"j\xc3\xbcrgen\",\"ws_token\":\"" +
                              TOKEN + "\"}";
  // Cuts off the closing brace and appends sig, so the message sent is raw whichever text was
  // signed.
  const auto with_sig = [&](const std::string& signed_text) {
    return raw.substr(0, raw.size() - 1) + R"(,"sig":")" + sign(signed_text) + R"("})";
  };
  EXPECT_EQ(rejection(verify(with_sig(as_utf8))), "accepted");
  EXPECT_EQ(rejection(verify(with_sig(raw))), "verify: HMAC mismatch");  // escapes signed: wrong
}

TEST(VerifySignedMessage, AnyChangedByteFails) {
  const std::string good = signed_ping(NOW, "1");
  for (std::size_t i = 0; i < good.size(); ++i) {
    std::string changed = good;
    // An 'a' becomes 'b' and anything else becomes 'a', so the byte is sure to differ. Writing 'a'
    // everywhere would leave the token's own 'a' unchanged and the message still valid.
    changed[i] = changed[i] == 'a' ? 'b' : 'a';
    Json parsed;
    try {
      parsed = Json::parse(changed);
    } catch (const Json::exception&) {
      continue;  // not JSON any more: counted as such by the handler
    }
    const auto result = verify_signed_message(parsed, changed, paired_secrets(), NOW, 0);
    EXPECT_TRUE(std::holds_alternative<RejectedMessage>(result)) << "byte " << i << ": " << changed;
  }
}

struct RejectionCase {
  const char* name;
  std::string text;
  const char* breadcrumb;
};

class Rejections : public testing::TestWithParam<RejectionCase> {};

TEST_P(Rejections, NameTheirReason) {
  EXPECT_EQ(rejection(verify(GetParam().text)), GetParam().breadcrumb);
}

// The rows also fix part of the order of checks: wrong_token has a ts of 1, far from NOW, and
// still reports the token, so the token is compared before the skew. A counter of 0 or a ts of -1
// counts as missing, a value of the wrong kind as a parse error. The bad_sig row has the right
// token, time and counter, leaving the signature as its sole fault.
INSTANTIATE_TEST_SUITE_P(
    Table, Rejections,
    testing::Values(
        RejectionCase{"not_an_object", "[1]", "verify: parse error"},
        RejectionCase{"counter_not_a_number",
                      R"({"sig":"x","ws_token":"t","ts":1,"counter":"seven"})",
                      "verify: parse error"},
        RejectionCase{"ts_is_a_list", R"({"sig":"x","ws_token":"t","ts":[1],"counter":1})",
                      "verify: parse error"},
        RejectionCase{"no_sig", R"({"ws_token":"t","ts":1,"counter":1})", "verify: missing fields"},
        RejectionCase{"zero_counter", R"({"sig":"x","ws_token":"t","ts":1,"counter":0})",
                      "verify: missing fields"},
        RejectionCase{"negative_ts", R"({"sig":"x","ws_token":"t","ts":-1,"counter":1})",
                      "verify: missing fields"},
        RejectionCase{"empty_token", R"({"sig":"x","ws_token":"","ts":1,"counter":1})",
                      "verify: missing fields"},
        RejectionCase{"wrong_token", R"({"sig":"x","ws_token":"other","ts":1,"counter":1})",
                      "verify: token mismatch"},
        RejectionCase{"bad_sig",
                      R"({"sig":"00","ws_token":")" + TOKEN + R"(","ts":)" + std::to_string(NOW) +
                          R"(,"counter":1})",
                      "verify: HMAC mismatch"}),
    test_support::CaseName());

// The ping is correctly signed, so the absent key is the sole reason to refuse it. The free
// function and MessageVerifier must give the same answer.
TEST(VerifySignedMessage, WithoutAMessageKeyEverythingIsRejected) {
  corvane::Secrets unpaired = paired_secrets();
  unpaired.msg_hmac_key.reset();
  EXPECT_EQ(rejection(verify(signed_ping(NOW, "1"), 0, unpaired)),
            "verify: missing msg_hmac_key (prod requires HMAC)");
  MessageVerifier verifier(std::make_shared<const corvane::Secrets>(unpaired));
  const std::string ping = signed_ping(NOW, "1");
  EXPECT_EQ(rejection(verifier.verify(Json::parse(ping), ping, NOW, 0)),
            "verify: missing msg_hmac_key (prod requires HMAC)");
}

// One verifier checks message after message with its kept key: each is judged on its own
// signature, whatever the one before it was.
TEST(MessageVerifier, JudgesEveryMessageOfARunOnItsOwnSignature) {
  MessageVerifier verifier(std::make_shared<const corvane::Secrets>(paired_secrets()));
  // The last counter is 0 on each call, so the rising counters below only make the signed texts
  // differ.
  const auto check = [&](const std::string& text) {
    return rejection(verifier.verify(Json::parse(text), text, NOW, 0));
  };
  std::string forged = signed_ping(NOW, "2");
  // The 6 counts the word with its quotes. The signature made for ping stays in place and no
  // longer fits the text.
  forged.replace(forged.find("\"ping\""), 6, "\"pong\"");
  EXPECT_EQ(check(signed_ping(NOW, "1")), "accepted");
  EXPECT_EQ(check(forged), "verify: HMAC mismatch");
  EXPECT_EQ(check(signed_ping(NOW, "3")), "accepted");
  EXPECT_EQ(check(R"({"sig":"x","ws_token":"t","ts":1,"counter":1})"), "verify: token mismatch");
  EXPECT_EQ(check(signed_ping(NOW, "4")), "accepted");
}

}  // namespace
}  // namespace server
