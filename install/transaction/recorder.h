// The only way the install engine changes the machine. Each call records the change in the
// run's transaction first (what a rollback needs, what the install journal lists) and only then
// makes it, through the system layer's writers, which no other file of install/ includes (a
// test checks the includes). A new write in a step therefore cannot escape the rollback or the
// journal: it has no other way to reach the machine.
//
// Results are the one shape of a failure around the steps: 0 when the change was made;
// otherwise the number the system operation gives for its failure, passed on unchanged (its own
// small integer, numbered in the order it checks, or a Win32 status), or kNotRecorded when what
// the change would replace could not be kept for a rollback, so the change was not made. A step
// turns a failure into its own code with one function per kind of failure, which traces it
// once.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "config/device_id_mgr.h"
#include "install/distribution/integrity.h"
#include "install/journal/journal_file.h"
#include "install/transaction/run_journal.h"
#include "install/transaction/transaction.h"
#include "system/content.h"
#include "system/machine_facts.h"
#include "system/uninstall_entry.h"

struct ShortcutPlace;

namespace install {

constexpr int kNotRecorded = -1;
// A file read for a copy from the distribution folder is not the one sealed: the copy did not
// take its place (traced, naming the file).
constexpr int kSourceNotSealed = -2;

class Recorder {
 public:
  // The facts, and the seal every CopyFile and CopyTree holds the bytes it reads to, must
  // outlive the recorder. A SealedContent without a seal checks nothing.
  Recorder(const MachineFacts& machine, const SealedContent& sealed)
      : machine_(machine), sealed_(sealed), transaction_([this] { return BeforeChange(); }) {}
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // ---- changes a rollback undoes, newest first ----

  // `native`: the path is meant with the WOW64 file-system redirection off (the system folder
  // of 64-bit Windows); the recorder switches it off around the change when the setup runs
  // under WOW64. A present file is kept aside first. `content` is made as it is written (a
  // payload unpacked); WriteContentToFile's results, 4 when `content` refused itself.
  int WriteFile(const std::wstring& path, const ContentSource& content, bool native);
  // A copy over `destination`, with normal attributes (a read-only source, from a CD for
  // instance, is installed writable). 1: not copied; kSourceNotSealed.
  int CopyFile(const std::wstring& source, const std::wstring& destination);
  // CopyDirectory's copy of a tree, every folder and file recorded first; the destination folder
  // gets normal attributes. 2: a path is not a folder's, or a file could not be copied or kept
  // aside (the rest is copied); kSourceNotSealed (the copy stops there).
  int CopyTree(const std::wstring& source, const std::wstring& destination);
  // Every missing folder of `path` up to its last backslash. A folder that cannot be made shows
  // in what is then written into it.
  void MakeFolders(const std::wstring& path);
  // Shortcuts are a convenience: a name that is not one plain name, a Start menu that cannot be
  // found or a link that cannot be kept aside gives no shortcut, and no failure.
  // Programs\[upperFolderName\]folderName\shortcutName.lnk in the all-users Start menu.
  void MakeStartMenuShortcut(const std::wstring& folderName, const std::wstring& shortcutName,
                             const std::wstring& upperFolderName, const std::wstring& targetPath);
  // shortcutName.lnk on the desktop of the user who runs the setup; with `allUsers` on the
  // common desktop.
  void MakeDesktopShortcut(const std::wstring& shortcutName, const std::wstring& targetPath,
                           bool allUsers = false);

  // Registry keys below HKEY_LOCAL_MACHINE are recorded with their content before the first
  // write. The service key of the filter driver, which the installation owns whole, as does the
  // filter of that name in the devices' lists. The registry's status.
  int WriteDriverServiceKey(const std::wstring& driverName);
  // A value below HKLM\SOFTWARE\<subkey>; the installation owns the key that the first name of
  // `subkey` names. The registry's status.
  int WriteSoftwareString(const std::wstring& subkey, const std::wstring& name,
                          const std::wstring& data);
  // One value of the shared Run key. The registry's status.
  int AddRunEntry(const std::wstring& name, const std::wstring& commandLine);
  // The entry in the list of installed programs, a key the installation owns whole. 1: the key
  // could not be opened or created.
  int WriteUninstallEntry(const INSTALL_MGR::_REG_UNINSTALL_INFO& info);
  // The entry's EstimatedSize: the files this run wrote, in KB rounded up. The key was recorded
  // whole by WriteUninstallEntry, so a rollback takes this value back with it.
  int WriteUninstallSize(const std::wstring& keyPath);

  // The Active Setup entry (HKLM\<product::kActiveSetupKeyPath>, a key the installation owns
  // whole): `stubPath` runs once for each user at their next sign-in, and again for a new
  // `version` ("a,b,c,d"). The registry's status.
  int WriteActiveSetupEntry(const std::wstring& displayName, const std::wstring& stubPath,
                            const std::wstring& version);
  // An entry of an earlier installation that this run did not write again, taken off inside the
  // run: a file (kept aside first, so that a rollback puts it back), a key (its content
  // remembered) or a value. Nothing is taken off where a link stands on a file's path. The
  // journal the run commits leaves out what was taken off. true: taken off, or not there.
  bool RemoveEarlier(const journal::Entry& entry);
  // What this run has installed so far: its changes and what it owns.
  std::vector<journal::Entry> Installed() const;

