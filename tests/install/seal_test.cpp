// The seal's format, the record of the payloads, and the checks of a sealed distribution, on this
// test program's own file: a PE32 image in the 32-bit build, PE32+ in the 64-bit one.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "install/distribution/integrity.h"
#include "install/distribution/seal_format.h"
#include "system/sha256.h"
#include "tests/support/scratch_files.h"

namespace {

using test_files::ReadText;
using test_files::ScratchFolder;
using test_files::WriteText;

// The buffer starts at MAX_PATH characters and is then cut to the count GetModuleFileNameW
// returns, which leaves out the terminating null.
std::wstring OwnPath() {
  std::wstring path(MAX_PATH, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), MAX_PATH));
  return path;
}

// Turns text into unsigned bytes, so a char of -1 becomes 255 and the header fields can be put
// together without sign extension.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Writes <folder><relative>, making the folders on the way.
void Put(const std::wstring& folder, const std::wstring& relative, const std::string& text) {
  // Each backslash found ends one folder name: for Plugin\Effect\Presets.ini the loop makes
  // Plugin, then Plugin\Effect. A folder that already exists makes the call fail, which does no
  // harm, so the result is ignored.
  for (size_t at = relative.find(L'\\'); at != std::wstring::npos;
       at = relative.find(L'\\', at + 1)) {
    CreateDirectoryW((folder + relative.substr(0, at)).c_str(), nullptr);
  }
  WriteText(folder + relative, text);
}

