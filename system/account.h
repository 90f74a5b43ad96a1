// Who runs the setup, and where: deployment tools (Intune, Configuration Manager) start it as
// LocalSystem, in session 0, with no user signed in. Such a run has no desktop anyone sees and
// no profile of a person; what it would give the user who runs it goes to every user instead.
#pragma once

#include <windows.h>

#include <string>

struct RunAccount {
  // The process token's user is S-1-5-18.
  bool localSystem = false;
  // The process's Terminal Services session: 0 is the services' session, where no window is
  // ever seen.
  DWORD session = 1;
  // Where the facts came from: "token" or, in a build with tests, "test seam".
  const wchar_t* source = L"token";
};

// Reads the token's user SID and the session of this process. In a build with tests (where
// SETUP_ACCOUNT_SEAM is defined) the environment variables SETUP_TEST_ACCOUNT=SYSTEM and
// SETUP_TEST_SESSION=<n> stand in for the token: Wine gives every process, a service's too, the
// SID of its one user and session 1. The shipped build reads the token only.
RunAccount ReadRunAccount();

// Whether `sid` is LocalSystem's (S-1-5-18).
bool IsLocalSystemSid(PSID sid);