  // ControlNamedService. The first control of a service records whether it ran; after a
  // rollback a service that ran runs again.
  int ControlService(const std::wstring& name, DWORD control);
  // Runs the service's program once so that it registers the service (RunServiceInstallation's
  // results; `native` as for WriteFile). A rollback stops the service before its program is put
  // back, and deletes a service that did not exist before.
  int RegisterService(const std::wstring& name, const std::wstring& programPath, bool native,
                      DWORD timeoutMs);

  // ---- changes no rollback undoes ----

  // The filter taken off the devices of the probe group, which are then restarted: the
  // installed driver adds it again. The arguments are those of DetachFilterAndRestartDevices.
  void DetachFilterAndRestartDevices(const GUID& classGuid, DWORD hardwareIdLength,
                                     const DEVICEID_MGR::CDeviceIdMgr& probe,
                                     const std::wstring& filterName, DWORD property);
  // The Windows update from the package in the system folder: 0, or the system's error when the
  // package could not be started.
  int InstallWindowsUpdate(bool* installerRan);

  // ---- what the wizard writes when it is shown: kept by a rollback, listed in the journal ----

  // The device-ID group under HKLM\SOFTWARE\<keyName>. PublishNumberedValues' status.
  int PublishGroup(const std::wstring& keyName, const std::vector<std::wstring>& values);
  // An audio default below HKLM\SOFTWARE\<subkey>. The registry's status.
  int WriteDefault(const std::wstring& subkey, const std::wstring& name, DWORD data);
  // The per-user profile copy in `profileFolder`: when `configFileName` is missing there, the
  // folder is made and `fileNames` are copied from `sourceFolder` with normal attributes. A copy
  // that fails is not reported: the language is then not remembered. Nothing is written where a
  // link stands on the path (traced).
  void SeedProfile(const std::wstring& profileFolder, const std::wstring& sourceFolder,
                   const std::wstring& configFileName, const std::vector<std::wstring>& fileNames);
  // The language choice in the profile copy at `profileConfig`, written as a new file that
  // takes the old one's place. 0 written; 1 not: a link on the path, a file that cannot be read
  // or is larger than a profile copy can be, or WriteBufferToFile failed.
  int RememberLanguage(const std::wstring& profileConfig, const std::wstring& language);

  // ---- the run on the disk, and its end ----

  // Starts the run journal, which names `journalPath` as the install journal the run commits
  // to, with what was recorded so far. false (traced) when it cannot be written: no change may
  // then be made.
  bool Begin(const std::wstring& journalPath);
  // Something the installation owns without having changed it in this run (the language).
  void Own(const journal::Entry& entry);
  // Undoes every recorded change, newest first; what the wizard wrote when shown stays. The run
  // journal goes when everything was undone (EndRunJournal): one whose undo waits for a restart
  // or failed stays the mark that the run is not over, for the next setup.
  Undone Rollback();
  // Writes the journal at `journalPath`, sealed with this run's id: its earlier entries, this
  // run's changes, then what was written when the wizard was shown and what Own added. The
  // journal's temporary file taking the journal's place is the moment the run commits; then
  // what was kept aside and the run journal go. 0, or WriteBufferToFile's results (4: it cannot
  // be sealed): nothing is dropped then, so that a Rollback can still undo the run.
  int Commit(const std::wstring& journalPath);

 private:
  // Every change passes here: after the transaction has recorded what it needs to undo it, and
  // before the change is made. What was recorded is appended to the run journal and flushed to
  // the disk before this returns, so that a run cut off by a crash or a power cut can be undone
  // from the disk. false: it is not on the disk, and the change must not be made. Before Begin
  // (what the wizard writes when shown) the records wait for Begin.
  bool BeforeChange();
  // Records a temporary file before the system layer creates it.
  std::function<bool(const std::wstring&)> Temporaries(bool native);
  // A change that stays whatever happens to the run, listed at commit.
  void Keep(const journal::Entry& change);
  // The check of the seal for the system layer's copies; empty without a seal.
  std::function<bool(const std::wstring&, uint64_t, const Sha256Digest&)> SealCheck() const;
  // The shortcut at `place`, its folders and its link recorded first.
  void MakeShortcut(const ShortcutPlace& place, const std::wstring& targetPath);

  const MachineFacts& machine_;
  const SealedContent& sealed_;
  RunJournal runJournal_;
  std::wstring runId_;
  Transaction transaction_;
  std::vector<journal::Entry> kept_;
  std::vector<journal::Entry> removed_;  // RemoveEarlier's, left out of the journal
  std::vector<std::wstring> controlledServices_;
};

}  // namespace install
