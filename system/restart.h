// Restarting Windows at the end of an installation.
#pragma once

// Enables the shutdown privilege in the process's token and asks Windows to restart. Neither
// result is reported: the caller ends the program either way.
void RestartWindows();
