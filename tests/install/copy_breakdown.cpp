// Where the time of a tree copy goes: not a test (it checks nothing about speed, and ctest does
// not run it), a measuring program for whoever changes the copy. It copies a generated tree the
// shape of the bench's bulk tree (folders of 100 incompressible files) with Recorder::CopyTree,
// sealed and with the run journal on the disk, as STEP5 does; then it makes the same copy again
// one kind of work at a time, by hand, each stage timed on its own: recording in the
// transaction, the run journal's flushes, reading, hashing, the seal's lookup, creating and
// writing the temporary files, their flushes and their renames. Medians of the rounds, in ms.
//
//   WINEPREFIX=... wine64 install_copy_breakdown.exe [files [MiB [rounds]]]   (3000 200 3)
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/handles.h"
#include "base/trace.h"
#include "install/distribution/integrity.h"
#include "install/transaction/recorder.h"
#include "install/transaction/run_journal.h"
#include "install/transaction/transaction.h"
#include "system/files.h"
#include "system/machine_facts.h"
#include "system/sha256.h"
#include "tests/support/scratch_files.h"

namespace {

double NowMs() {
  LARGE_INTEGER counter{};
  LARGE_INTEGER frequency{};
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Adds the time of each piece of work to its stage.
class Stopwatch {
 public:
  explicit Stopwatch(double& total) : total_(total), start_(NowMs()) {}
  ~Stopwatch() { total_ += NowMs() - start_; }
  Stopwatch(const Stopwatch&) = delete;
  Stopwatch& operator=(const Stopwatch&) = delete;

 private:
  double& total_;
  double start_;
};

struct TreeFile {
  std::wstring relative;  // below the distribution folder
  std::vector<BYTE> bytes;
};

// `files` files of incompressible bytes, 100 to a folder, as bench/run.sh makes its bulk tree.
std::vector<TreeFile> MakeTree(const std::wstring& distribution, int files, uint64_t totalBytes) {
  const size_t each = static_cast<size_t>(totalBytes / static_cast<uint64_t>(files));
  uint64_t state = 0x9E3779B97F4A7C15ull;
  std::vector<TreeFile> tree;
  CreateDirectoryW((distribution + L"bulk").c_str(), nullptr);
  for (int index = 0; index < files; ++index) {
    const std::wstring folder = L"bulk\\d" + std::to_wstring(index / 100);
    CreateDirectoryW((distribution + folder).c_str(), nullptr);
    TreeFile file{folder + L"\\f" + std::to_wstring(index) + L".bin", std::vector<BYTE>(each)};
    for (BYTE& byte : file.bytes) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      byte = static_cast<BYTE>(state >> 24);
    }
    FileHandle out(CreateFileW((distribution + file.relative).c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    WriteFile(out.Get(), file.bytes.data(), static_cast<DWORD>(each), &written, nullptr);
    // On the disk now, so that the first copy measured does not pay for writing the tree out.
    FlushFileBuffers(out.Get());
    tree.push_back(std::move(file));
  }
  return tree;
}

std::vector<install::SealedFile> Seal(const std::vector<TreeFile>& tree) {
  std::vector<install::SealedFile> sealed;
  Sha256 sha;
  for (const TreeFile& file : tree) {
    install::SealedFile entry{file.relative, file.bytes.size(), {}};
    // A digest that cannot be made leaves zeros, which the copy's seal check then refuses.
    static_cast<void>(sha.Of(file.bytes.data(), file.bytes.size(), entry.digest));
    sealed.push_back(entry);
  }
  return sealed;
}

using Figures = std::map<std::string, double>;

// STEP5's copy as the product makes it; the rollback after it clears the destination (untimed).
void WholeCopy(const std::wstring& distribution, const std::wstring& destination,
               const install::SealedContent& sealed, Figures& figures) {
  const MachineFacts machine = ReadMachineFacts();
  install::Recorder recorder(machine, sealed);
  CreateDirectoryW(destination.c_str(), nullptr);
  if (!recorder.Begin(destination + L"InstallJournal.txt")) {
    std::printf("the run journal cannot be begun\n");
    return;
  }
  double total = 0;
  int result = 0;
  {
    Stopwatch watch(total);
    result = recorder.CopyTree(distribution + L"bulk", destination + L"bulk");
  }
  figures["CopyTree (whole)"] = total;
  if (result != 0) std::printf("CopyTree gave %d\n", result);
  double undo = 0;
  {
    Stopwatch watch(undo);
    recorder.Rollback();
  }
  figures["(rollback, not part of the copy)"] = undo;
  test_files::RemoveTree(destination);
}

// The copy of the system layer alone, with the seal's check and without the recording; and the
// trace line a copy writes for each temporary file, as often.
void Unrecorded(const std::wstring& distribution, const std::wstring& destination,
                const std::vector<TreeFile>& tree, const install::SealedContent& sealed,
                Figures& figures) {
  CreateDirectoryW(destination.c_str(), nullptr);
  {
    Stopwatch watch(figures["CopyDirectory, nothing recorded"]);
    const CopyOutcome copied = CopyDirectory(distribution + L"bulk", destination + L"bulk", nullptr,
                                             [&sealed](const std::wstring& source, uint64_t size,
                                                       const Sha256Digest& digest) {
                                               return sealed.Problem(source, size, digest).empty();
                                             });
    if (copied != CopyOutcome::kCopied) std::fprintf(stderr, "CopyDirectory did not copy all\n");
  }
  test_files::RemoveTree(destination);
  Stopwatch watch(figures["(a trace line per file)"]);
  for (const TreeFile& file : tree) Trace(L"##### Temporary file = %ls\n", file.relative.c_str());
}

struct FlushSlice {
  FileHandle* first;
  size_t count;
  int failures;
};

DWORD WINAPI FlushSliceThread(void* parameter) {
  FlushSlice& slice = *static_cast<FlushSlice*>(parameter);
  for (size_t index = 0; index < slice.count; ++index) {
    slice.failures += !FlushFileBuffers(slice.first[index].Get());
    slice.first[index].Reset();
  }
  return 0;
}

// The files flushed by `threads` threads at once, each a slice of them; the failures.
int FlushAll(std::vector<FileHandle>& files, int threads) {
  const size_t each = (files.size() + threads - 1) / threads;
  std::vector<FlushSlice> slices;
  for (size_t first = 0; first < files.size(); first += each) {
    slices.push_back(FlushSlice{&files[first], std::min(each, files.size() - first), 0});
  }
  std::vector<HANDLE> running;
  for (size_t index = 1; index < slices.size(); ++index) {
    running.push_back(CreateThread(nullptr, 0, FlushSliceThread, &slices[index], 0, nullptr));
  }
  if (!slices.empty()) FlushSliceThread(&slices[0]);
  if (!running.empty()) {
    WaitForMultipleObjects(static_cast<DWORD>(running.size()), running.data(), TRUE, INFINITE);
  }
  int failures = 0;
  for (HANDLE thread : running) CloseHandle(thread);
  for (const FlushSlice& slice : slices) failures += slice.failures;
  return failures;
}

// The same work, one kind at a time, in the order and batches CopyDirectory does it.
void Stages(const std::wstring& distribution, const std::wstring& destination,
            const std::vector<TreeFile>& tree, const install::SealedContent& sealed,
            int flushThreads, Figures& figures) {
  constexpr size_t kBatch = 64;
  install::Transaction transaction;
  install::RunJournal journal;
  CreateDirectoryW(destination.c_str(), nullptr);
  CreateDirectoryW((destination + L"bulk").c_str(), nullptr);
  journal.Begin(L"breakdown", destination + L"InstallJournal.txt");
  int failures = 0;
  double& record = figures["record in the transaction"];
  double& append = figures["run journal append+flush"];
  double& open = figures["open source"];
  double& read = figures["read source"];
  double& hash = figures["hash"];
  double& lookup = figures["seal lookup"];
  double& create = figures["create temporary"];
  double& write = figures["write temporary"];
  double& flush = figures["flush+close temporary"];
  double& rename = figures["rename over the name"];
  std::vector<BYTE> chunk(256 * 1024);
  for (size_t first = 0; first < tree.size(); first += kBatch) {
    const size_t end = std::min(tree.size(), first + kBatch);
    std::vector<std::wstring> temporaries;
    std::vector<std::wstring> targets;
    for (size_t index = first; index < end; ++index) {
      const std::wstring target = destination + tree[index].relative;
      if (index % 100 == 0) {
        transaction.BeforeFolders(target.substr(0, target.rfind(L'\\') + 1), false);
        journal.Append(transaction.TakeRecords());
        CreateDirectoryW(target.substr(0, target.rfind(L'\\')).c_str(), nullptr);
      }
      targets.push_back(target);
      temporaries.push_back(AnnouncedTemporaryPath(target));
      Stopwatch watch(record);
      transaction.BeforeFileWrite(target, false);
      transaction.BeforeTemporaryFile(temporaries.back(), false);
    }
    {
      Stopwatch watch(append);
      journal.Append(transaction.TakeRecords());
    }
    std::vector<FileHandle> made;
    for (size_t index = first; index < end; ++index) {
      const std::wstring source = distribution + tree[index].relative;
      FileHandle from;
      {
        Stopwatch watch(open);
        from.Reset(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
      }
      FileHandle to;
      {
        Stopwatch watch(create);
        to.Reset(CreateFileW(temporaries[index - first].c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
      }
      failures += !from || !to;
      Sha256 sha;
      failures += sha.Start().Failed();
      uint64_t size = 0;
      for (;;) {
        DWORD got = 0;
        {
          Stopwatch watch(read);
          ReadFile(from.Get(), chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr);
        }
        if (got == 0) break;
        {
          Stopwatch watch(hash);
          failures += sha.Add(chunk.data(), got).Failed();
        }
        Stopwatch watch(write);
        DWORD written = 0;
        WriteFile(to.Get(), chunk.data(), got, &written, nullptr);
        size += got;
      }
      Sha256Digest digest{};
      {
        Stopwatch watch(hash);
        failures += sha.Finish(digest).Failed();
      }
      {
        Stopwatch watch(lookup);
        if (!sealed.Problem(source, size, digest).empty())
          std::printf("not sealed: %ls\n", source.c_str());
      }
      {
        Stopwatch watch(open);
        from.Reset();
      }
      made.push_back(std::move(to));
    }
    {
      Stopwatch watch(flush);
      failures += FlushAll(made, flushThreads);
    }
    Stopwatch watch(rename);
    for (size_t index = first; index < end; ++index) {
      failures += !MoveFileExW(temporaries[index - first].c_str(), targets[index - first].c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
  }
  journal.End();
  if (failures != 0) std::printf("%d steps of the copy by hand failed\n", failures);
  test_files::RemoveTree(destination);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int files = argc > 1 ? _wtoi(argv[1]) : 3000;
  const int mib = argc > 2 ? _wtoi(argv[2]) : 200;
  const int rounds = argc > 3 ? _wtoi(argv[3]) : 3;
  // "whole", "stages" or "plain": that part alone, for a profiler.
  const std::wstring only = argc > 4 && std::wcscmp(argv[4], L"all") != 0 ? argv[4] : L"";
  // How many threads flush a batch of the copy by hand.
  const int flushThreads = argc > 5 ? std::max(1, _wtoi(argv[5])) : 1;
  test_files::ScratchFolder scratch(L"copy breakdown");
  const std::wstring distribution = scratch.Path() + L"dist\\";
  CreateDirectoryW(distribution.c_str(), nullptr);
  const std::vector<TreeFile> tree =
      MakeTree(distribution, files, static_cast<uint64_t>(mib) << 20);
  const install::SealedContent sealed(distribution, Seal(tree));
  std::map<std::string, std::vector<double>> all;
  for (int round = 0; round < rounds; ++round) {
    Figures figures;
    if (only.empty() || only == L"whole") {
      WholeCopy(distribution, scratch.Path() + L"Program Files\\", sealed, figures);
    }
    if (only.empty() || only == L"stages") {
      Stages(distribution, scratch.Path() + L"by hand\\", tree, sealed, flushThreads, figures);
    }
    if (only.empty() || only == L"plain") {
      Unrecorded(distribution, scratch.Path() + L"unrecorded\\", tree, sealed, figures);
    }
    double sum = 0;
    for (const auto& [name, ms] : figures) {
      all[name].push_back(ms);
      if (name.front() != '(' && name.find("Copy") != 0) sum += ms;
    }
    all["stages, summed"].push_back(sum);
  }
  std::printf("%d files, %d MiB, %d rounds: median ms (min - max)\n", files, mib, rounds);
  for (const auto& [name, values] : all) {
    std::printf("  %-34s %8.0f  (%.0f - %.0f)\n", name.c_str(), Median(values),
                *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end()));
  }
  return 0;
}
