#include "config/decipher.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/devid_codec.h"

namespace {

const unsigned char kOtherKey[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

std::string Bytes(const unsigned char* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// The plain text a code deciphers to under the group key, or the failing result.
int Decipher(const std::string& code, std::string& plain) {
  unsigned char output[kPlainBufferBytes];
  size_t size = sizeof(output);
  const int result = DecipherConfigValue(code.data(), code.size(), output, size);
  if (result == kDecipherOk) plain = Bytes(output, size);
  return result;
}

int Decrypt(const std::string& cipher, const unsigned char* key, size_t keyLength, size_t capacity,
            std::string& plain) {
  std::string output(capacity, '\0');
  size_t size = capacity;
  const int result =
      DecryptDes(reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size(),
                 reinterpret_cast<unsigned char*>(output.data()), size, key, keyLength);
  if (result == kDesOk) plain = output.substr(0, size);
  return result;
}

}  // namespace

TEST(DecodeBase64, DecodesAndRejectsByTheRules) {
  const struct {
    std::string text;
    size_t capacity;
    int result;
    std::string bytes;
  } cases[] = {
      {"TWFu", 4, kBase64Ok, "Man"},
      {"TWE=", 4, kBase64Ok, "Ma"},
      {"TQ==", 4, kBase64Ok, "M"},
      {"TWFuTWE=", 7, kBase64Ok, "ManMa"},
      {"+/+/", 4, kBase64Ok, "\xFB\xFF\xBF"},
      {"", 4, kBase64BadLength, ""},
      {"TWF", 4, kBase64BadLength, ""},
      {"TWFuT", 16, kBase64BadLength, ""},
      {"TWFu", 3, kBase64NoRoom, ""},
      {"TWFuTWE=", 6, kBase64NoRoom, ""},
      {"TW u", 4, kBase64BadCharacter, ""},
      {"TW-u", 4, kBase64BadCharacter, ""},
      {std::string("TW\0u", 4), 4, kBase64BadCharacter, ""},
  };
  for (const auto& c : cases) {
    unsigned char output[16] = {};
    size_t size = c.capacity;
    EXPECT_EQ(DecodeBase64(c.text.data(), c.text.size(), output, size), c.result) << c.text;
    if (c.result == kBase64Ok) {
      EXPECT_EQ(Bytes(output, size), c.bytes) << c.text;
    }
  }
}

TEST(DecodeBase64, NeverWritesPastTheCapacity) {
  unsigned char output[8];
  std::fill(std::begin(output), std::end(output), 0xAA);
  size_t size = 4;  // "AAAA" writes 3
  EXPECT_EQ(DecodeBase64("AAAA", 4, output, size), kBase64Ok);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(output[3], 0xAA);
}

TEST(EncryptDes, IsDesCbcWithAZeroIv) {
  // The FIPS 81 example block: "Now is t" under 0123456789ABCDEF; with a zero IV the first CBC
  // block equals the ECB one.
  std::string cipher;
  ASSERT_TRUE(EncryptDes("Now is t", kOtherKey, false, cipher));
  EXPECT_EQ(cipher, "\x3F\xA4\x0E\x8A\x98\x4D\x48\x15");
}

TEST(DecryptDes, ResultsForLengthsCapacityAndPadding) {
  std::string cipher;
  ASSERT_TRUE(EncryptDes("0123456789", kOtherKey, true, cipher));
  ASSERT_EQ(cipher.size(), 16u);
  std::string plain;
  EXPECT_EQ(Decrypt(cipher, kOtherKey, 8, 16, plain), kDesOk);
  EXPECT_EQ(plain, "0123456789");
  EXPECT_EQ(Decrypt(cipher, kOtherKey, 8, 15, plain), kDesNoRoom);
  EXPECT_EQ(Decrypt(cipher.substr(0, 12), kOtherKey, 8, 16, plain), kDesBadLength);
  EXPECT_EQ(Decrypt(std::string(), kOtherKey, 8, 16, plain), kDesBadLength);

  // A last block whose padding byte is 9 cannot be PKCS #5.
  std::string badPadding;
  ASSERT_TRUE(EncryptDes(std::string("ABCDEFG\x09", 8), kOtherKey, false, badPadding));
  EXPECT_EQ(Decrypt(badPadding, kOtherKey, 8, 16, plain), kDesBlockFailed);
}

TEST(DecryptDes, ShortKeysArePaddedWithZeros) {
  const unsigned char fullKey[8] = {1, 2, 3, 4, 0, 0, 0, 0};
  std::string cipher;
  ASSERT_TRUE(EncryptDes("device", fullKey, true, cipher));
  std::string plain;
  EXPECT_EQ(Decrypt(cipher, fullKey, 4, 16, plain), kDesOk);
  EXPECT_EQ(plain, "device");
}

TEST(DecipherConfigValue, RoundTripsTheToolsCodes) {
  const std::string ids[] = {"USB\\VID_0D5E&PID_73XX&REV_0100&MI_00", "A", "HID\\VID_0D5E",
                             std::string(200, 'Z')};
  for (const std::string& id : ids) {
    const std::string code = EncipherDeviceId(id);
    ASSERT_FALSE(code.empty());
    std::string plain;
    EXPECT_EQ(Decipher(code, plain), kDecipherOk) << id;
    EXPECT_EQ(plain, id);
  }
}

TEST(DecipherConfigValue, EightByteIdTakesAFullPaddingBlock) {
  const std::string code = EncipherDeviceId("ABCDEFGH");
  EXPECT_EQ(code.size(), 24u);  // 16 bytes
  std::string plain;
  ASSERT_EQ(Decipher(code, plain), kDecipherOk);
  EXPECT_EQ(plain, "ABCDEFGH");
}

TEST(DecipherConfigValue, ZeroesTheOutputAndReportsThePlainLength) {
  const std::string code = EncipherDeviceId("abc");
  unsigned char output[32];
  std::fill(std::begin(output), std::end(output), 0xAA);
  size_t size = sizeof(output);
  ASSERT_EQ(DecipherConfigValue(code.data(), code.size(), output, size), kDecipherOk);
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(output[3], 0);
  EXPECT_EQ(output[31], 0);
}

TEST(DecipherConfigValue, FailingSteps) {
  const std::string valid = EncipherDeviceId("USB\\VID_0D5E");
  const struct {
    std::string code;
    int result;
  } cases[] = {
      {valid.substr(0, valid.size() - 1), kDecipherBase64Failed},  // not a multiple of 4
      {" " + valid.substr(1), kDecipherBase64Failed},              // a space
      {"QUJDRA==", kDecipherDesFailed},                            // 4 bytes, not a block
      {std::string(1364, 'A'), kDecipherDesFailed},     // 1023 bytes fit the buffer, not DES
      {std::string(1368, 'A'), kDecipherBase64Failed},  // 1026 bytes do not fit
      {std::string(4000, 'A'), kDecipherBase64Failed},
  };
  for (const auto& c : cases) {
    std::string plain;
    EXPECT_EQ(Decipher(c.code, plain), c.result) << c.code.size();
  }
}

TEST(DecipherConfigValue, CodeOfAnotherKeyFailsOrGivesOtherText) {
  const std::string ids[] = {"USB\\VID_0D5E&PID_73XX&REV_0100&MI_00", "HID\\VID_0D5E&PID_7301",
                             "ABCDEFGH"};
  for (const std::string& id : ids) {
    const std::string code = EncipherDeviceIdWithKey(id, kOtherKey);
    ASSERT_FALSE(code.empty());
    std::string plain;
    const int result = Decipher(code, plain);
    EXPECT_TRUE(result == kDecipherDesFailed || (result == kDecipherOk && plain != id)) << id;
  }
}

// One decipherer for a run of codes gives what a fresh one gives for each code, also right after
// codes that failed part way (bad padding under another key, a cut cipher text).
TEST(GroupCodeDecipherer, EachCodeAsIfAlone) {
  const std::string first = EncipherDeviceId("USB\\VID_0D5E&PID_73XX&REV_0100&MI_00");
  const std::string codes[] = {first,
                               EncipherDeviceIdWithKey("HID\\VID_0D5E&PID_7301", kOtherKey),
                               EncipherDeviceId("ABCDEFGH"),
                               "QUJDRA==",
                               EncipherDeviceIdWithKey("ABCDEFGH", kOtherKey),
                               first.substr(0, 12),
                               first};
  GroupCodeDecipherer shared;
  for (const std::string& code : codes) {
    std::string alone;
    const int aloneResult = Decipher(code, alone);

    unsigned char output[kPlainBufferBytes];
    size_t size = sizeof(output);
    const int sharedResult = shared.Decipher(code.data(), code.size(), output, size);
    ASSERT_EQ(sharedResult, aloneResult) << code;
    if (sharedResult == kDecipherOk) {
      EXPECT_EQ(Bytes(output, size), alone) << code;
    }
  }
}
