/*
 * Pins the byte layout of sealed vault images and the errors for damaged ones. Most tests seal a
 * small sample document under one key, then read the bytes directly or change, cut or reopen them.
 * A version 2 image is 6 magic bytes, a 2-byte header length, 74 bytes of JSON header, a 12-byte
 * nonce, the ciphertext and a 16-byte tag, so it is 110 bytes longer than its payload. The offsets
 * and lengths in the damage tables below come from that sum and must change with it.
 */
#include "corvane/vault/vault_format.hpp"

#include <gtest/gtest.h>

#include "corvane/text/json_parse.hpp"
#include "support/case_name.hpp"
#include "support/version1_image.hpp"

namespace corvane {
namespace {

const Bytes KEY(KEY_SIZE, 0x42);

// The non-ASCII letter, the emoji and the unknown member "future" are there so that a round trip
// shows whether escapes and members the program does not know survive.
Json sample_document() {
  return Json::parse(
      R"({"entries":[{"id":"0123456789ab","domain":"example.com","username":"al\u00efce","password":"p\ud83d\ude00ss","display_name":"example.com","collections":[]}],"collections":[],"created":1,"updated":2,"future":{"kept":true}})");
}

// Appends copies of the first entry until there are `count`; a count below 2 leaves the single
// sample entry. Each copy gets a 100-character note whose letter follows its index, 'b' for 1 and
// 'a' again for 26, so neighbouring entries differ. The copies share one id, which sealing and
// opening do not mind.
Json document_of_entries(int count) {
  Json document = sample_document();
  for (int i = 1; i < count; ++i) {
    document["entries"].push_back(document["entries"][0]);
    document["entries"].back()["note"] = std::string(100, static_cast<char>('a' + i % 26));
  }
  return document;
}

std::string header_text(const Bytes& image) {
  // The length is big-endian: bytes 0 and 74 give 0 * 256 + 74 = 74. The image must hold at least
  // 8 bytes plus that length, since nothing here checks it.
  const std::size_t size = (std::size_t{image[6]} << 8) | image[7];
  return std::string(image.begin() + 8, image.begin() + 8 + static_cast<std::ptrdiff_t>(size));
}

TEST(VaultFormat, Version2ImageLayout) {
  const Json document = sample_document();
  const Bytes image = _wrap_v2(document, KEY);
  const std::string payload = to_json_text(document, PAYLOAD_FORM);
  // 6 magic + 2 length + 74 header + 12 nonce + 16 tag = 110; the ciphertext is as long as the
  // payload.
  EXPECT_EQ(image.size(), payload.size() + 110);
  EXPECT_TRUE(std::equal(MAGIC_V2.begin(), MAGIC_V2.end(), image.begin()));
  EXPECT_EQ(image[6], 0);
  EXPECT_EQ(image[7], 74);
  const std::string header = header_text(image);
  const Json parsed = Json::parse(header);
  EXPECT_EQ(to_json_text(parsed, PAYLOAD_FORM), header);  // compact, members in order
  EXPECT_EQ(parsed["version"], 2);
  EXPECT_EQ(parsed["kdf_params"], Json({{"mode", "none"}}));
  // Sixteen bytes in base64 without padding take 22 characters, which keeps the header at a
  // constant 74 bytes.
  EXPECT_EQ(parsed["salt"].get<std::string>().size(), 22u);
  EXPECT_EQ(parsed["salt"].get<std::string>().find_first_of("+/="), std::string::npos);
  EXPECT_EQ(std::string(header.begin(), header.begin() + 12), R"({"version":2)");
}

TEST(VaultFormat, PayloadIsPureAscii) {
  const std::string payload = to_json_text(sample_document(), PAYLOAD_FORM);
  // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
  // the comparison.
  for (const char c : payload) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  EXPECT_NE(payload.find(R"(al\u00efce)"), std::string::npos);
  EXPECT_NE(payload.find(R"(p\ud83d\ude00ss)"), std::string::npos);
}

TEST(VaultFormat, TwoWrapsDifferButOpenAlike) {
  const Json document = sample_document();
  const Bytes first = _wrap_v2(document, KEY);
  const Bytes second = _wrap_v2(document, KEY);
  EXPECT_NE(first, second);
  // The header's version and mode are fixed, so differing headers mean that each wrap drew its own
  // salt.
  EXPECT_NE(header_text(first), header_text(second));
  EXPECT_EQ(_unwrap_any(first, KEY), document);
  EXPECT_EQ(_unwrap_any(second, KEY), document);
}

// A payload many times the size of the pieces it is sealed in, into a buffer kept from a larger
// image and then from a smaller one: each image holds exactly its own bytes and opens.
TEST(VaultFormat, ImagesIntoAReusedBufferOpenWhateverTheBufferHeldBefore) {
  // The notes alone come to about 200 KB, and going large, small, large makes the buffer both
  // shrink and grow.
  const Json large = document_of_entries(2000);
  const Json small = sample_document();
  Bytes image;
  for (const Json* document : {&large, &small, &large}) {
    wrap_v2_into(*document, KEY, image);
    EXPECT_EQ(image.size(), to_json_text(*document, PAYLOAD_FORM).size() + 110);
    EXPECT_EQ(_unwrap_any(image, KEY), *document);
  }
}

TEST(VaultFormat, ReadsVersion1) {
  const Json document = sample_document();
  const Bytes image = test_support::version1_image(KEY, to_json_text(document, PAYLOAD_FORM));
  EXPECT_EQ(_unwrap_any(image, KEY), document);
}

// Opened where it lies, an image of either format leaves its plain text at the buffer's front,
// with or without room for the fast parser beyond it.
TEST(VaultFormat, OpensInPlaceLeavingThePlainTextInTheBuffer) {
  const Json document = document_of_entries(50);
  const std::string payload = to_json_text(document, PAYLOAD_FORM);
  for (const bool version1 : {false, true}) {
    const Bytes image =
        version1 ? test_support::version1_image(KEY, payload) : _wrap_v2(document, KEY);
    for (const std::size_t spare : {std::size_t{0}, json_parse_padding()}) {
      // A fresh buffer for each round, because opening overwrites the image with its plain text.
      SecureBytes buffer;
      buffer.reserve(image.size() + spare);
      buffer.assign(image.begin(), image.end());
      EXPECT_EQ(open_vault_image(buffer, KEY), document) << version1 << " " << spare;
      // Comparing the whole buffer also shows that it was cut to the payload's length, with no
      // header, nonce or tag left behind.
      EXPECT_EQ(std::string(buffer.begin(), buffer.end()), payload) << version1 << " " << spare;
    }
  }
}

TEST(VaultFormat, HeaderBytesAreNotAuthenticated) {
  Bytes image = _wrap_v2(sample_document(), KEY);
  // Only the 74 header bytes, 8 to 81, are overwritten. The length before them stays, as it is
  // what locates the nonce at 82.
  for (std::size_t i = 8; i < 8 + 74; ++i) image[i] = 'x';
  EXPECT_EQ(_unwrap_any(image, KEY), sample_document());
}

struct DamageCase {
  const char* name;
  std::size_t offset;  // counted from the last byte when from_end
  bool from_end;
};

class FlippedByte : public testing::TestWithParam<DamageCase> {};

TEST_P(FlippedByte, FailsAuthenticationOrFormat) {
  Bytes image = _wrap_v2(sample_document(), KEY);
  // Counting from the end reaches the tag whatever the payload's length: offset 15 gives size -
  // 16, the first of its 16 bytes.
  const std::size_t at =
      GetParam().from_end ? image.size() - 1 - GetParam().offset : GetParam().offset;
  image[at] ^= 0x01;
  // The exception type depends on the byte hit: a changed magic can be a format error, a changed
  // nonce, ciphertext or tag an authentication failure.
  EXPECT_ANY_THROW(_unwrap_any(image, KEY));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FlippedByte,
    testing::Values(DamageCase{"magic_first", 0, false}, DamageCase{"magic_version", 4, false},
                    DamageCase{"magic_zero", 5, false}, DamageCase{"nonce_first", 82, false},
                    DamageCase{"nonce_last", 93, false}, DamageCase{"ciphertext", 94, false},
                    DamageCase{"tag_last", 0, true}, DamageCase{"tag_first", 15, true}),
    test_support::CaseName());

TEST(VaultFormat, MagicChangesGiveUnrecognizedOrAuthenticationFailure) {
  Bytes image = _wrap_v2(sample_document(), KEY);
  image[4] = '1';  // now reads as format 1 with garbage nonce and ciphertext
  EXPECT_THROW(_unwrap_any(image, KEY), InvalidTag);
  image[4] = '3';
  try {
    _unwrap_any(image, KEY);
    FAIL();
  } catch (const VaultFormatError& error) {
    EXPECT_STREQ(error.what(), "Unrecognized vault format");
  }
}

struct TruncationCase {
  const char* name;
  std::size_t length;
  const char* message;  // nullptr: authentication failure
};

class Truncated : public testing::TestWithParam<TruncationCase> {};

TEST_P(Truncated, FailsWithTheBoundarysMessage) {
  Bytes image = _wrap_v2(sample_document(), KEY);
  // Every length in the table is below the full image's, so this only ever cuts.
  image.resize(GetParam().length);
  if (GetParam().message == nullptr) {
    EXPECT_THROW(_unwrap_any(image, KEY), InvalidTag);
    return;
  }
  try {
    _unwrap_any(image, KEY);
    FAIL();
  } catch (const VaultFormatError& error) {
    EXPECT_STREQ(error.what(), GetParam().message);
  }
}

// The limits follow the layout: 8 bytes complete the length, 82 the header and 94 the nonce. A cut
// inside the nonce is still reported as a truncated header. From 94 on the format is complete and
// the tag decides: 94 leaves no tag at all, 94 + 15 leaves one byte too few.
INSTANTIATE_TEST_SUITE_P(
    Table, Truncated,
    testing::Values(TruncationCase{"empty", 0, "Unrecognized vault format"},
                    TruncationCase{"partial_magic", 5, "Unrecognized vault format"},
                    TruncationCase{"magic_only", 6, "Corrupt vault (v2 header length missing)"},
                    TruncationCase{"seven_bytes", 7, "Corrupt vault (v2 header length missing)"},
                    TruncationCase{"length_only", 8, "Corrupt vault (v2 header truncated)"},
                    TruncationCase{"header_only", 82, "Corrupt vault (v2 header truncated)"},
                    TruncationCase{"nonce_short", 93, "Corrupt vault (v2 header truncated)"},
                    TruncationCase{"nonce_complete", 94, nullptr},
                    TruncationCase{"tag_short", 94 + 15, nullptr}),
    test_support::CaseName());

TEST(VaultFormat, Version1TooShortForNonce) {
  Bytes image(MAGIC_V1.begin(), MAGIC_V1.end());
  // Eleven bytes remain after the six of the magic, too few for a 12-byte nonce.
  image.resize(17);
  try {
    _unwrap_any(image, KEY);
    FAIL();
  } catch (const VaultFormatError& error) {
    EXPECT_STREQ(error.what(), "Corrupt vault (v1 nonce missing)");
  }
}

TEST(VaultFormat, WrongKeyFailsAuthentication) {
  const Bytes image = _wrap_v2(sample_document(), KEY);
  EXPECT_THROW(_unwrap_any(image, Bytes(KEY_SIZE, 0x43)), InvalidTag);
}

TEST(VaultFormat, Base64UrlWithoutPadding) {
  // 0xfb 0xff splits into the six-bit values 62, 63 and 60, so it covers both characters in which
  // the URL alphabet differs from plain base64.
  EXPECT_EQ(_b64url(Bytes{0xfb, 0xff}), "-_8");
  EXPECT_EQ(_b64url(Bytes{'f', 'o', 'o', 'b'}), "Zm9vYg");
  EXPECT_EQ(_b64url(Bytes{}), "");
}

}  // namespace
}  // namespace corvane
