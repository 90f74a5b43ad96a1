// A registered window message sent to every top-level window.
#pragma once

#include <windows.h>

// Registers `name` and sends it to all top-level windows (wParam and lParam 0), giving each
// window up to `timeoutMs` to answer. The answers are not used; a hung window costs its
// time-out, never more.
void BroadcastRegisteredMessage(const wchar_t* name, UINT timeoutMs);
