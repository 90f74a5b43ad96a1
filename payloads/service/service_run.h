// The device service as the service control manager runs it.
#pragma once

// Connects this process to the service control manager and serves the service until it stops.
// Returns 0 when served, 1 when the process was not started by the service control manager.
int RunServiceDispatcher();
