/*
 * Tests AES-256-GCM, HMAC-SHA256 and the wiping of buffers. Published vectors, written as
 * hexadecimal text, are decoded, run through the functions and compared again as hexadecimal,
 * which keeps failure messages readable. Further tests cover what vectors cannot: fresh nonces,
 * rejection of altered input, the key size rule, and the reuse of one HMAC object for several
 * messages.
 */
#include "corvane/crypto/crypto.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "support/case_name.hpp"

namespace corvane {
namespace {

// Takes two digits at a time, so an odd last digit is dropped, and an empty text gives no bytes.
// Writing the bound as i + 1 avoids subtracting from an unsigned size of zero. std::stoi throws if
// a pair does not start with a hexadecimal digit.
Bytes from_hex(std::string_view hex) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// Known answers from McGrew and Viega's definition of GCM, test cases 14 and 16, whose
// ciphertexts carry the tag appended as this module stores them.
struct KnownAnswer {
  const char* name;
  const char* key;
  const char* nonce;
  const char* aad;
  const char* plaintext;
  // Ciphertext and tag in one text: in case14 the 64 digits are 16 bytes of ciphertext followed by
  // the 16-byte tag.
  const char* sealed;
};

class AesGcmKnownAnswer : public testing::TestWithParam<KnownAnswer> {};

TEST_P(AesGcmKnownAnswer, DecryptsTheReferenceCiphertext) {
  const KnownAnswer& c = GetParam();
  // The arguments go in as key, nonce, sealed data and additional data, which is not the order of
  // the struct's fields.
  const SecureBytes plaintext =
      decrypt_aes_gcm(from_hex(c.key), from_hex(c.nonce), from_hex(c.sealed), from_hex(c.aad));
  EXPECT_EQ(to_hex(plaintext), c.plaintext);
}

// However the plaintext is cut, the pieces' ciphertexts and the one tag are the reference's.
TEST_P(AesGcmKnownAnswer, SealsTheReferenceCiphertextPieceByPiece) {
  const KnownAnswer& c = GetParam();
  const Bytes plaintext = from_hex(c.plaintext);
  // AES works on 16-byte blocks: 16 cuts on their borders, 1, 5 and 17 cut across them, and the
  // last size passes everything at once. The 60 bytes of case16 in pieces of 17 become 17, 17, 17
  // and 9.
  for (const std::size_t piece_size :
       {std::size_t{1}, std::size_t{5}, std::size_t{16}, std::size_t{17}, plaintext.size()}) {
    // A new sealer for each piece size, as one sealer produces one message with one tag.
    GcmSealer sealer(from_hex(c.key), from_hex(c.nonce), from_hex(c.aad));
    // Room for the tag is reserved up front, behind the ciphertext.
    Bytes sealed(plaintext.size() + TAG_SIZE);
    for (std::size_t at = 0; at < plaintext.size(); at += piece_size) {
      // The last piece may be shorter; without the limit subspan would reach past the plaintext.
      const std::size_t size = std::min(piece_size, plaintext.size() - at);
      sealer.seal(ByteView(plaintext).subspan(at, size), std::span(sealed).subspan(at, size));
    }
    // Called after the last piece, because the tag covers the whole ciphertext. It fills the
    // remaining TAG_SIZE bytes.
    sealer.finish(std::span(sealed).subspan(plaintext.size()));
    EXPECT_EQ(to_hex(sealed), c.sealed) << "pieces of " << piece_size;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Reference, AesGcmKnownAnswer,
    testing::Values(
        KnownAnswer{"case14", "0000000000000000000000000000000000000000000000000000000000000000",
                    "000000000000000000000000", "", "00000000000000000000000000000000",
                    "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919"},
        KnownAnswer{"case16", "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
                    "cafebabefacedbaddecaf888", "feedfacedeadbeeffeedfacedeadbeefabaddad2",
                    "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809"
                    "532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
                    "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb"
                    "3da7b08b1056828838c5f61e6393ba7a0abcc9f66276fc6ece0f4e1768cddf8853bb2d551b"}),
    test_support::CaseName());

// Seals the same plaintext twice under one key and expects different nonces, since GCM loses its
// protection when a nonce is repeated under a key. Opening the first result must give the
// plaintext back.
TEST(AesGcm, RoundTripWithFreshNonceEachTime) {
  const Bytes key(KEY_SIZE, 7);
  const Bytes plaintext{'v', 'a', 'u', 'l', 't'};
  const Bytes aad{'C', 'R', 'V', 'N', '2', 0};
  const GcmSealed first = encrypt_aes_gcm(key, plaintext, aad);
  const GcmSealed second = encrypt_aes_gcm(key, plaintext, aad);
  EXPECT_EQ(first.nonce.size(), NONCE_SIZE);
  EXPECT_EQ(first.ciphertext.size(), plaintext.size() + TAG_SIZE);
  EXPECT_NE(first.nonce, second.nonce);
  const SecureBytes opened = decrypt_aes_gcm(key, first.nonce, first.ciphertext, aad);
  // Copied into a plain Bytes so that both sides of the comparison have one type.
  EXPECT_EQ(Bytes(opened.begin(), opened.end()), plaintext);
}

// Alters one input at a time, the key, the additional data and then the sealed bytes, and expects
// InvalidTag for each, never a plaintext.
TEST(AesGcm, AnyChangeFailsAuthentication) {
  const Bytes key(KEY_SIZE, 7);
  const Bytes aad{'a'};
  const GcmSealed sealed = encrypt_aes_gcm(key, Bytes{1, 2, 3}, aad);
  Bytes wrong_key = key;
  wrong_key[0] ^= 1;
  EXPECT_THROW(decrypt_aes_gcm(wrong_key, sealed.nonce, sealed.ciphertext, aad), InvalidTag);
  EXPECT_THROW(decrypt_aes_gcm(key, sealed.nonce, sealed.ciphertext, Bytes{'b'}), InvalidTag);
  // The sealed data ends with the tag, so the loop flips a bit in the 3 ciphertext bytes and in
  // every tag byte.
  for (std::size_t i = 0; i < sealed.ciphertext.size(); ++i) {
    Bytes changed = sealed.ciphertext;
    changed[i] ^= 0x80;
    EXPECT_THROW(decrypt_aes_gcm(key, sealed.nonce, changed, aad), InvalidTag) << "byte " << i;
  }
  // One byte too short to hold even a tag: this must be reported as InvalidTag too.
  EXPECT_THROW(decrypt_aes_gcm(key, sealed.nonce, Bytes(TAG_SIZE - 1, 0), aad), InvalidTag);
}

TEST(AesGcm, KeyMustBe32Bytes) {
  for (const std::size_t size : {0u, 16u, 31u, 33u}) {
    // Caught by hand rather than with EXPECT_THROW because the message is checked as well. FAIL is
    // reached only if nothing was thrown.
    try {
      encrypt_aes_gcm(Bytes(size, 1), Bytes{1});
      FAIL() << size;
    } catch (const KeySizeError& error) {
      EXPECT_STREQ(error.what(), "AES-256-GCM requires a 32-byte key");
    }
    // Nonce and tag have their proper sizes here, so the key size is the one thing to object to.
    EXPECT_THROW(decrypt_aes_gcm(Bytes(size, 1), Bytes(NONCE_SIZE, 0), Bytes(TAG_SIZE, 0)),
                 KeySizeError);
  }
}

// Known answers from RFC 4231 (test cases 1, 2 and 6): a short key, a key shorter than the
// digest, and a key longer than the hash's block, which is hashed first.
struct HmacKnownAnswer {
  const char* name;
  Bytes key;
  std::string data;
  const char* mac;
};

// Borrows the text without copying it. A temporary passed in lives until the end of the full
// expression, which is long enough for the calls below.
ByteView bytes_of(const std::string& text) {
  return ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

class HmacSha256KnownAnswer : public testing::TestWithParam<HmacKnownAnswer> {};

TEST_P(HmacSha256KnownAnswer, OneShotGivesTheReferenceMac) {
  const HmacKnownAnswer& c = GetParam();
  EXPECT_EQ(to_hex(hmac_sha256(c.key, bytes_of(c.data))), c.mac);
}

// A kept key starts afresh for every message, whatever came before it.
TEST_P(HmacSha256KnownAnswer, AKeptKeyGivesTheReferenceMacForEveryMessage) {
  const HmacKnownAnswer& c = GetParam();
  HmacSha256 keyed(c.key);
  // A different message is hashed between the rounds, so state left over from either message would
  // spoil the next result.
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(to_hex(keyed.mac(bytes_of(c.data))), c.mac) << "round " << round;
    EXPECT_EQ(keyed.mac(bytes_of("another message")),
              hmac_sha256(c.key, bytes_of("another message")));
  }
}

// The keys of case1 and case6 use parentheses, which give 20 and 131 copies of one byte; braces
// would give a key of two bytes. 131 exceeds SHA-256's 64-byte block.
INSTANTIATE_TEST_SUITE_P(
    Rfc4231, HmacSha256KnownAnswer,
    testing::Values(
        HmacKnownAnswer{"case1", Bytes(20, 0x0b), "Hi There",
                        "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        HmacKnownAnswer{"case2", Bytes{'J', 'e', 'f', 'e'}, "what do ya want for nothing?",
                        "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        HmacKnownAnswer{"case6", Bytes(131, 0xaa),
                        "Test Using Larger Than Block-Size Key - Hash Key First",
                        "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"}),
    test_support::CaseName());

// The buffer must keep its length: the comparison is with four zero bytes, so an emptied buffer
// would fail.
TEST(Zeroize, ClearsEveryByte) {
  Bytes buffer{1, 2, 3, 4};
  zeroize(buffer);
  EXPECT_EQ(buffer, Bytes(4, 0));
}

}  // namespace
}  // namespace corvane
