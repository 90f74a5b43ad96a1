// The places of this computer that the install journal's entries may point at, as this user
// and this process see them.
#pragma once

#include <string>

#include "install/journal/journal_file.h"
#include "system/machine_facts.h"

journal::Places QueryJournalPlaces(const std::wstring& installFolder, const MachineFacts& machine);