// Reads four bytes, lowest first. The caller must make sure that the offset plus 3 lies inside the
// vector. The top byte is cast before its shift because a value such as 0x80 moved up 24 bits does
// not fit a signed int.
uint32_t Le32At(const std::vector<uint8_t>& bytes, uint64_t offset) {
  const size_t at = static_cast<size_t>(offset);
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Hashes with the system's Sha256 and copies the result into the seal's own digest type, so the
// expected values do not come from the code under test. A failed hash fails the test but still
// returns.
seal::Digest DigestOf(const std::string& text) {
  Sha256 sha;
  Sha256Digest digest{};
  EXPECT_TRUE(sha.Of(text.data(), text.size(), digest).Succeeded());
  seal::Digest result{};
  std::copy(digest.begin(), digest.end(), result.begin());
  return result;
}

// Hands over no more than the first kHeaderBytes of the file, or the whole file if it is shorter.
// An empty string from ReadImageLayout means success; otherwise it holds the problem.
seal::ImageLayout LayoutOf(const std::vector<uint8_t>& file) {
  seal::ImageLayout layout;
  EXPECT_EQ(seal::ReadImageLayout(file.data(), std::min(file.size(), seal::kHeaderBytes), layout),
            "");
  return layout;
}

// This program's image, without the symbol table an unstripped program keeps after its sections.
std::string OwnImage() {
  const std::string file = ReadText(OwnPath());
  // imageEnd is the offset just past the image, so it serves as the length to keep. Seal later
  // appends its block exactly there.
  return file.substr(0, static_cast<size_t>(LayoutOf(Bytes(file)).imageEnd));
}

TEST(SealFormat, ReadsTheLayoutOfThisProgramsOwnFile) {
  const std::vector<uint8_t> file = Bytes(ReadText(OwnPath()));
  const seal::ImageLayout layout = LayoutOf(file);
  EXPECT_GT(layout.imageEnd, seal::kHeaderBytes);
  EXPECT_LE(layout.imageEnd, file.size());
  // The linker signs nothing.
  EXPECT_EQ(layout.certificatesOffset, 0u);
  EXPECT_EQ(layout.certificatesSize, 0u);
  // The linker's checksum is the one the loader's algorithm gives.
  EXPECT_EQ(seal::PeChecksum(file.data(), file.size(), layout.checksumOffset),
            Le32At(file, layout.checksumOffset));
  // The digest covers the whole image but the checksum and the certificate-table entry.
  uint64_t covered = 0;
  // Holds the end of the range before. Each range must start at or after it, which proves that the
  // ranges ascend and never hash a byte twice.
  uint64_t next = 0;
  for (const seal::Range& range : seal::ImageRanges(layout)) {
    EXPECT_GE(range.offset, next);
    covered += range.size;
    next = range.offset + range.size;
  }
  EXPECT_EQ(next, layout.imageEnd);
  // The gaps must add up to the 4 bytes of the checksum and the 8 of the certificate-table entry,
  // so an image of 1000 bytes would have 988 covered.
  EXPECT_EQ(covered, layout.imageEnd - 4 - 8);
}

TEST(SealFormat, HeadersCutOrDamagedAreNoLayout) {
  const std::vector<uint8_t> file = Bytes(ReadText(OwnPath()));
  // Offset 0x3C of the DOS header holds the position of the PE signature.
  const uint32_t pe = Le32At(file, 0x3C);
  // The cuts leave nothing, only the MZ mark, one byte less than the 64-byte DOS header, a part of
  // the COFF file header, which ends at pe + 24, and a part of the optional header.
  for (size_t cut : {size_t{0}, size_t{2}, size_t{63}, size_t{pe + 20}, size_t{pe + 200}}) {
    seal::ImageLayout layout;
    EXPECT_NE(seal::ReadImageLayout(file.data(), cut, layout), "") << cut;
  }
  // One byte is changed at a time: the M of MZ, the E of the PE signature, and the low byte of the
  // optional header's magic, which tells PE32 from PE32+.
  const struct {
    size_t at;
    uint8_t value;
  } damages[] = {{0, 'Z'}, {pe + 1, 'X'}, {pe + 24, 0x99}};
  for (const auto& damage : damages) {
    std::vector<uint8_t> damaged(file.begin(), file.begin() + seal::kHeaderBytes);
    damaged[damage.at] = damage.value;
    seal::ImageLayout layout;
    EXPECT_NE(seal::ReadImageLayout(damaged.data(), damaged.size(), layout), "") << damage.at;
  }
}

// The sizes and digests belong to no real files: the text config has 6 bytes, not 1784. Encoding
// and decoding only carry these values and do not check them against contents.
seal::Seal TwoFiles() {
  seal::Seal sealed;
  sealed.files = {{"AudioConfig.cfg", 1784, DigestOf("config")},
                  {"Language\\Deutsch\\Language.ini", 4394, DigestOf("language")}};
  sealed.digest = DigestOf("image and list");
  return sealed;
}

TEST(SealFormat, ABlockReadsBackWholeAndEveryCutIsCutShort) {
  const seal::Seal sealed = TwoFiles();
  std::vector<uint8_t> block = seal::EncodeBlock(sealed);
  // A PE certificate table has to start on an 8-byte boundary, so a block that is a multiple of 8
  // long keeps the alignment for one placed after it.
  EXPECT_EQ(block.size() % 8, 0u);

  // A certificate table may follow the block.
  std::vector<uint8_t> followed = block;
  // The 40 extra bytes only have to be there: the decoder must stop at the block's own length and
  // report that, not the length of the buffer.
  followed.insert(followed.end(), 40, 0x30);
  seal::Seal read;
  size_t length = 0;
  ASSERT_EQ(seal::DecodeBlock(followed.data(), followed.size(), read, length),
            seal::BlockState::kSealed);
  EXPECT_EQ(length, block.size());
  EXPECT_EQ(read.digest, sealed.digest);
  ASSERT_EQ(read.files.size(), 2u);
  EXPECT_EQ(read.files[1].path, "Language\\Deutsch\\Language.ini");
  EXPECT_EQ(read.files[1].size, 4394u);
  EXPECT_EQ(read.files[1].digest, DigestOf("language"));

  // No bytes at all means no seal, which is told apart from a seal that was cut. From a single
  // byte on, the answer is cut short.
  EXPECT_EQ(seal::DecodeBlock(block.data(), 0, read, length), seal::BlockState::kAbsent);
  for (size_t cut = 1; cut < block.size(); ++cut) {
    EXPECT_EQ(seal::DecodeBlock(block.data(), cut, read, length), seal::BlockState::kCutShort)
        << cut;
  }
}

TEST(SealFormat, BlocksThatDoNotHoldTogetherAreDamaged) {
  const std::vector<uint8_t> block = seal::EncodeBlock(TwoFiles());
  // The first path starts at byte 50, after the 48-byte header and 2 more bytes. The path damages
  // rely on this: three characters written there turn AudioConfig.cfg into ..\ioConfig.cfg, and a
  // slash at the sixth gives Audio/onfig.cfg.
  const size_t firstPath = 48 + 2;
  // Byte 7 ends the format mark, byte 8 is the low byte of the block's length, and byte 12 is that
  // of the file count, 2 in the undamaged block.
  const struct {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  } cases[] = {
      {"another format", [](std::vector<uint8_t>& b) { b[7] = '2'; }},
      {"a length off the alignment", [](std::vector<uint8_t>& b) { b[8] += 4; }},
      {"a length shorter than the header",
       [](std::vector<uint8_t>& b) {
         // A length of 40 is still a multiple of 8, so it can be refused only for being less than
         // the 48 bytes of the header.
         b[8] = 40;
         b[9] = 0;
       }},
      {"more files than it holds", [](std::vector<uint8_t>& b) { b[12] = 3; }},
      {"a path out of the folder",
       [&](std::vector<uint8_t>& b) { std::memcpy(&b[firstPath], "..\\", 3); }},
      {"a path with a slash", [&](std::vector<uint8_t>& b) { b[firstPath + 5] = '/'; }},
      {"more than padding after the last file",
       [](std::vector<uint8_t>& b) {
         // Eight bytes are added and the length field grows by the same 8, so length and alignment
         // still agree and only the surplus after the last file is wrong.
         b.insert(b.end(), 8, 0);
         b[8] = static_cast<uint8_t>(b[8] + 8);
       }},
  };
  for (const auto& c : cases) {
    // Every damage starts from a fresh copy, so each row has just its own fault.
    std::vector<uint8_t> damaged = block;
    c.damage(damaged);
    seal::Seal read;
    size_t length = 0;
    EXPECT_EQ(seal::DecodeBlock(damaged.data(), damaged.size(), read, length),
              seal::BlockState::kDamaged)
        << c.what;
  }
}

TEST(SealFormat, SealablePaths) {
  // Subfolders and characters outside ASCII are allowed.
  for (const char* path : {"Setup.ico", "Skin\\1920x1080\\Background.png", "Manual\\Über.txt"}) {
    EXPECT_TRUE(seal::IsSealablePath(path)) << path;
  }
  // A path has to be relative to the folder and plain. Refused are the empty path, a backslash at
  // either end or doubled, the parts . and .., a colon, a forward slash, a control character and a
  // wildcard.
  for (const char* path :
       {"", "\\Setup.ico", "Skin\\", "Skin\\\\a", "..\\a", "a\\.\\b", "C:x", "a/b", "a\tb", "a*"}) {
    EXPECT_FALSE(seal::IsSealablePath(path)) << path;
  }
}

// ---- the record of the payloads ----

constexpr const char* kRecordHead = "NVQ73xx integrity record 2\nseal required\npayloads checked\n";

// Gives the SHA-256 of the text, not the text itself, as 64 lower-case digits. The high half of
// each byte comes first, so 0xA7 becomes a7.
std::string Hex(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t byte : DigestOf(bytes)) hex += {kHex[byte >> 4], kHex[byte & 15]};
  return hex;
}

