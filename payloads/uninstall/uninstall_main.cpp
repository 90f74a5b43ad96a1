// Stand-in for the uninstaller of the NVQ audio software: it says what it is and removes nothing.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
  MessageBoxW(nullptr,
              L"This stand-in uninstaller of the NVQ 73xx audio software removes nothing.",
              L"Uninstall", MB_OK | MB_ICONINFORMATION);
  return 0;
}
