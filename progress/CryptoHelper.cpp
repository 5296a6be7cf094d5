#include "progress/CryptoHelper.h"

#include <openssl/evp.h>

#include <cstdint>
#include <stdexcept>

namespace {

// Looking the algorithm up and making a context are most of the cost of hashing a short text, and
// every stored read or write hashes three; so each thread keeps one of each.
class Md5Context {
 public:
  Md5Context() : md_(EVP_MD_fetch(nullptr, "MD5", nullptr)), ctx_(EVP_MD_CTX_new()) {}
  ~Md5Context() {
    EVP_MD_CTX_free(ctx_);
    EVP_MD_free(md_);
  }
  Md5Context(const Md5Context&) = delete;
  Md5Context& operator=(const Md5Context&) = delete;

  // False only when the library cannot give MD5 at all.
  bool Digest(std::string_view text, unsigned char* out, unsigned int* size) {
    if (md_ == nullptr || ctx_ == nullptr) return false;
    return EVP_DigestInit_ex2(ctx_, md_, nullptr) == 1 &&
           EVP_DigestUpdate(ctx_, text.data(), text.size()) == 1 && EVP_DigestFinal_ex(ctx_, out, size) == 1;
  }

 private:
  EVP_MD* md_;
  EVP_MD_CTX* ctx_;
};

}  // namespace

std::string CryptoHelper::GetMd5SumHash(std::string_view strToEncrypt) {
  thread_local Md5Context md5;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!md5.Digest(strToEncrypt, digest, &size)) size = 0;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(32);
  for (unsigned int i = 0; i < size; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0x0f]);
  }
  // MD5 always gives 16 bytes; the padding only matters if the digest could not be computed at all.
  if (hex.size() < 32) hex.insert(0, 32 - hex.size(), '0');
  return hex;
}

std::string CryptoHelper::EncryptString(std::string_view text) {
  return SmartShuffleText(Base64Encode(text));
}

std::optional<std::string> CryptoHelper::DecryptString(std::string_view text) {
  return Base64Decode(SmartShuffleText(text));
}

int CryptoHelper::EncryptInt(int value, int password) {
  return LeftCycle(value, password & 31) ^ password;
}

int CryptoHelper::DecryptInt(int value, int password) {
  // Rotating right by s is rotating left by 32 - s.
  return LeftCycle(value ^ password, 32 - (password & 31));
}

std::string CryptoHelper::Base64Encode(std::string_view plainText) {
  std::string out(4 * ((plainText.size() + 2) / 3), '\0');
  if (out.empty()) return out;
  int written =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(plainText.data()), int(plainText.size()));
  out.resize(written > 0 ? size_t(written) : 0);
  return out;
}

std::optional<std::string> CryptoHelper::Base64Decode(std::string_view base64EncodedData) {
  const size_t n = base64EncodedData.size();
  if (n % 4 != 0) return std::nullopt;
  size_t padding = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = base64EncodedData[i];
    bool alphabet =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (c == '=') {
      // Padding only in the last two places, and nothing but padding after it.
      if (i + 2 < n) return std::nullopt;
      ++padding;
    } else if (!alphabet || padding > 0) {
      return std::nullopt;
    }
  }
  if (n == 0) return std::string();
  std::string out(n / 4 * 3, '\0');
  int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(base64EncodedData.data()), int(n));
  if (decoded < 0 || size_t(decoded) != out.size()) return std::nullopt;
  // The block decoder counts the padding as zero bytes.
  out.resize(out.size() - padding);
  return out;
}

std::string CryptoHelper::SmartShuffleText(std::string_view text) {
  std::vector<std::string> groups;
  for (size_t i = 0; i + 4 <= text.size(); i += 4) groups.emplace_back(text.substr(i, 4));
  for (size_t g = 0; g + 1 < groups.size(); g += 2)
    for (size_t i = 0; i < 4; ++i) Swap(groups[g], groups[g + 1], i, 3 - i);
  std::string out;
  out.reserve(groups.size() * 4);
  for (const auto& group : groups) out += group;
  return out;
}

void CryptoHelper::Swap(std::string& chrArr1, std::string& chrArr2, size_t i, size_t j) {
  std::swap(chrArr1[i], chrArr2[j]);
}

int CryptoHelper::LeftCycle(int number, int cycleCount) {
  const uint32_t bits = uint32_t(number);
  const unsigned s = unsigned(cycleCount) & 31u;
  if (s == 0) return number;
  return int((bits << s) | (bits >> (32u - s)));
}

int CryptoHelper::GetIntFromBitArray(const std::vector<bool>& bitArray) {
  if (bitArray.size() > 32) throw std::invalid_argument("Argument length shall be at most 32 bits.");
  uint32_t bits = 0;
  for (size_t i = 0; i < bitArray.size(); ++i)
    if (bitArray[i]) bits |= uint32_t(1) << i;
  return int(bits);
}

std::string CryptoHelper::DecToBinary(int value, int length) {
  std::string digits;
  for (uint32_t v = value > 0 ? uint32_t(value) : 0u; v != 0; v >>= 1)
    digits.insert(digits.begin(), char('0' + (v & 1u)));
  // A length too short for the value keeps every digit rather than cutting the number.
  if (length > 0 && digits.size() < size_t(length)) digits.insert(0, size_t(length) - digits.size(), '0');
  return digits;
}

int CryptoHelper::BinToDec(std::string_view Binary) {
  if (Binary.empty() || Binary.size() > 32)
    throw std::invalid_argument("Binary text shall hold 1 to 32 digits.");
  uint32_t bits = 0;
  for (char c : Binary) {
    if (c != '0' && c != '1') throw std::invalid_argument("Binary text shall hold only the digits 0 and 1.");
    bits = (bits << 1) | uint32_t(c - '0');
  }
  return int(bits);
}