// The record of a payload whose file is `file` and whose stored resource is `stored`.
std::string PayloadLine(const char* type, const char* id, const std::string& file,
                        const std::string& stored) {
  // The digest of the unpacked file comes before that of the stored resource, and the parser tells
  // the two apart by this order alone.
  return std::string("payload ") + type + " " + id + " " + Hex(file) + " " + Hex(stored) +
         " the thing\n";
}

TEST(IntegrityRecord, ReadsWhatTheBuildWrites) {
  // The extra CR LF makes an empty last line, which must not cost the record its readability.
  const install::IntegrityRecord record = install::ParseIntegrityRecord(
      std::string(kRecordHead) + PayloadLine("DRIVER", "103", "driver", "packed") + "\r\n");
  ASSERT_TRUE(record.readable);
  EXPECT_TRUE(record.sealRequired);
  EXPECT_TRUE(record.payloadsChecked);
  ASSERT_EQ(record.payloads.size(), 1u);
  EXPECT_EQ(record.payloads[0].type, L"DRIVER");
  EXPECT_EQ(record.payloads[0].id, 103);
  EXPECT_EQ(record.payloads[0].digest, DigestOf("driver"));
  EXPECT_EQ(record.payloads[0].stored, DigestOf("packed"));
  // The description is the rest of the line, so it may hold spaces.
  EXPECT_EQ(record.payloads[0].what, L"the thing");
  // A record that switches both checks off is still a readable one, and it needs no payload lines.
  const install::IntegrityRecord off = install::ParseIntegrityRecord(
      "NVQ73xx integrity record 2\nseal not required\npayloads not checked\n");
  EXPECT_TRUE(off.readable);
  EXPECT_FALSE(off.sealRequired);
  EXPECT_FALSE(off.payloadsChecked);
}

