// Making the codes of device-ID group entries: the device ID enciphered with DES-CBC (zero IV,
// PKCS #5 padding) through CryptoAPI, then written in Base64. The setup only deciphers; this
// is the packager's side.
#pragma once

#include <string>

// The code for id under the build's group key; empty when CryptoAPI fails.
std::string EncipherDeviceId(const std::string& id);

// The same under another 8-byte key.
std::string EncipherDeviceIdWithKey(const std::string& id, const unsigned char* key);

// DES-CBC with a zero IV under an 8-byte key. With addPadding false the plain text must be a
// whole number of blocks and no padding block is added. False when CryptoAPI fails.
bool EncryptDes(const std::string& plain, const unsigned char* key, bool addPadding,
                std::string& cipher);

// Standard Base64 with '=' padding.
std::string EncodeBase64(const std::string& bytes);
