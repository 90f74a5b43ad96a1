/*
 * Removes what the journal lists, newest entry first, and tells the observer about each step. Run
 * keeps two lists beside the outcome: paths already scheduled for the restart and paths that this
 * run deletes later. RemoveFolder uses them to tell the installation's own leftovers from foreign
 * files. RemoveEntries comes first; RemoveAfterExit then takes its outcome and may run only once
 * the first process has ended, as it deletes that process's program file.
 */
#include "uninstall/removal_run.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/handles.h"
#include "base/product_names.h"
#include "system/app_exit.h"
#include "system/files.h"
#include "system/install_mgr.h"
#include "system/paths.h"
#include "system/removal.h"
#include "uninstall/machine_checks.h"

namespace {

using journal::Entry;
using journal::Kind;

// The applications get this long in all to end after the exit message.
constexpr DWORD kAppExitWaitMs = 10000;

bool Contains(const std::vector<std::wstring>& paths, const std::wstring& path) {
  return std::any_of(paths.begin(), paths.end(),
                     [&](const std::wstring& item) { return SamePath(item, path); });
}

// Keeps the list free of duplicates by the same comparison as Contains, so two spellings that
// SamePath takes as equal give one item.
void AddOnce(std::vector<std::wstring>& paths, const std::wstring& path) {
  if (!Contains(paths, path)) paths.push_back(path);
}

// As the size test comes first, a path of four characters or fewer never reaches substr.
bool EndsWithExe(const std::wstring& path) {
  return path.size() > 4 && SamePath(path.substr(path.size() - 4), L".exe");
}

// Every file and folder below `folder` (folders with their trailing backslash).
void ListTree(const std::wstring& folder, std::vector<std::wstring>& items) {
  // `folder` must end in a backslash, since "*" and the names are appended directly. A folder that
  // cannot be searched adds nothing to the list.
  WIN32_FIND_DATAW found{};
  FindHandle search(FindFirstFileW(ExtendedLengthPath(folder + L"*").c_str(), &found));
  if (!search) return;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      items.push_back(folder + name + L'\\');
      // A junction or folder link is listed but not entered: its contents lie elsewhere, and a
      // link back to a parent would make the recursion endless.
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        ListTree(folder + name + L'\\', items);
      }
    } else {
      items.push_back(folder + name);
    }
  } while (FindNextFileW(search.Get(), &found));
}

// A folder that holds another of the items: the items inside it say all there is.
bool HoldsAnother(const std::wstring& item, const std::vector<std::wstring>& items) {
  // With "C:\P\a\" and "C:\P\a\b.txt" in the list, the folder is left out and the file speaks for
  // it. The size test keeps an item from matching itself.
  return item.back() == L'\\' &&
         std::any_of(items.begin(), items.end(), [&](const std::wstring& other) {
           return other.size() > item.size() && PathStartsWith(other, item);
         });
}

REGSAM RegistryView(int view) { return view == 64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY; }

// Needs a key that begins with "HKLM\": "HKLM\SOFTWARE\X" gives "SOFTWARE\X", and text shorter
// than five characters makes substr throw.
std::wstring KeyBelowHklm(const std::wstring& key) { return key.substr(5); }  // after "HKLM\"

// One removal from start to end. It holds references to the settings and the observer, so both
// must outlive it.
class Run {
 public:
  Run(const RemovalSettings& settings, RemovalObserver& observer)
      : settings_(settings), observer_(observer) {
    // Both files are still there while the folders are being removed; listed here, they do not
    // make a folder look like one with foreign files.
    leaving_.push_back(settings.uninstallerPath);
    leaving_.push_back(settings.journalPath);
  }

  RemovalOutcome Remove(const std::vector<Entry>& entries) {
    EndApplications(entries);
    // Backwards, so that files go before a folder recorded ahead of them, which can then be empty
    // when its turn comes. Three entries report 33, 66 and 100 percent; an empty list skips the
    // loop and with it the division by zero.
    for (size_t done = 0; done < entries.size(); ++done) {
      RemoveEntry(entries[entries.size() - 1 - done]);
      observer_.Progress(static_cast<int>((done + 1) * 100 / entries.size()));
    }
    // The journal is what another run would work from, so it goes last and only without failures.
    // Items kept, already gone or waiting for the restart are not failures.
    if (outcome_.failed == 0) {
      const Removal journal = DeleteFileNowOrAtRestart(settings_.journalPath);
      if (journal == Removal::kRemoved)
        observer_.Note(L"removed the journal " + settings_.journalPath);
    } else {
      observer_.Note(L"the journal stays for another run: " + settings_.journalPath);
    }
    observer_.Progress(100);
    return outcome_;
  }

