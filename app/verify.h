// Setup.exe /VERIFY: the one check of the distribution that every run makes before it shows or
// writes anything (install/distribution/distribution.cpp), on its own and reported whole, for a
// packager's build and an administrator's roll-out. Every problem goes on a line of its own: to the
// log
// (/LOG=), and to the console the setup was started from (or where its output is redirected),
// else into one box (none with /S). It also names each device-ID entry a run would leave out.
// Nothing on the machine changes; the exit code is 0 or 1620.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"

// `foundBefore`: what the entry found before the check (a path too long to run from).
int RunVerify(const CommandLine& arguments, const std::wstring& programPath,
              const std::vector<std::wstring>& foundBefore);
