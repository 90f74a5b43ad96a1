// setup-seal: seals a distribution. It writes into the distribution's Setup.exe the path, size
// and SHA-256 of every other file of the folder that holds it (subfolders included), and the
// digest that holds that list and the program together (install/distribution/seal_format.h). The
// setup then refuses a distribution whose files were changed, removed or added in the places it
// copies from. Run it after the last change to the folder and before signing: a Setup.exe sealed
// before is sealed anew, and a signed one loses its signature, to be signed again.
//
//   setup-seal <folder>/Setup.exe
//
// A program of the build machine, built with its own compiler and OpenSSL's SHA-256. Exit code
// 0 sealed, 1 not sealed (the reason, naming the file, on standard error), 2 bad arguments.
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "install/distribution/seal_format.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kReadChunkBytes = 1 << 20;
constexpr const char* kTemporarySuffix = ".seal-tmp";

struct Refusal {
  std::string text;
};

[[noreturn]] void Refuse(const fs::path& file, const std::string& why) {
  throw Refusal{file.string() + ": " + why};
}

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

class Sha256 {
 public:
  Sha256() : context_(EVP_MD_CTX_new(), &EVP_MD_CTX_free) {
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) {
      throw Refusal{"OpenSSL's SHA-256 is not available"};
    }
  }
  void Add(const uint8_t* bytes, size_t size) {
    if (EVP_DigestUpdate(context_.get(), bytes, size) != 1) throw Refusal{"SHA-256 failed"};
  }
  seal::Digest Finish() {
    seal::Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest.data(), &length) != 1 ||
        length != digest.size()) {
      throw Refusal{"SHA-256 failed"};
    }
    return digest;
  }

 private:
  DigestContext context_;
};

std::vector<uint8_t> ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Refuse(path, "cannot be read");
  std::vector<uint8_t> bytes;
  std::vector<char> chunk(kReadChunkBytes);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + in.gcount());
  }
  if (in.bad()) Refuse(path, "cannot be read");
  return bytes;
}

seal::FileEntry SealedFile(const fs::path& folder, const fs::path& path) {
  seal::FileEntry file;
  for (const fs::path& part : path.lexically_relative(folder)) {
    const std::string name = part.string();
    // Windows would read a backslash in a name as a folder separator.
    if (name.find('\\') != std::string::npos) Refuse(path, "a name Windows cannot hold");
    file.path += (file.path.empty() ? "" : "\\") + name;
  }
  if (!seal::IsSealablePath(file.path)) Refuse(path, "a name Windows cannot hold");

  std::ifstream in(path, std::ios::binary);
  if (!in) Refuse(path, "cannot be read");
  Sha256 sha;
  std::vector<char> chunk(kReadChunkBytes);
  while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
    sha.Add(reinterpret_cast<const uint8_t*>(chunk.data()), static_cast<size_t>(in.gcount()));
    file.size += static_cast<uint64_t>(in.gcount());
  }
  if (in.bad()) Refuse(path, "cannot be read");
  file.digest = sha.Finish();
  return file;
}

std::string FoldedCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Every file of the folder but the setup itself, ordered by path.
std::vector<seal::FileEntry> FolderFiles(const fs::path& folder, const fs::path& setup) {
  std::vector<seal::FileEntry> files;
  std::error_code error;
  for (fs::recursive_directory_iterator walk(folder, error), end; walk != end;
       walk.increment(error)) {
    if (error) Refuse(folder, "cannot be listed (" + error.message() + ")");
    const fs::path& path = walk->path();
    if (walk->is_directory()) continue;
    if (!walk->is_regular_file()) Refuse(path, "neither a file nor a folder");
    if (fs::equivalent(path, setup)) continue;
    files.push_back(SealedFile(folder, path));
  }
  if (error) Refuse(folder, "cannot be listed (" + error.message() + ")");
  std::sort(files.begin(), files.end(),
            [](const seal::FileEntry& a, const seal::FileEntry& b) { return a.path < b.path; });
  // Windows folders do not tell letter case apart: two such files would be one there.
  for (size_t index = 1; index < files.size(); ++index) {
    if (FoldedCase(files[index - 1].path) == FoldedCase(files[index].path)) {
      Refuse(folder / files[index].path, "differs from " + files[index - 1].path +
                                             " only in letter case, which Windows cannot hold");
    }
  }
  return files;
}

