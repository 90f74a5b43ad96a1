#include "system/broadcast.h"

void BroadcastRegisteredMessage(const wchar_t* name, UINT timeoutMs) {
  const UINT message = RegisterWindowMessageW(name);
  if (message == 0) return;
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(HWND_BROADCAST, message, 0, 0, SMTO_NORMAL, timeoutMs, &ignored);
}
