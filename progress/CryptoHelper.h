#pragma once
// The primitive transforms of the protected preference store: the MD5 digest written as hex, Base64,
// the block-reversing text shuffle and the rotate-and-XOR of integers. All of them are pure functions
// of their arguments, so stored entries are the same bytes on every machine.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CryptoHelper {
 public:
  // MD5 of the text's bytes as 32 lower-case hex digits.
  static std::string GetMd5SumHash(std::string_view strToEncrypt);
  static std::string EncryptString(std::string_view text);
  // Empty when the text is not the shuffled Base64 of anything (edited outside the game).
  static std::optional<std::string> DecryptString(std::string_view text);
  static int EncryptInt(int value, int password);
  static int DecryptInt(int value, int password);

 private:
  friend class PlayerPrefsG;
  friend class CryptoHelperTest;

  // Padded Base64 with the standard alphabet.
  static std::string Base64Encode(std::string_view plainText);
  // Strict: only the standard alphabet, a length that is a multiple of 4 and at most two "=" at the
  // end; anything else gives no value.
  static std::optional<std::string> Base64Decode(std::string_view base64EncodedData);
  // Reverses every 8-character block; a last half block and a tail of 1-3 characters (which Base64
  // never has) are left out of the reversal, the tail is dropped. Its own inverse.
  static std::string SmartShuffleText(std::string_view text);
  static void Swap(std::string& chrArr1, std::string& chrArr2, size_t i, size_t j);
  static int LeftCycle(int number, int cycleCount);

  // General bit utilities of the class.
  static int GetIntFromBitArray(const std::vector<bool>& bitArray);  // more than 32 bits: invalid_argument
  static std::string DecToBinary(int value, int length);
  static int BinToDec(std::string_view Binary);  // not binary digits, or more than 32: invalid_argument
};
