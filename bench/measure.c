/* The benchmark's measuring program, run under Wine.
 *
 *   measure start <window class> <runs> <command line>
 *     Starts the command <runs> times; each time measures from CreateProcess to the moment a
 *     visible top-level window of <window class> belonging to the process answers WM_NULL,
 *     and to the first visible top-level window of the process of any class; reads the
 *     process's peak memory, then ends the process. Prints one line per run:
 *       RUN <ms> <PeakWorkingSetSize> <PeakPagefileUsage> <ms to the first visible window>
 *
 *   measure watch <image name> <command line>
 *     Runs the command (e.g. the wizard driver) to its end, follows the process named
 *     <image name> that it starts and reads that process's peak memory until it ends. Prints
 *       WATCH <wall ms of the command> <exit code> <PeakWorkingSetSize> <PeakPagefileUsage>
 *             <process id of <image name> in hex, as Wine's debug lines print it>
 *
 *   measure drive <command line>
 *     Runs an NSIS installer of bench/peer.nsi through its pages as the setup's driver runs
 *     the wizard: OK on the language dialog, then Finish once the finish page is up (its
 *     reboot choice is preset to "later"), and reads its peak memory until it ends. Prints a
 *     WATCH line as above (the process id is the installer's).
 */
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <stdio.h>
#include <wchar.h>

static double NowMs(void) {
  static LARGE_INTEGER frequency;
  LARGE_INTEGER now;
  if (frequency.QuadPart == 0) QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return (double)now.QuadPart * 1000.0 / (double)frequency.QuadPart;
}

typedef struct {
  DWORD process_id;
  const wchar_t* class_name;
  HWND found;
  HWND any; /* the first visible top-level window of the process, of any class */
} WindowSearch;

static BOOL VisibleWindowOf(HWND window, DWORD process_id) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  return owner == process_id && IsWindowVisible(window);
}

static BOOL CALLBACK FindProcessWindow(HWND window, LPARAM lparam) {
  WindowSearch* search = (WindowSearch*)lparam;
  wchar_t name[256];
  if (!VisibleWindowOf(window, search->process_id)) return TRUE;
  if (!search->any) search->any = window;
  if (!GetClassNameW(window, name, 256) || wcscmp(name, search->class_name) != 0) return TRUE;
  search->found = window;
  return FALSE;
}

static void PeakMemory(HANDLE process, SIZE_T* working_set, SIZE_T* pagefile) {
  PROCESS_MEMORY_COUNTERS counters;
  ZeroMemory(&counters, sizeof counters);
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(process, &counters, sizeof counters)) {
    if (counters.PeakWorkingSetSize > *working_set) *working_set = counters.PeakWorkingSetSize;
    if (counters.PeakPagefileUsage > *pagefile) *pagefile = counters.PeakPagefileUsage;
  }
}

static BOOL StartProcess(wchar_t* command_line, PROCESS_INFORMATION* process) {
  STARTUPINFOW startup;
  ZeroMemory(&startup, sizeof startup);
  startup.cb = sizeof startup;
  if (CreateProcessW(NULL, command_line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, process)) {
    return TRUE;
  }
  fprintf(stderr, "CreateProcess failed: %lu\n", GetLastError());
  return FALSE;
}

static int Start(const wchar_t* class_name, int runs, wchar_t* command_line) {
  for (int run = 0; run < runs; ++run) {
    PROCESS_INFORMATION process;
    size_t length = wcslen(command_line) + 1;
    wchar_t* line = (wchar_t*)HeapAlloc(GetProcessHeap(), 0, length * sizeof(wchar_t));
    if (!line) return 2;
    wcscpy(line, command_line);
    double start = NowMs();
    if (!StartProcess(line, &process)) return 2;
    double elapsed = -1, first_window = -1;
    WindowSearch search = {process.dwProcessId, class_name, NULL, NULL};
    while (NowMs() - start < 60000) {
      search.found = NULL;
      search.any = NULL;
      EnumWindows(FindProcessWindow, (LPARAM)&search);
      if (search.any && first_window < 0) first_window = NowMs() - start;
      DWORD_PTR result;
      if (search.found &&
          SendMessageTimeoutW(search.found, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result)) {
        elapsed = NowMs() - start;
        break;
      }
      if (WaitForSingleObject(process.hProcess, 1) == WAIT_OBJECT_0) break;
    }
    SIZE_T working_set = 0, pagefile = 0;
    PeakMemory(process.hProcess, &working_set, &pagefile);
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    HeapFree(GetProcessHeap(), 0, line);
    if (elapsed < 0) {
      fprintf(stderr, "no answering window of class %ls\n", class_name);
      return 1;
    }
    printf("RUN %.1f %llu %llu %.1f\n", elapsed, (unsigned long long)working_set,
           (unsigned long long)pagefile, first_window);
    fflush(stdout);
    Sleep(200);
  }
  return 0;
}

static DWORD FindImage(const wchar_t* image_name, DWORD parent_id) {
  DWORD found = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more;
       more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, image_name) == 0 && entry.th32ParentProcessID == parent_id) {
      found = entry.th32ProcessID;
      break;
    }
  }
  CloseHandle(snapshot);
  return found;
}