void AddRanges(Sha256& sha, const uint8_t* bytes, const std::vector<seal::Range>& ranges) {
  for (const seal::Range& range : ranges) sha.Add(bytes + range.offset, range.size);
}

void PutLe32(std::vector<uint8_t>& bytes, uint64_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Seals the folder of `setup` into it; true when a signature was removed on the way.
bool SealDistribution(const fs::path& setup) {
  std::vector<uint8_t> file = ReadWhole(setup);
  seal::ImageLayout layout;
  const std::string unreadable =
      seal::ReadImageLayout(file.data(), std::min(file.size(), seal::kHeaderBytes), layout);
  if (!unreadable.empty()) Refuse(setup, "not a Windows program (" + unreadable + ")");
  if (layout.imageEnd > file.size()) Refuse(setup, "cut short: it ends inside its image");

  const bool wasSigned = layout.certificatesOffset != 0;
  const uint64_t end = wasSigned ? layout.certificatesOffset : file.size();
  if (end < layout.imageEnd || end > file.size() ||
      layout.certificatesOffset + layout.certificatesSize > file.size()) {
    Refuse(setup, "its certificate table lies outside the file");
  }
  // What lies between the image and the certificates may be an earlier seal, or the zeros a
  // signing tool pads with; anything else is not sealed over.
  const uint8_t* tail = file.data() + layout.imageEnd;
  const size_t tailSize = static_cast<size_t>(end - layout.imageEnd);
  seal::Seal earlier;
  size_t earlierLength = 0;
  const bool padding =
      tailSize < 8 && std::all_of(tail, tail + tailSize, [](uint8_t byte) { return byte == 0; });
  if (!padding &&
      seal::DecodeBlock(tail, tailSize, earlier, earlierLength) != seal::BlockState::kSealed) {
    Refuse(setup, "holds data after its image that is no seal; it is left as it is");
  }

  const fs::path temporary = fs::path(setup).concat(kTemporarySuffix);
  fs::remove(temporary);
  seal::Seal sealed;
  sealed.files = FolderFiles(setup.parent_path(), setup);

  file.resize(static_cast<size_t>(layout.imageEnd));
  std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(layout.certificateEntryOffset), 8, 0);
  std::vector<uint8_t> block = seal::EncodeBlock(sealed);
  Sha256 sha;
  AddRanges(sha, file.data(), seal::ImageRanges(layout));
  AddRanges(sha, block.data(), seal::BlockRanges(block.size()));
  sealed.digest = sha.Finish();
  block = seal::EncodeBlock(sealed);
  file.insert(file.end(), block.begin(), block.end());
  PutLe32(file, layout.checksumOffset,
          seal::PeChecksum(file.data(), file.size(), layout.checksumOffset));

  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    if (!out.flush()) Refuse(temporary, "cannot be written");
  }
  fs::permissions(temporary, fs::status(setup).permissions());
  fs::rename(temporary, setup);
  std::printf("setup-seal: sealed %zu files of %s into %s\n", sealed.files.size(),
              setup.parent_path().string().c_str(), setup.string().c_str());
  return wasSigned;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: setup-seal <distribution folder>/Setup.exe\n");
    return 2;
  }
  try {
    const fs::path setup = fs::absolute(argv[1]).lexically_normal();
    if (SealDistribution(setup)) {
      std::fprintf(stderr,
                   "setup-seal: %s was signed; sealing removed its signature: sign it again\n",
                   setup.string().c_str());
    }
    return 0;
  } catch (const Refusal& refusal) {
    std::fprintf(stderr, "setup-seal: %s\n", refusal.text.c_str());
  } catch (const fs::filesystem_error& error) {
    std::fprintf(stderr, "setup-seal: %s\n", error.what());
  }
  return 1;
}
