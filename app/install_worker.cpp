// The wizard's worker thread: it runs the install engine, whose reports reach the window as
// posted messages and boxes owned by it (TMainForm's EngineReport).
#include <windows.h>

#include "app/main_form.h"

DWORD WINAPI InstallThread(LPVOID parameter) {
  static_cast<TMainForm*>(parameter)->Engine().Run();
  return 0;
}