 private:
  // Runs before the first removal, because Windows does not let the file of a running program be
  // deleted. The uninstaller is left out of the list: waiting for it would use up the whole time.
  void EndApplications(const std::vector<Entry>& entries) {
    std::vector<std::wstring> programs;
    for (const Entry& entry : entries) {
      if (entry.kind == Kind::kFile && EndsWithExe(entry.target) &&
          !SamePath(entry.target, settings_.uninstallerPath) &&
          PathStartsWith(entry.target, settings_.installFolder)) {
        programs.push_back(entry.target);
      }
    }
    AskApplicationsToExit();
    // The number still running only goes into the log. The removal continues either way, and a
    // file still in use may have to wait for the restart.
    const size_t running = WaitForProgramsToEnd(programs, kAppExitWaitMs);
    observer_.Note(L"asked the applications to exit; " + DecimalText(running) + L" still running");
  }

  // The outcome of one entry, counted and written to the log.
  void Record(Removal result, const std::wstring& what) {
    // What is already gone is noted but not counted, so another run over the same journal does not
    // fail on what an earlier one removed.
    switch (result) {
      case Removal::kRemoved:
        ++outcome_.removed;
        observer_.Note(L"removed " + what);
        break;
      case Removal::kAbsent: observer_.Note(L"already gone: " + what); break;
      case Removal::kAtRestart:
        ++outcome_.atRestart;
        observer_.Note(L"in use, removed at the next restart: " + what);
        break;
      case Removal::kNotEmpty: observer_.Note(L"kept (not empty): " + what); break;
      case Removal::kFailed:
        ++outcome_.failed;
        observer_.Note(L"FAILED to remove " + what + L" (error " + DecimalText(GetLastError()) +
                       L")");
        break;
    }
  }

  void RemoveEntry(const Entry& entry) {
    // Paths written with the redirection off are removed with it off.
    INSTALL_MGR::FsRedirectionSwitch redirection =
        INSTALL_MGR::SwitchOffFsRedirection(settings_.wow64 && entry.view == 64);
    // Checked before the run, and again now: a link made since would send the removal elsewhere.
    const bool path = entry.kind == Kind::kFile || entry.kind == Kind::kFolder ||
                      (entry.kind == Kind::kProfile && settings_.removeProfile);
    // The second argument is false because the redirection has already been switched for this
    // entry above. A refusal counts as a failure, which also keeps the journal.
    if (path && !PassesNoLink(entry.target, false)) {
      ++outcome_.failed;
      observer_.Note(L"FAILED to remove " + entry.target + L": the path passes through a link");
      return;
    }
    switch (entry.kind) {
      case Kind::kFile: RemoveFile(entry.target); break;
      case Kind::kFolder: RemoveFolder(entry.target); break;
      case Kind::kKey:
        Record(DeleteRegistryKeyTree(RegistryView(entry.view), KeyBelowHklm(entry.target)),
               L"key " + entry.target);
        break;
      case Kind::kValue:
        Record(DeleteRegistryValue(RegistryView(entry.view), KeyBelowHklm(entry.target),
                                   entry.valueName),
               L"value " + entry.target + L"\\" + entry.valueName);
        break;
      case Kind::kService:
        Record(StopAndDeleteService(entry.target), L"service " + entry.target);
        break;
      case Kind::kFilter:
        Record(RemoveFilterFromAllDevices(entry.target),
               L"filter " + entry.target + L" from the devices' lower filters");
        break;
      case Kind::kProfile: RemoveProfile(entry.target); break;
      // Nothing is removed, counted or logged for this kind.
      case Kind::kLanguage: break;
    }
  }

  void RemoveFile(const std::wstring& path) {
    // The running uninstaller goes once the first process has ended.
    if (SamePath(path, settings_.uninstallerPath)) return;
    const Removal result = DeleteFileNowOrAtRestart(path);
    // The file stays on disk until the restart, so RemoveFolder will still find it and must know
    // that it is already dealt with.
    if (result == Removal::kAtRestart) pending_.push_back(path);
    Record(result, path);
  }

