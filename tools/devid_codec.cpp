/*
 * Turns a device ID into its printable code: EncryptDes enciphers the bytes and EncodeBase64
 * writes the result as text. An empty string stands for failure.
 */
#include "tools/devid_codec.h"

#include <windows.h>

#include "config/decipher.h"
#include "setup_group_key.h"

bool EncryptDes(const std::string& plain, const unsigned char* key, bool addPadding,
                std::string& cipher) {
  if (!addPadding && plain.size() % kDesBlockBytes != 0) return false;
  CryptProvider provider;
  CryptKey desKey;
  if (AcquireDesKey(key, kDesKeyBytes, provider, desKey) != kDesOk) return false;
  // Room for the padding block that the final call adds.
  std::string buffer = plain;
  // CryptEncrypt works in place: length goes in as the plain size and comes back as the cipher
  // size. With padding, 5 bytes become 8 and 8 become 16.
  buffer.resize(plain.size() + kDesBlockBytes);
  auto length = static_cast<DWORD>(plain.size());
  if (!CryptEncrypt(desKey.Get(), 0, addPadding ? TRUE : FALSE, 0,
                    reinterpret_cast<BYTE*>(buffer.data()), &length,
                    static_cast<DWORD>(buffer.size()))) {
    return false;
  }
  buffer.resize(length);
  cipher = buffer;
  return true;
}

std::string EncodeBase64(const std::string& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // Three bytes form 24 bits, cut into four 6-bit indexes. A lone "M" (0x4D) gives indexes 19 and
  // 16, hence "TQ==".
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t left = bytes.size() - i;
    unsigned int group = static_cast<unsigned char>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<unsigned int>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    text += kAlphabet[(group >> 18) & 0x3F];
    text += kAlphabet[(group >> 12) & 0x3F];
    text += left > 1 ? kAlphabet[(group >> 6) & 0x3F] : '=';
    text += left > 2 ? kAlphabet[group & 0x3F] : '=';
  }
  return text;
}

std::string EncipherDeviceIdWithKey(const std::string& id, const unsigned char* key) {
  std::string cipher;
  // Padding makes even an empty ID one full block, so success never returns empty text.
  if (!EncryptDes(id, key, true, cipher)) return std::string();
  return EncodeBase64(cipher);
}

std::string EncipherDeviceId(const std::string& id) {
  return EncipherDeviceIdWithKey(id, kSetupGroupKey);
}
