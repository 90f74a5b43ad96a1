// The application stand-in (the main, effect and sound-effect application of the setup's
// resources) keeps a top-level window and ends on the broadcast of "WM_NVQ73xxAPP_EXIT", as the
// setup sends it before it replaces the applications.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "base/handles.h"
#include "payload_test_support.h"
#include "resources/resource_ids.h"

namespace {

struct AppCase {
  unsigned short id;
  const wchar_t* arguments;  // "<path>" stands for the program's own path
  bool visible;
};

const AppCase kCases[] = {
    {kAppResourceId, L"-boot", false},
    {kEffectAppResourceId, L"-servicestart", false},
    {kSoundEffectAppResourceId, L"-serviceboot", false},
    {kAppResourceId, L"<path>", true},
};

struct WindowSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK FindProcessWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId) return TRUE;
  search->found = window;
  return FALSE;
}

TEST(AppStandIn, KeepsATopLevelWindowAndEndsOnTheExitBroadcast) {
  ScratchFolder folder(L"payloads_tests_app");
  const UINT exitMessage = RegisterWindowMessageW(L"WM_NVQ73xxAPP_EXIT");
  ASSERT_NE(exitMessage, 0u);
  for (const AppCase& app : kCases) {
    const std::wstring path = folder.Path() + L"App" + std::to_wstring(app.id) + L".exe";
    const std::wstring arguments =
        std::wstring(app.arguments) == L"<path>" ? path : std::wstring(app.arguments);
    SCOPED_TRACE(arguments);
    ASSERT_TRUE(WriteOwnResource(kAppResourceType, app.id, path));
    DeleteFileW((folder.Path() + L"App" + std::to_wstring(app.id) + L".log").c_str());

    std::wstring commandLine = L"\"" + path + L"\" " + arguments;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &started));
    KernelHandle process(started.hProcess);
    KernelHandle thread(started.hThread);
    ASSERT_EQ(WaitForInputIdle(process.Get(), 30000), 0u);

    WindowSearch search = {started.dwProcessId, nullptr};
    EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
    ASSERT_NE(search.found, nullptr);
    EXPECT_EQ(IsWindowVisible(search.found) != FALSE, app.visible);

    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(HWND_BROADCAST, exitMessage, 0, 0, SMTO_NORMAL, 100, &ignored);
    ASSERT_EQ(WaitForSingleObject(process.Get(), 30000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    EXPECT_TRUE(GetExitCodeProcess(process.Get(), &exitCode));
    EXPECT_EQ(exitCode, 0u);

    const std::string log =
        ReadTextFile(folder.Path() + L"App" + std::to_wstring(app.id) + L".log");
    std::string expectedStart = "started: ";
    for (wchar_t c : arguments) expectedStart += static_cast<char>(c);
    EXPECT_EQ(log, expectedStart + "\r\nexit message\r\n");
  }
}

}  // namespace