  // Tries the plain removal first and looks inside only when the folder is not empty. Foreign
  // content keeps the folder; otherwise content waiting for the restart makes the folder wait too,
  // and content this run deletes later puts it off until then.
  void RemoveFolder(const std::wstring& folder) {
    const Removal result = RemoveEmptyFolder(folder);
    if (result != Removal::kNotEmpty) {
      Record(result, folder);
      return;
    }
    std::vector<std::wstring> items;
    ListTree(folder, items);
    std::vector<std::wstring> others;
    bool anyPending = false;
    bool anyLeaving = false;
    for (const std::wstring& item : items) {
      // Anything in neither list counts as foreign, including a subfolder, even if all it holds is
      // scheduled files.
      if (Contains(pending_, item)) {
        anyPending = true;
      } else if (Contains(leaving_, item)) {
        anyLeaving = true;
      } else {
        others.push_back(item);
      }
    }
    if (!others.empty()) {
      observer_.Note(L"kept " + folder + L": it holds what no installation wrote");
      for (const std::wstring& item : others) {
        // Only the innermost items are reported. An outer folder lists the same items again when
        // its turn comes, so the log line and the list both check for an item already kept.
        if (HoldsAnother(item, others)) continue;
        if (!Contains(outcome_.kept, item)) observer_.Note(L"  kept " + item);
        AddOnce(outcome_.kept, item);
      }
      return;
    }
    // Tested before `anyLeaving`: with even one file waiting for the restart, the folder cannot
    // become empty when this program ends.
    if (anyPending) {
      const Removal scheduled = RemoveAtRestart(folder);
      // Remembered like a file, so that a parent folder can recognise it as scheduled.
      if (scheduled == Removal::kAtRestart) pending_.push_back(folder);
      Record(scheduled, folder);
    } else if (anyLeaving) {
      outcome_.foldersAfterExit.push_back(folder);
      observer_.Note(L"removed once this program has ended: " + folder);
    }
  }

  void RemoveProfile(const std::wstring& folder) {
    // Without the setting the folder is left alone, and the outcome mentions it only if it exists.
    if (!settings_.removeProfile) {
      if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) {
        outcome_.profileKept = true;
        observer_.Note(L"kept the profile copy " + folder);
      }
      return;
    }
    // The folder lies where the user can write: a link in its place, or on the way to it, would
    // take the removal elsewhere. Nothing behind it is removed, and the run does not fail for it.
    if (FindLinks(folder) != PathLinks::kNone) {
      outcome_.profileKept = true;
      observer_.Note(L"kept the profile copy " + folder +
                     L": a link stands on its path, and nothing behind a link is removed");
      return;
    }
    // Unlike RemoveFolder this takes the whole tree, whatever is in it.
    Record(RemoveFolderTree(folder), L"profile copy " + folder);
  }

  const RemovalSettings& settings_;
  RemovalObserver& observer_;
  RemovalOutcome outcome_;
  std::vector<std::wstring> pending_;  // scheduled for the next restart
  std::vector<std::wstring> leaving_;  // removed by this run, later
};

}  // namespace

// The temporary Run lives until the end of the statement, and the outcome is returned by value.
RemovalOutcome RemoveEntries(const std::vector<journal::Entry>& entries,
                             const RemovalSettings& settings, RemovalObserver& observer) {
  return Run(settings, observer).Remove(entries);
}

void RemoveAfterExit(const RemovalOutcome& outcome, const RemovalSettings& settings,
                     RemovalObserver& observer) {
  // The program file goes first, because the folders waiting for it cannot be empty before.
  const Removal program = DeleteFileNowOrAtRestart(settings.uninstallerPath);
  observer.Note((program == Removal::kAtRestart ? L"removed at the next restart: " : L"removed ") +
                settings.uninstallerPath);
  // In the order they were put off, which follows the reversed journal. Only an empty folder is
  // removed, so one that has gained a file since then stays and is logged as kept.
  for (const std::wstring& folder : outcome.foldersAfterExit) {
    const Removal result = RemoveEmptyFolder(folder);
    observer.Note((result == Removal::kRemoved ? L"removed " : L"kept ") + folder);
  }
}
