// What an installation over an earlier version does at its end: whatever the earlier version's
// install journal lists that this run did not install is taken off, inside the run, so that a
// later failure puts it back and the uninstaller then finds only what is installed.
#pragma once

#include <string>
#include <vector>

#include "install/install_state.h"
#include "install/journal/journal_file.h"
#include "install/transaction/recorder.h"

namespace install {

// The entries of `earlier` (checked, canonical) that an upgrade takes off, newest first: files
// inside `installFolder` (canonical, with its trailing backslash), keys and values, each one that
// `installed` does not list and not at or below a key `installed` lists (this run wrote that key
// whole). Shortcuts, the files in the
// system folder, the Run value, folders, services and filters are left to the uninstaller, which
// asks the machine whose they are; a folder cannot go while the files kept aside for a rollback
// lie in it.
std::vector<journal::Entry> EarlierLeftovers(const std::vector<journal::Entry>& earlier,
                                             const std::vector<journal::Entry>& installed,
                                             const std::wstring& installFolder);

// An upgrade, or a downgrade allowed, takes the earlier version's leftovers off through
// `recorder`; any other run does nothing. A journal that cannot be read or that points outside
// the installation's places takes nothing off (traced): the uninstaller refuses that one too.
void RemoveEarlierVersion(Recorder& recorder, const RunView& run);

}  // namespace install
