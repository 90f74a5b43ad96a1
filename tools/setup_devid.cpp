// setup-devid: prints the AudioConfig.cfg group entry "hardware ID,code" for each hardware ID
// on the command line, the code made with this build's group key.
//
//   setup-devid "USB\VID_0D5E&PID_73XX&REV_0100&MI_00" ...
#include <cstdio>
#include <string>

#include "tools/devid_codec.h"

namespace {

// The setup trims spaces around both parts of an entry, splits at the first comma and reads
// the code's plain text up to its first NUL, so such IDs could never match their code.
bool CheckId(const std::string& id) {
  if (id.empty()) {
    std::fprintf(stderr, "setup-devid: empty hardware ID\n");
    return false;
  }
  if (id.front() == ' ' || id.back() == ' ') {
    std::fprintf(stderr, "setup-devid: hardware ID begins or ends with a space\n");
    return false;
  }
  for (char ch : id) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte > 0x7E || ch == ',') {
      std::fprintf(stderr, "setup-devid: hardware ID must be printable ASCII without a comma\n");
      return false;
    }
  }
  for (char ch : id) {
    if (ch >= 'a' && ch <= 'z') {
      std::fprintf(stderr, "setup-devid: warning: lower-case letters in %s never match a device\n",
                   id.c_str());
      break;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: setup-devid <hardware ID> [<hardware ID> ...]\n");
    return 2;
  }
  int result = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string id = argv[i];
    if (!CheckId(id)) {
      result = 1;
      continue;
    }
    const std::string code = EncipherDeviceId(id);
    if (code.empty()) {
      std::fprintf(stderr, "setup-devid: CryptoAPI could not encipher %s\n", id.c_str());
      result = 1;
      continue;
    }
    std::printf("%s,%s\n", id.c_str(), code.c_str());
  }
  return result;
}
