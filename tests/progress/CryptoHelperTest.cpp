/*
 * Checks the building blocks of CryptoHelper (Base64, the block shuffle, bit rotation, binary
 * text) and the public transforms made from them. The text transform is Base64 followed by the
 * shuffle, and decryption undoes the two in reverse order. The integer transform rotates left by
 * the low five bits of the password and then XORs the password in. Expected results are mostly
 * written out as literals, so a change that still round-trips but produces different stored values
 * fails here as well.
 */
#include "progress/CryptoHelper.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

// Befriended by CryptoHelper so the private transforms can be checked against published vectors.
class CryptoHelperTest : public ::testing::Test {
 protected:
  // Each TEST_F body belongs to a class derived from this one, and friendship is not inherited, so
  // the tests reach the private functions through these forwarders.
  static std::string Base64Encode(std::string_view t) { return CryptoHelper::Base64Encode(t); }
  static std::optional<std::string> Base64Decode(std::string_view t) { return CryptoHelper::Base64Decode(t); }
  static std::string SmartShuffleText(std::string_view t) { return CryptoHelper::SmartShuffleText(t); }
  static int LeftCycle(int n, int c) { return CryptoHelper::LeftCycle(n, c); }
  static int GetIntFromBitArray(const std::vector<bool>& b) { return CryptoHelper::GetIntFromBitArray(b); }
  static std::string DecToBinary(int v, int l) { return CryptoHelper::DecToBinary(v, l); }
  static int BinToDec(std::string_view b) { return CryptoHelper::BinToDec(b); }
};

TEST_F(CryptoHelperTest, Md5MatchesTheReferenceSuite) {
  // The 80-digit text is longer than one 64-byte MD5 block, so it also covers carrying the state
  // from one block to the next.
  const std::pair<const char*, const char*> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {"\xC3\xA9", "66ddcd97cfdeabb2f6fb8a999b4bc76f"},  // "é" as UTF-8, no byte-order mark
  };
  for (const auto& [text, digest] : cases) EXPECT_EQ(CryptoHelper::GetMd5SumHash(text), digest) << text;
}

TEST_F(CryptoHelperTest, Md5HashesEmbeddedZeroBytes) {
  // The explicit length of 3 keeps the zero byte and the "b"; a hash that stopped at the zero
  // would equal that of "a".
  EXPECT_NE(CryptoHelper::GetMd5SumHash(std::string_view("a\0b", 3)), CryptoHelper::GetMd5SumHash("a"));
}

TEST_F(CryptoHelperTest, Base64MatchesTheStandardVectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFF\xFE\xFD", "//79"},  // both extra alphabet characters
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Base64Encode(plain), encoded) << plain;
    // Empty text decodes to a present, empty string, which is different from the nullopt of a
    // refusal.
    EXPECT_EQ(Base64Decode(encoded), std::optional<std::string>(plain)) << encoded;
  }
}

TEST_F(CryptoHelperTest, Base64DecodeRefusesWhatIsNotBase64) {
  // Decoding is all or nothing: one bad character or misplaced "=" refuses the whole text, and no
  // decoded part is returned.
  const char* cases[] = {
      "Zg=",         // length not a multiple of 4
      "Zg",          // missing padding
      "Z===",        // three padding characters
      "Zg==Zg==",    // padding in the middle
      "Z=g=",        // data after padding
      "Zm9v\nYmFy",  // line break
      "Zm9v YmFy",   // space
      "Zm-v",        // URL alphabet
      "Zm9v*mFy",
  };
  for (const char* text : cases) EXPECT_EQ(Base64Decode(text), std::nullopt) << text;
}

TEST_F(CryptoHelperTest, Base64RoundTripsEveryByte) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(char(i));
  // The lengths are 0, 37, 74 and so on. As 37 leaves 1 when divided by 3, they pass through all
  // three kinds of padding.
  for (size_t n = 0; n <= bytes.size(); n += 37) {
    const std::string part = bytes.substr(0, n);
    EXPECT_EQ(Base64Decode(Base64Encode(part)), std::optional<std::string>(part)) << n;
  }
}

TEST_F(CryptoHelperTest, ShuffleReversesEachEightCharacterBlock) {
  // The text is cut into groups of four and whole pairs of groups are reversed: "abcd" "efgh"
  // becomes "hgfe" "dcba".
  const std::pair<const char*, const char*> cases[] = {
      {"abcdefghijkl", "hgfedcbaijkl"},  // a last unpaired group stays where it is
      {"abcdefgh", "hgfedcba"},
      {"abcdefghijklmnop", "hgfedcbaponmlkji"},
      {"abcd", "abcd"},
      {"", ""},
      {"abcdefghij", "hgfedcba"},  // a 1-3 character tail is dropped
      {"abc", ""},
  };
  for (const auto& [text, shuffled] : cases) EXPECT_EQ(SmartShuffleText(text), shuffled) << text;
}

TEST_F(CryptoHelperTest, ShuffleIsItsOwnInverse) {
  // These lengths are multiples of four. Other lengths lose their tail in the first pass and could
  // not come back.
  for (const char* text : {"abcdefghijkl", "Zm9vYmFyYmF6cXV4", "Zg==", "0123456789abcdefghijklmnopqrstuv"})
    EXPECT_EQ(SmartShuffleText(SmartShuffleText(text)), text);
}