TEST(IntegrityRecord, AnythingElseIsNoRecord) {
  // A well-formed digest of 64 digits, so that a row using it fails for its other fault.
  const std::string hex(64, 'a');
  // Beyond the missing header lines, the rows cover a digest that is too short in either place, a
  // line with one digest only, the id 70000, which is above the 65535 that a 16-bit resource id
  // can hold, an id with a letter in it, and a line of an unknown kind.
  for (const std::string& text : {
           std::string(),
           // A record of a build that stored its payloads as they are installed.
           std::string("NVQ73xx integrity record 1\nseal required\npayloads checked\n"),
           std::string("NVQ73xx integrity record 2\npayloads checked\n"),
           std::string("NVQ73xx integrity record 2\nseal required\n"),
           std::string(kRecordHead) + "payload DRIVER 103 abc " + hex + " the thing\n",
           std::string(kRecordHead) + "payload DRIVER 103 " + hex + " abc the thing\n",
           std::string(kRecordHead) + "payload DRIVER 103 " + hex + " the thing\n",
           std::string(kRecordHead) + "payload DRIVER 70000 " + hex + " " + hex + " x\n",
           std::string(kRecordHead) + "payload DRIVER 1x3 " + hex + " " + hex + " x\n",
           std::string(kRecordHead) + "something else\n",
       }) {
    EXPECT_FALSE(install::ParseIntegrityRecord(text).readable) << text;
  }
}

TEST(PayloadCheck, TheRecordedBytesPassAndOthersAreNamed) {
  const install::IntegrityRecord record = install::ParseIntegrityRecord(
      std::string(kRecordHead) + PayloadLine("APP", "107", "application", "packed application"));
  install::PayloadCheck check(record);
  const std::string stored = "packed application";
  // Same length and only the last letter in another case, so nothing but the digest can tell it
  // from the recorded bytes.
  const std::string other = "packed applicatioN";
  const std::wstring damaged =
      L"the payload APP 107 (the thing) is damaged: its SHA-256 is not "
      L"the one recorded when the setup was built.";
  // The resource as stored, before anything is shown.
  EXPECT_EQ(check.Problem(L"App", 107, stored.data(), stored.size()), L"");
  EXPECT_EQ(check.Problem(L"APP", 107, other.data(), other.size()), damaged);
  // A payload the record does not list is refused, even with bytes that are correct for another
  // id.
  EXPECT_EQ(check.Problem(L"APP", 111, stored.data(), stored.size()),
            L"the payload APP 111 has no SHA-256 recorded in the setup.");
  // What it unpacked to, as it is written: the file's digest, not the stored one's.
  EXPECT_EQ(check.UnpackedProblem(L"APP", 107, DigestOf("application")), L"");
  // The stored form's digest must fail here, which shows that the two recorded digests are not
  // interchangeable.
  EXPECT_EQ(check.UnpackedProblem(L"APP", 107, DigestOf(stored)), damaged);
  EXPECT_EQ(check.UnpackedProblem(L"APP", 111, DigestOf("application")),
            L"the payload APP 111 has no SHA-256 recorded in the setup.");

  // This record lists no payloads, yet the checks below must pass: with the checking switched off,
  // a missing digest is no problem either.
  const install::IntegrityRecord unchecked = install::ParseIntegrityRecord(
      "NVQ73xx integrity record 2\nseal required\npayloads not checked\n");
  install::PayloadCheck none(unchecked);
  EXPECT_EQ(none.Problem(L"APP", 107, other.data(), other.size()), L"");
  EXPECT_EQ(none.UnpackedProblem(L"APP", 107, DigestOf(other)), L"");
}

