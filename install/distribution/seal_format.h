// The seal of a distribution: what setup-seal writes into Setup.exe and the setup reads back
// before it shows or writes anything. A block of bytes right after the program's image (the raw
// data of its sections), before the certificate table that an Authenticode signature appends:
//
//   [headers][sections][seal block][certificate table, when signed]
//
// Authenticode's digest covers the block (it skips only the PE checksum, the certificate-table
// entry and the table itself), so a signature made after the seal covers the seal. The seal's
// own digest skips the same two fields, so signing does not break it; resealing a signed file
// removes the signature, and the file must be signed again.
//
// The block, all numbers little-endian:
//   "NVQSEAL1", its length (u32, a multiple of 8), the number of files (u32), the digest (32),
//   then per file: the path's length (u16), the path (UTF-8, relative to the setup's folder,
//   folders separated by '\'), the size (u64), the file's SHA-256 (32); zeros to the length.
// The digest is the SHA-256 of the image's bytes (ImageRanges) followed by the block's bytes
// without the digest field (BlockRanges): it holds the program and its list of files together.
//
// No Windows header: the packager's tool is built from this file on the build machine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace seal {

constexpr size_t kDigestBytes = 32;
using Digest = std::array<uint8_t, kDigestBytes>;

// How much of the file's start ReadImageLayout wants: the headers of any image the build makes.
constexpr size_t kHeaderBytes = 4096;

// What a PE file's headers say of where things lie, as offsets into the file.
struct ImageLayout {
  uint64_t imageEnd = 0;                // the end of the last section's raw data
  uint64_t checksumOffset = 0;          // the optional header's CheckSum (4 bytes)
  uint64_t certificateEntryOffset = 0;  // the data directory's certificate-table entry (8 bytes)
  uint64_t certificatesOffset = 0;      // the certificate table; 0 when the file is not signed
  uint64_t certificatesSize = 0;
};

// Reads the layout from the file's first bytes (up to kHeaderBytes of them). Empty when it
// could, else why not ("no PE signature", ...).
std::string ReadImageLayout(const uint8_t* bytes, size_t size, ImageLayout& layout);

struct Range {
  uint64_t offset;
  uint64_t size;
};

// The bytes of the image the seal's digest covers: [0, imageEnd) without the checksum and the
// certificate-table entry, in order.
std::vector<Range> ImageRanges(const ImageLayout& layout);

struct FileEntry {
  std::string path;  // relative to the setup's folder, UTF-8, folders separated by '\'
  uint64_t size = 0;
  Digest digest{};
};

struct Seal {
  std::vector<FileEntry> files;
  Digest digest{};
};

// The block for `seal`, `seal.digest` in its place.
std::vector<uint8_t> EncodeBlock(const Seal& seal);
// The bytes of a block of `blockLength` that the digest covers after the image.
std::vector<Range> BlockRanges(size_t blockLength);

enum class BlockState {
  kSealed,    // a whole block, read into the seal
  kAbsent,    // no byte after the image
  kCutShort,  // the start of a block, but the file ends before the block does
  kDamaged,   // bytes that are no block, or a block that does not hold together
};

// Reads the block at the start of `bytes` (the file from the image's end to the certificate
// table, or to the file's end). `blockLength` is the length the block gives itself, once its
// header could be read.
BlockState DecodeBlock(const uint8_t* bytes, size_t size, Seal& seal, size_t& blockLength);

// A path the block may hold: relative, no empty, "." or ".." part, no drive, no control
// character, folders separated by '\'.
bool IsSealablePath(const std::string& path);

// The PE checksum of a whole file whose CheckSum field lies at `checksumOffset`, as the image
// loader's CheckSumMappedFile computes it.
uint32_t PeChecksum(const uint8_t* file, size_t size, uint64_t checksumOffset);

}  // namespace seal