TEST_F(CryptoHelperTest, StringTransformIsShuffledBase64) {
  // "foobar" is "Zm9vYmFy" in Base64, and that reversed is "yFmYv9mZ". Base64 length is a multiple
  // of four, so the shuffle never drops a tail here.
  EXPECT_EQ(CryptoHelper::EncryptString("foobar"), "yFmYv9mZ");
  EXPECT_EQ(CryptoHelper::EncryptString("Challenge"), "lxGbhh2Qbmdl");
  EXPECT_EQ(CryptoHelper::DecryptString("lxGbhh2Qbmdl"), std::optional<std::string>("Challenge"));
  // Four characters are not moved by the shuffle, so the decoder sees "Zg=A" and refuses data
  // after padding.
  EXPECT_EQ(CryptoHelper::DecryptString("Zg=A"), std::nullopt);
}

TEST_F(CryptoHelperTest, IntTransformRotatesThenMixes) {
  struct Case {
    int value, password, stored;
  };
  // The low five bits of 1529473671 are 7. Rotating -1 changes nothing, so its stored form is the
  // complement of the password, -1529473672.
  const Case cases[] = {
      {15, 1529473671, 1529474311},  // rotate by 7: 15 << 7 = 1920, XOR the password
      {0, 1529473671, 1529473671},
      {-1, 1529473671, -1529473672},
      {INT_MIN, 1529473671, 1529473735},  // the top bit comes round to bit 6
      {INT_MAX, 1529473671, -1529473736},
      {12345, 0, 12345},               // no rotation, nothing mixed in
      {1, 32, 33},                     // a count of 32 is no rotation
      {1, 33, 2 ^ 33},                 // the count is the low five bits only
      {1, -1, int(0x80000000u) ^ -1},  // -1 rotates by 31
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CryptoHelper::EncryptInt(c.value, c.password), c.stored) << c.value << " " << c.password;
    EXPECT_EQ(CryptoHelper::DecryptInt(c.stored, c.password), c.value) << c.value << " " << c.password;
  }
}

TEST_F(CryptoHelperTest, IntTransformRoundTripsForEveryRotation) {
  // Negative passwords rotate by their low five bits too: -1529473671 by 25 and INT_MIN by 0.
  for (int password : {0, 1, 7, 31, 32, 1529473671, -1529473671, INT_MIN, INT_MAX})
    for (int value : {0, 1, -1, 2, 0x5555'5555, INT_MIN, INT_MAX, -123456789})
      EXPECT_EQ(CryptoHelper::DecryptInt(CryptoHelper::EncryptInt(value, password), password), value);
}

TEST_F(CryptoHelperTest, LeftCycleRotatesTheBitPattern) {
  EXPECT_EQ(LeftCycle(1, 0), 1);
  EXPECT_EQ(LeftCycle(1, 31), INT_MIN);
  EXPECT_EQ(LeftCycle(INT_MIN, 1), 1);
  // The top hexadecimal digit, 1, comes round to the bottom. A count of 36 has 4 in its low five
  // bits and gives the same result.
  EXPECT_EQ(LeftCycle(0x12345678, 4), 0x23456781);
  EXPECT_EQ(LeftCycle(0x12345678, 36), 0x23456781);
}

TEST_F(CryptoHelperTest, BitHelpers) {
  EXPECT_EQ(GetIntFromBitArray({}), 0);
  EXPECT_EQ(GetIntFromBitArray({true, false, true}), 5);  // bit 0 of the array is bit 0
  EXPECT_EQ(GetIntFromBitArray(std::vector<bool>(32, true)), -1);
  // Written as try and catch because the message is checked too. The limit is on the number of
  // bits, even when all of them are zero.
  try {
    GetIntFromBitArray(std::vector<bool>(33, false));
    ADD_FAILURE() << "33 bits were accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Argument length shall be at most 32 bits.");
  }

  EXPECT_EQ(DecToBinary(5, 8), "00000101");
  EXPECT_EQ(DecToBinary(5, 3), "101");
  EXPECT_EQ(DecToBinary(0, 4), "0000");
  EXPECT_EQ(DecToBinary(-7, 4), "0000");
  EXPECT_EQ(DecToBinary(INT_MAX, 31), std::string(31, '1'));
  EXPECT_EQ(DecToBinary(9, 2), "1001");  // too short a length never cuts the number

  EXPECT_EQ(BinToDec("101"), 5);
  EXPECT_EQ(BinToDec("00000101"), 5);
  // The leftmost digit is the highest bit, and with 32 digits it is the sign bit, so all ones read
  // as -1.
  EXPECT_EQ(BinToDec(std::string(32, '1')), -1);
  EXPECT_EQ(BinToDec(DecToBinary(123456, 20)), 123456);
  EXPECT_THROW(BinToDec("102"), std::invalid_argument);
  EXPECT_THROW(BinToDec(""), std::invalid_argument);
  EXPECT_THROW(BinToDec(std::string(33, '0')), std::invalid_argument);
}
