/*
 * Works out which entries of an earlier install journal the current run did not write again, and
 * removes them. RemoveEarlierVersion reads, parses and place-checks the journal, lets
 * EarlierLeftovers compare it with what the recorder lists as installed, and removes the remainder
 * one by one. It has to run after the steps that install: whatever the recorder does not list yet
 * would count as a leftover.
 */
#include "install/steps/previous_version.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/product_names.h"
#include "base/trace.h"
#include "install/journal/journal_places.h"

namespace install {

namespace {

// True only for something inside the folder, ignoring case; the folder itself does not match. The
// folder needs its trailing backslash: "C:\App\" does not match "C:\Apple\x", while "C:\App"
// would.
bool StartsWithFolder(const std::wstring& path, const std::wstring& folder) {
  return path.size() > folder.size() &&
         CompareStringOrdinal(path.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                              static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

// The run's entries with their paths in the checked form the earlier journal's have.
std::vector<journal::Entry> Canonical(std::vector<journal::Entry> entries) {
  for (journal::Entry& entry : entries) {
    if (entry.kind != journal::Kind::kFile && entry.kind != journal::Kind::kFolder) continue;
    // A path with no canonical form keeps its original text, so the entry stays in the list for
    // the comparison.
    const std::wstring canonical = journal::CanonicalPath(entry.target);
    if (!canonical.empty()) entry.target = canonical;
  }
  return entries;
}

// The entry as its journal line with spaces for the TABs, which the log would escape.
std::wstring LogText(const journal::Entry& entry) {
  std::wstring text = journal::EntryText(entry);
  for (wchar_t& c : text) {
    if (c == L'\t') c = L' ';
  }
  return text;
}

// The added backslash makes the first text one longer than b, as StartsWithFolder demands. With
// two keys of 8 characters, 9 > 8 holds and all 8 are compared, ignoring case.
bool SameKey(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && StartsWithFolder(a + L"\\", b);
}

bool InRunKey(const journal::Entry& entry) {
  return SameKey(entry.target, std::wstring(L"HKLM\\") + product::kRunKeyPath);
}

// A key or value at or below a key this run wrote whole: this run's now, whatever it holds.
bool BelowInstalledKey(const journal::Entry& entry, const std::vector<journal::Entry>& now) {
  // Only whole keys in the same registry view cover what lies below them; a value this run wrote
  // covers nothing else. The backslash keeps a sibling such as "HKLM\App2" from passing as part of
  // "HKLM\App".
  return std::any_of(now.begin(), now.end(), [&](const journal::Entry& key) {
    return key.kind == journal::Kind::kKey && key.view == entry.view &&
           (SameKey(entry.target, key.target) ||
            StartsWithFolder(entry.target, key.target + L"\\"));
  });
}

}  // namespace

std::vector<journal::Entry> EarlierLeftovers(const std::vector<journal::Entry>& earlier,
                                             const std::vector<journal::Entry>& installed,
                                             const std::wstring& installFolder) {
  // Both lists must spell paths alike, or a file installed again under another spelling would look
  // like a leftover and be removed.
  const std::vector<journal::Entry> now = Canonical(installed);
  std::vector<journal::Entry> leftovers;
  // Walks the journal backwards, so what was recorded last goes first. Inside the switch, continue
  // drops the entry, while break lets it go on to the comparison below.
  for (auto entry = earlier.rbegin(); entry != earlier.rend(); ++entry) {
    switch (entry->kind) {
      case journal::Kind::kFile:
        if (!StartsWithFolder(entry->target, installFolder)) continue;
        break;
      case journal::Kind::kKey:
      case journal::Kind::kValue:
        if (InRunKey(*entry) || BelowInstalledKey(*entry, now)) continue;
        break;
      default: continue;
    }
    const bool installedNow = std::any_of(now.begin(), now.end(), [&](const journal::Entry& e) {
      return journal::SameEntry(e, *entry);
    });
    if (!installedNow) leftovers.push_back(*entry);
  }
  return leftovers;
}

void RemoveEarlierVersion(Recorder& recorder, const RunView& run) {
  if (run.Version != VersionAction::kUpgrade && run.Version != VersionAction::kDowngrade) return;
  const std::wstring journalPath = run.Config.InstallPath + product::kJournalFileName;
  std::string bytes;
  if (journal::ReadJournalFile(journalPath, bytes) != journal::FileState::kRead) {
    Trace(L"##### Earlier version %ls: no install journal to read; nothing taken off #####\n",
          run.InstalledVersion.c_str());
    return;
  }
  journal::ParseResult earlier = journal::ParseJournal(bytes);
  const std::wstring installFolder = journal::CanonicalPath(run.Config.InstallPath);
  // The places are checked only when parsing succeeded, so a parse problem keeps its own reason
  // for the trace.
  if (!earlier.problem.Found()) {
    earlier.problem =
        journal::CheckPlaces(earlier.entries, QueryJournalPlaces(installFolder, run.Machine));
  }
  // Without a canonical install folder the file entries could not be confined to it, so this too
  // ends the removal before it starts.
  if (earlier.problem.Found() || installFolder.empty()) {
    Trace(
        L"***** Earlier version %ls: its install journal is refused (%ls); nothing taken off "
        L"*****\n",
        run.InstalledVersion.c_str(), earlier.problem.reason.c_str());
    return;
  }
  const std::vector<journal::Entry> leftovers =
      EarlierLeftovers(earlier.entries, recorder.Installed(), installFolder);
  size_t removed = 0;
  for (const journal::Entry& entry : leftovers) {
    // A failed removal does not stop the loop or fail the run; it is traced and left out of the
    // count.
    const bool done = recorder.RemoveEarlier(entry);
    removed += done ? 1 : 0;
    Trace(done ? L"##### Earlier version: %ls taken off #####\n"
               : L"***** Earlier version: %ls not taken off; left to the uninstaller *****\n",
          LogText(entry).c_str());
  }
  Trace(
      L"##### Earlier version %ls: %u of %u entries this version does not install taken off "
      L"#####\n",
      run.InstalledVersion.c_str(), static_cast<unsigned>(removed),
      static_cast<unsigned>(leftovers.size()));
}

}  // namespace install