static int Watch(const wchar_t* image_name, wchar_t* command_line) {
  PROCESS_INFORMATION process;
  double start = NowMs();
  if (!StartProcess(command_line, &process)) return 2;
  HANDLE target = NULL;
  DWORD target_id = 0;
  SIZE_T working_set = 0, pagefile = 0;
  for (;;) {
    if (!target) {
      DWORD id = FindImage(image_name, process.dwProcessId);
      if (id) target_id = id;
      if (id) target = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    }
    if (target) PeakMemory(target, &working_set, &pagefile);
    if (WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) break;
  }
  double elapsed = NowMs() - start;
  if (target) {
    PeakMemory(target, &working_set, &pagefile);
    CloseHandle(target);
  }
  DWORD exit_code = 0;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  printf("WATCH %.1f %lu %llu %llu %04lx\n", elapsed, exit_code, (unsigned long long)working_set,
         (unsigned long long)pagefile, target_id);
  return 0;
}

/* The NSIS pages, told apart by what they hold: the language dialog has a combo box; the
   finish page, among the installer's dialogs, the only radio buttons (the reboot choice). */
typedef struct {
  DWORD process_id;
  HWND language;
  HWND finish;
} NsisPages;

static BOOL CALLBACK FindRadio(HWND child, LPARAM lparam) {
  wchar_t name[32];
  LONG style = GetWindowLongW(child, GWL_STYLE);
  if (IsWindowVisible(child) && GetClassNameW(child, name, 32) && wcscmp(name, L"Button") == 0 &&
      (style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
    *(BOOL*)lparam = TRUE;
    return FALSE;
  }
  return TRUE;
}

static BOOL CALLBACK FindNsisPage(HWND window, LPARAM lparam) {
  NsisPages* pages = (NsisPages*)lparam;
  wchar_t name[64];
  if (!VisibleWindowOf(window, pages->process_id)) return TRUE;
  if (!GetClassNameW(window, name, 64) || wcscmp(name, L"#32770") != 0) return TRUE;
  if (FindWindowExW(window, NULL, L"ComboBox", NULL)) {
    pages->language = window;
    return TRUE;
  }
  BOOL radio = FALSE;
  EnumChildWindows(window, FindRadio, (LPARAM)&radio);
  HWND finish = GetDlgItem(window, IDOK);
  if (radio && finish && IsWindowEnabled(finish)) pages->finish = window;
  return TRUE;
}

static int Drive(wchar_t* command_line) {
  PROCESS_INFORMATION process;
  double start = NowMs();
  if (!StartProcess(command_line, &process)) return 2;
  SIZE_T working_set = 0, pagefile = 0;
  BOOL language_done = FALSE, finish_done = FALSE;
  while (NowMs() - start < 280000) {
    PeakMemory(process.hProcess, &working_set, &pagefile);
    NsisPages pages = {process.dwProcessId, NULL, NULL};
    EnumWindows(FindNsisPage, (LPARAM)&pages);
    if (pages.language && !language_done) {
      PostMessageW(GetDlgItem(pages.language, IDOK), BM_CLICK, 0, 0);
      language_done = TRUE;
    }
    if (pages.finish && !finish_done) {
      PostMessageW(GetDlgItem(pages.finish, IDOK), BM_CLICK, 0, 0);
      finish_done = TRUE;
    }
    if (WaitForSingleObject(process.hProcess, 10) == WAIT_OBJECT_0) break;
  }
  double elapsed = NowMs() - start;
  DWORD exit_code = STILL_ACTIVE;
  GetExitCodeProcess(process.hProcess, &exit_code);
  if (exit_code == STILL_ACTIVE) {
    fprintf(stderr, "the installer did not end (language page %s, finish page %s)\n",
            language_done ? "answered" : "not seen", finish_done ? "answered" : "not seen");
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 10000);
  }
  PeakMemory(process.hProcess, &working_set, &pagefile);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  printf("WATCH %.1f %lu %llu %llu %04lx\n", elapsed, exit_code, (unsigned long long)working_set,
         (unsigned long long)pagefile, process.dwProcessId);
  return 0;
}

/* The rest of the command line after <skip> arguments, as typed. */
static wchar_t* Tail(wchar_t* line, int skip) {
  wchar_t* cursor = line;
  for (int i = 0; i < skip; ++i) {
    while (*cursor == L' ' || *cursor == L'\t') ++cursor;
    if (*cursor == L'"') {
      ++cursor;
      while (*cursor && *cursor != L'"') ++cursor;
      if (*cursor) ++cursor;
    } else {
      while (*cursor && *cursor != L' ' && *cursor != L'\t') ++cursor;
    }
  }
  while (*cursor == L' ' || *cursor == L'\t') ++cursor;
  return cursor;
}

int wmain(int argc, wchar_t** argv) {
  wchar_t* line = GetCommandLineW();
  if (argc >= 5 && wcscmp(argv[1], L"start") == 0) {
    return Start(argv[2], _wtoi(argv[3]), Tail(line, 4));
  }
  if (argc >= 4 && wcscmp(argv[1], L"watch") == 0) {
    return Watch(argv[2], Tail(line, 3));
  }
  if (argc >= 3 && wcscmp(argv[1], L"drive") == 0) {
    return Drive(Tail(line, 2));
  }
  fputs(
      "usage: measure start <class> <runs> <command line> | measure watch <image> <command line>"
      " | measure drive <command line>\n",
      stderr);
  return 2;
}