// ---- a sealed distribution: this program as its Setup.exe ----

class SealedDistribution : public ::testing::Test {
 protected:
  // The files are written before any Seal call, which reads them back from the folder. The record
  // is filled in by hand instead of being parsed, as readable and requiring a seal.
  SealedDistribution() {
    for (const auto& [path, text] : kFiles) Put(Dist(), path, text);
    record_.readable = true;
    record_.sealRequired = true;
  }

  std::wstring Dist() const { return scratch_.Path(); }
  std::wstring Setup() const { return Dist() + L"Setup.exe"; }
  // A folder beside the distribution whose name begins like it.
  std::wstring Scratch2() const { return Dist().substr(0, Dist().size() - 1) + L" 2\\"; }

  // Seals the folder's files as listed into a copy of this program, as setup-seal does.
  void Seal() {
    // Always starts from the running program's image, never from the Setup.exe in the folder, so
    // sealing again also undoes earlier damage to that file.
    std::vector<uint8_t> file = Bytes(OwnImage());
    const seal::ImageLayout layout = LayoutOf(file);
    seal::Seal sealed;
    for (const auto& [path, text] : kFiles) {
      // kFiles gives only the names; size and digest come from what the folder holds at this
      // moment, changed files included.
      const std::string current = ReadText(Dist() + path);
      sealed.files.push_back(
          {std::string(path.begin(), path.end()), current.size(), DigestOf(current)});
    }
    std::string covered;
    for (const seal::Range& range : seal::ImageRanges(layout)) {
      covered.append(file.begin() + static_cast<ptrdiff_t>(range.offset),
                     file.begin() + static_cast<ptrdiff_t>(range.offset + range.size));
    }
    // The digest is stored inside the block it covers, so the block is encoded twice. This first
    // one still lacks the digest and serves only for hashing the parts that BlockRanges names; the
    // second, made once the digest is known, is the one written.
    const std::vector<uint8_t> unsigned_block = seal::EncodeBlock(sealed);
    // The order is part of the digest: first the ranges of the image, then those of the block.
    for (const seal::Range& range : seal::BlockRanges(unsigned_block.size())) {
      covered.append(unsigned_block.begin() + static_cast<ptrdiff_t>(range.offset),
                     unsigned_block.begin() + static_cast<ptrdiff_t>(range.offset + range.size));
    }
    sealed.digest = DigestOf(covered);
    const std::vector<uint8_t> block = seal::EncodeBlock(sealed);
    file.insert(file.end(), block.begin(), block.end());
    WriteText(Setup(), std::string(file.begin(), file.end()));
  }

  install::IntegrityFindings Check() { return install::CheckIntegrity(Setup(), record_); }

  // One file lies two folders deep, one is in a single folder and two are at the top, so the
  // checks have to handle subfolders as well.
  const std::vector<std::pair<std::wstring, std::string>> kFiles = {
      {L"AudioConfig.cfg", "[Install]\r\n"},
      {L"Plugin\\Effect\\Presets.ini", "presets"},
      {L"Skin\\Background.png", "picture"},
      {L"Readme.txt", "read me"},
  };
  ScratchFolder scratch_{L"sealed dist"};
  install::IntegrityRecord record_;
};

TEST_F(SealedDistribution, AsSealedItHasNoProblem) {
  Seal();
  const install::IntegrityFindings findings = Check();
  EXPECT_TRUE(findings.problems.empty()) << (findings.problems.empty() ? "" : "a problem");
  ASSERT_TRUE(findings.sealRead);
  // The seal keeps the order in which the files were listed, so the two lists can be compared
  // index by index.
  ASSERT_EQ(findings.sealedFiles.size(), kFiles.size());
  for (size_t index = 0; index < kFiles.size(); ++index) {
    const install::SealedFile& sealed = findings.sealedFiles[index];
    EXPECT_EQ(sealed.path, kFiles[index].first);
    EXPECT_EQ(sealed.size, kFiles[index].second.size());
    const seal::Digest digest = DigestOf(kFiles[index].second);
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), sealed.digest.begin()));
  }
}

// What a copy from the distribution folder is held to, minutes after the check: the seal's size
// and digest for that very path, whatever its case; a file the seal does not list is refused.
TEST_F(SealedDistribution, ACopysBytesAreHeldToTheSealedOnes) {
  Seal();
  install::IntegrityFindings findings = Check();
  ASSERT_TRUE(findings.sealRead);
  // Takes the list over from the findings, which are not used again after this. The folder is
  // passed along because the seal's paths are relative to it.
  const install::SealedContent sealed(Dist(), std::move(findings.sealedFiles));
  const auto digest = [](const std::string& text) {
    const seal::Digest bytes = DigestOf(text);
    Sha256Digest result{};
    std::copy(bytes.begin(), bytes.end(), result.begin());
    return result;
  };
  const std::wstring changed = L": the file has changed since the distribution was sealed.";
  const std::wstring added = L": the file was added after the distribution was sealed.";
  // Presets has the sealed length but another digest, while the row with a trailing space is 8
  // bytes instead of 7. Readme.txt.bak begins like a sealed file and the last row's folder begins
  // like the distribution's, so a comparison by prefix alone would wrongly match them.
  const struct {
    std::wstring source;
    std::string bytes;
    std::wstring problem;  // after the source; empty: accepted
  } cases[] = {
      {Dist() + L"Plugin\\Effect\\Presets.ini", "presets", L""},
      {Dist() + L"PLUGIN\\effect\\presets.INI", "presets", L""},
      {Dist() + L"Plugin\\Effect\\Presets.ini", "Presets", changed},
      {Dist() + L"Plugin\\Effect\\Presets.ini", "presets ", changed},
      {Dist() + L"Plugin\\Effect\\Extra.dll", "presets", added},
      {Dist() + L"Readme.txt.bak", "read me", added},
      {Scratch2() + L"Readme.txt", "read me", added},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.source));
    // The message starts with the path just as the caller spelled it.
    EXPECT_EQ(sealed.Problem(c.source, c.bytes.size(), digest(c.bytes)),
              c.problem.empty() ? std::wstring() : c.source + c.problem);
  }
  // A build that does not seal checks nothing.
  EXPECT_EQ(install::SealedContent().Problem(Dist() + L"Readme.txt", 1, digest("x")), L"");
}

TEST_F(SealedDistribution, EachChangeAfterTheSealIsNamed) {
  // Each change gets the distribution folder; Setup.exe lies in it.
  const struct {
    const char* what;
    std::function<void(const std::wstring&)> change;
    std::wstring problem;  // after the folder
  } cases[] = {
      {"a changed file",
       [](const std::wstring& dist) { WriteText(dist + L"Readme.txt", "Read me"); },
       L"Readme.txt: the file has changed since the distribution was sealed."},
      {"a missing file",
       [](const std::wstring& dist) { DeleteFileW((dist + L"Skin\\Background.png").c_str()); },
       L"Skin\\Background.png: the file is missing; the distribution was sealed with it."},
      {"the program changed",
       [](const std::wstring& dist) {
         std::string setup = ReadText(dist + L"Setup.exe");
         // Flips one bit in the middle of the file and leaves its length alone, so only the digest
         // can show the change.
         setup[setup.size() / 2] = static_cast<char>(setup[setup.size() / 2] ^ 1);
         WriteText(dist + L"Setup.exe", setup);
       },
       L"Setup.exe: the file has changed since the distribution was sealed."},
      {"no seal", [](const std::wstring& dist) { WriteText(dist + L"Setup.exe", OwnImage()); },
       L"Setup.exe: the file carries no seal: it was cut short where its seal begins, or the "
       L"distribution was never sealed (setup-seal)."},
      {"cut in the seal",
       [](const std::wstring& dist) {
         // The last 10 bytes belong to the seal's block, so the image itself stays whole.
         const std::string setup = ReadText(dist + L"Setup.exe");
         WriteText(dist + L"Setup.exe", setup.substr(0, setup.size() - 10));
       },
       L"Setup.exe: the file is cut short: it ends at byte "},
      {"a seal that is no seal",
       [](const std::wstring& dist) { WriteText(dist + L"Setup.exe", OwnImage() + "not a seal"); },
       L"Setup.exe: its seal is damaged."},
  };
  // The order of the rows matters, because nothing restores the folder between them. The changed
  // Readme.txt is simply sealed again as it is, but the deleted picture stays missing, so the rows
  // after it must damage Setup.exe: its problem is then expected to be the only one reported.
  for (const auto& c : cases) {
    Seal();
    c.change(Dist());
    const install::IntegrityFindings findings = Check();
    ASSERT_EQ(findings.problems.size(), 1u) << c.what;
    const std::wstring expected = Dist() + c.problem;
    // Only the beginning is compared, since a message may go on, as the one about a cut file does
    // with the byte where it ends.
    EXPECT_EQ(findings.problems[0].compare(0, expected.size(), expected), 0) << c.what;
  }
}

TEST_F(SealedDistribution, FilesAddedCountWhereARunCopiesOrReads) {
  Seal();
  const install::IntegrityFindings findings = Check();
  ASSERT_TRUE(findings.sealRead);
  // These six files are written after the check, so none of them is in the list of sealed files.
  for (const wchar_t* file : {L"Plugin\\Effect\\Extra.dll", L"Plugin\\New\\a.txt", L"bee.wav",
                              L"Notes.txt", L"Other\\b.txt", L"Setup.log"}) {
    Put(Dist(), file, "added");
  }
  install::CopiedPlaces places;
  // A listed folder counts with everything below it, so Plugin\New\a.txt is found. Notes.txt,
  // Other\b.txt and Setup.log lie in no listed place. Language and Missing.ico are listed but not
  // on disk, and they add nothing.
  places.folders = {L"Plugin", L"Skin", L"Language"};
  places.files = {L"AudioConfig.cfg", L"bee.wav", L"Missing.ico"};
  const std::wstring added = L": the file was added after the distribution was sealed.";
  // The comparison includes the order. A plain case-sensitive sort would put Plugin before
  // bee.wav, so the result must not be sorted that way.
  EXPECT_EQ(install::UnsealedFiles(Dist(), Setup(), places, findings.sealedFiles),
            (std::vector<std::wstring>{Dist() + L"bee.wav" + added,
                                       Dist() + L"Plugin\\Effect\\Extra.dll" + added,
                                       Dist() + L"Plugin\\New\\a.txt" + added}));
  // A folder named without a name is the distribution folder itself: all of it is copied.
  places.folders = {L""};
  // The six are exactly the files added above. The sealed files do not count, and neither does
  // Setup.exe, which is in no list and is passed in by its path.
  EXPECT_EQ(install::UnsealedFiles(Dist(), Setup(), places, findings.sealedFiles).size(), 6u);
}

}  // namespace
