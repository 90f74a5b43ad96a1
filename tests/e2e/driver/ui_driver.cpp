/*
 * Steps the setup's wizard through one scenario by polling its windows from another process. Run
 * first finds the wizard window and stores it in wizard_, which the later control lookups depend
 * on; it then moves from page to page, recognising each by which controls are visible. Nearly
 * every wait also answers message boxes, because an open modal box would stop the wizard from
 * going on. Reads go out as sent messages with a time limit, while clicks and notifications are
 * posted, so that a handler which opens a box cannot block this thread.
 */
#include "tests/e2e/driver/ui_driver.h"

#include <commctrl.h>

#include <vector>

#include "app/control_ids.h"

namespace {

constexpr DWORD kPollMs = 50;
// Upper bound for one sent message. The setup can be stopped in the debugger at a trace line, and
// a plain SendMessage would then hang this thread along with it.
constexpr UINT kSendTimeoutMs = 5000;
constexpr int kMessageBoxTextId = 0xFFFF;  // the static text of a standard message box

struct NamedControl {
  int id;
  const wchar_t* name;
};

// Controls written to the report on each page, in this order. Press also takes its PRESS name from
// here, so a button missing from the table would be pressed without a PRESS line.
constexpr NamedControl kReportedControls[] = {
    {kBackBitBtnId, L"back"},
    {kNextBitBtnId, L"next"},
    {kFinishBitBtnId, L"finish"},
    {kCancelBitBtnId, L"cancel"},
    {kSelectLangLabelId, L"selectlang"},
    {kVersionLabelId, L"version"},
    {kAudioExtLabelId, L"audioext"},
    {kInstallLabelId, L"install"},
    {kRebootLabelId, L"reboot"},
    {kRebootRadioButtonId, L"rebootradio"},
    {kNoRebootRadioButtonId, L"norebootradio"},
};

// The zeroed buffer makes this an empty string when the window is already gone, which matches no
// class searched for.
std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

// Returns false on a timeout or a failed send. Callers set result to 0 beforehand, so that an
// unanswered query reads as zero.
bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR& result) {
  return SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                             kSendTimeoutMs, &result) != 0;
}

// WM_GETTEXT is marshalled between processes, so this reads the text of another process's
// control as that control itself reports it.
std::wstring ReadText(HWND window) {
  DWORD_PTR length = 0;
  if (window == nullptr || !Send(window, WM_GETTEXTLENGTH, 0, 0, length)) return {};
  // One more than the reported length, for the terminating null. The text may change between the
  // two messages: WM_GETTEXT is bounded by the buffer size, and wcsnlen below cuts the string at
  // its real end.
  std::vector<wchar_t> buffer(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!Send(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()), copied)) {
    return {};
  }
  return std::wstring(buffer.data(), wcsnlen(buffer.data(), buffer.size()));
}

struct TopLevelSearch {
  DWORD processId;
  const wchar_t* className;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<TopLevelSearch*>(context);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && ClassOf(window) == search->className) {
    search->found.push_back(window);
  }
  return TRUE;
}

// Returns a snapshot, so callers can close windows while going through it. A handle in it may be
// dead by the time it is used.
std::vector<HWND> TopLevelWindows(DWORD processId, const wchar_t* className) {
  TopLevelSearch search{processId, className, {}};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

struct ChildSearch {
  int id;
  HWND found;
};

// EnumChildWindows also visits children of children, so a control nested in a panel is found,
// which GetDlgItem on the wizard would not do. FALSE ends the search at the first match.
BOOL CALLBACK FindChild(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<ChildSearch*>(context);
  if (GetDlgCtrlID(window) == search->id) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// Reads the control's own style bit. IsWindowVisible would also need every parent to be visible,
// so a control on a hidden panel can be reported as shown=1 here.
bool Shown(HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; }

std::wstring Flag(bool value) { return value ? L"1" : L"0"; }

}  // namespace

// A zero timeout makes this a poll. The handle belongs to the caller and must stay open while the
// driver runs.
bool UiDriver::ProcessEnded() const { return WaitForSingleObject(process_, 0) == WAIT_OBJECT_0; }

HWND UiDriver::FindWizard() const {
  for (HWND window : TopLevelWindows(processId_, kMainFormClass)) {
    if (IsWindowVisible(window)) return window;
  }
  return nullptr;
}

// Looked up again on each call rather than cached, so a control that is created again or destroyed
// is seen as it is now.
HWND UiDriver::Control(int id) const {
  if (wizard_ == nullptr) return nullptr;
  ChildSearch search{id, nullptr};
  EnumChildWindows(wizard_, FindChild, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The order decides when controls of several pages are visible: an enabled Finish button wins over
// a progress bar that is still showing. A visible but disabled Finish button does not count as the
// finish page. kNone covers the moments between pages.
UiDriver::Page UiDriver::CurrentPage() const {
  HWND finish = Control(kFinishBitBtnId);
  if (finish != nullptr && IsWindowVisible(finish) && IsWindowEnabled(finish)) return Page::kFinish;
  HWND combo = Control(kComboBoxId);
  if (combo != nullptr && IsWindowVisible(combo)) return Page::kLanguage;
  HWND progress = Control(kProgressBarId);
  if (progress != nullptr && IsWindowVisible(progress)) return Page::kInstall;
  return Page::kNone;
}

int UiDriver::AnswerMessageBoxes() {
  int answered = 0;
  // #32770 is the window class of standard dialogs, so any visible dialog of the setup with that
  // class is answered, not just message boxes.
  for (HWND box : TopLevelWindows(processId_, L"#32770")) {
    if (!IsWindowVisible(box) || answered_.count(box) != 0) continue;
    // Remembered before the click, so a box that refuses to close is reported and answered once
    // instead of on every poll.
    answered_.insert(box);
    wchar_t caption[512] = {};
    GetWindowTextW(box, caption, 512);
    std::wstring text = ReadText(GetDlgItem(box, kMessageBoxTextId));
    HWND owner = GetWindow(box, GW_OWNER);
    std::wstring ownerName = owner == nullptr ? L"none" : ClassOf(owner);
    report_.Line(L"BOX", L"owner=" + ownerName + L" caption=" + caption + L" text=" + text);
    HWND ok = GetDlgItem(box, IDOK);
    // A box without a button of id IDOK gets the OK command directly.
    if (ok != nullptr) {
      PostMessageW(ok, BM_CLICK, 0, 0);
    } else {
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    // Waits for the box to go before looking at the next one. If the click had no effect within 5
    // s, the OK command is posted and given 5 s more, so one stubborn box can hold the caller for
    // about 10 s.
    ULONGLONG deadline = GetTickCount64() + 5000;
    while (IsWindow(box) && GetTickCount64() < deadline) Sleep(kPollMs);
    if (IsWindow(box)) {
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      deadline = GetTickCount64() + 5000;
      while (IsWindow(box) && GetTickCount64() < deadline) Sleep(kPollMs);
    }
    if (IsWindow(box)) report_.Line(L"ERROR", L"a message box did not close");
    // Counts boxes that did not close as well; Run uses a count above zero as its cue to press
    // Next again.
    ++answered;
  }
  return answered;
}

void UiDriver::ReportControls() {
  wchar_t title[512] = {};
  GetWindowTextW(wizard_, title, 512);
  report_.Line(L"TITLE", title);
  for (const NamedControl& control : kReportedControls) {
    HWND window = Control(control.id);
    if (window == nullptr) {
      // A missing control still gets its line, so each listing has one CONTROL line per table
      // entry.
      report_.Line(L"CONTROL", std::wstring(control.name) + L" missing");
      continue;
    }
    std::wstring line = std::wstring(control.name) + L" shown=" + Flag(Shown(window)) +
                        L" enabled=" + Flag(IsWindowEnabled(window) != FALSE);
    if (control.id == kRebootRadioButtonId || control.id == kNoRebootRadioButtonId) {
      DWORD_PTR checked = 0;
      Send(window, BM_GETCHECK, 0, 0, checked);
      line += L" checked=" + Flag(checked == BST_CHECKED);
    }
    report_.Line(L"CONTROL", line + L" text=" + ReadText(window));
  }
  HWND combo = Control(kComboBoxId);
  if (combo != nullptr) {
    DWORD_PTR count = 0;
    DWORD_PTR selected = 0;
    Send(combo, CB_GETCOUNT, 0, 0, count);
    Send(combo, CB_GETCURSEL, 0, 0, selected);
    std::wstring items;
    std::wstring selectedText;
    // CB_ERR is -1, a huge number once unsigned. The limit of 64 keeps such a count from running
    // on, the 4096 check below skips an item whose length came back that way, and a selection of
    // CB_ERR equals no index, which leaves selectedText empty.
    for (DWORD_PTR i = 0; i < count && i < 64; ++i) {
      DWORD_PTR length = 0;
      if (!Send(combo, CB_GETLBTEXTLEN, i, 0, length) || length > 4096) continue;
      // CB_GETLBTEXT takes no buffer size, so the buffer has to be sized from the length just
      // asked for.
      std::vector<wchar_t> buffer(length + 1, L'\0');
      DWORD_PTR copied = 0;
      Send(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer.data()), copied);
      std::wstring item(buffer.data(), wcsnlen(buffer.data(), buffer.size()));
      // Three entries A, B and C give "A|B|C".
      items += (i == 0 ? L"" : L"|") + item;
      if (i == selected) selectedText = item;
    }
    report_.Line(L"COMBO", L"selected=" + selectedText + L" items=" + items);
  }
}

void UiDriver::ReportPage(const wchar_t* name) {
  report_.Line(L"PAGE", name);
  ReportControls();
}

// True means that the entry was set and the notification posted, not that the form has handled it;
// Run sleeps afterwards for that reason.
bool UiDriver::SelectLanguage() {
  HWND combo = Control(kComboBoxId);
  if (combo == nullptr) return false;
  DWORD_PTR count = 0;
  Send(combo, CB_GETCOUNT, 0, 0, count);
  for (DWORD_PTR i = 0; i < count && i < 64; ++i) {
    DWORD_PTR length = 0;
    if (!Send(combo, CB_GETLBTEXTLEN, i, 0, length) || length > 4096) continue;
    std::vector<wchar_t> buffer(length + 1, L'\0');
    DWORD_PTR copied = 0;
    Send(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buffer.data()), copied);
    // An exact, case-sensitive comparison with the whole entry.
    if (options_.language != buffer.data()) continue;
    DWORD_PTR ignored = 0;
    Send(combo, CB_SETCURSEL, i, 0, ignored);
    // CB_SETCURSEL does not notify; a user's choice reaches the form as CBN_SELCHANGE. Posted,
    // because the handler may show a box and would block a sent message.
    PostMessageW(GetParent(combo), WM_COMMAND,
                 MAKEWPARAM(static_cast<WORD>(kComboBoxId), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(combo));
    report_.Line(L"SELECT", options_.language);
    return true;
  }
  report_.Line(L"ERROR", L"no language named " + options_.language + L" in the list");
  return false;
}

// A missing button is only reported, not returned as a failure; the wait that follows the press
// then runs into its own bound.
void UiDriver::Press(int id) {
  HWND button = Control(id);
  for (const NamedControl& control : kReportedControls) {
    if (control.id == id) report_.Line(L"PRESS", control.name);
  }
  if (button == nullptr) {
    report_.Line(L"ERROR", L"the button to press is missing");
    return;
  }
  // Posted: the click handler may run a modal message box.
  PostMessageW(button, BM_CLICK, 0, 0);
}

// Blocks until the marker file appears, at most 30 s. A missing screenshot is an ERROR line and
// does not fail the scenario.
void UiDriver::Snap(const wchar_t* name) {
  if (options_.snapFolder.empty()) return;
  Sleep(700);  // let the page paint before the picture is taken
  std::wstring done = options_.snapFolder + L"\\" + name + L".done";
  report_.Line(L"SNAP", name);
  ULONGLONG deadline = GetTickCount64() + 30000;
  while (GetFileAttributesW(done.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (GetTickCount64() >= deadline) {
      report_.Line(L"ERROR", L"no screenshot was taken of the page");
      return;
    }
    Sleep(kPollMs);
  }
  // Removed so that a later run with the same folder pauses again instead of finding the old
  // marker.
  DeleteFileW(done.c_str());
}

// Reports the position only when it differs from the last one. lastProgress_ starts at -1, so a
// first reading of 0 is reported too. Run compares the same field with cancelAtProgress.
void UiDriver::SamplePoll() {
  HWND progress = Control(kProgressBarId);
  DWORD_PTR position = 0;
  if (progress != nullptr && Send(progress, PBM_GETPOS, 0, 0, position) &&
      static_cast<int>(position) != lastProgress_) {
    lastProgress_ = static_cast<int>(position);
    report_.Line(L"PROGRESS", std::to_wstring(lastProgress_));
  }
}

bool UiDriver::WaitForEnd(DWORD timeoutMs) {
  ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (!ProcessEnded()) {
    if (GetTickCount64() >= deadline) {
      report_.Line(L"FAIL", L"the setup did not end after the last step");
      return false;
    }
    // A box left open, such as a question after Cancel, would keep the setup from ending.
    AnswerMessageBoxes();
    Sleep(kPollMs);
  }
  report_.Line(L"ENDED", L"");
  return true;
}

UiDriver::Wait UiDriver::WaitUntil(const std::function<bool()>& reached, ULONGLONG timeoutMs,
                                   const wchar_t* endedTag, const wchar_t* endedText,
                                   const wchar_t* failText) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  // The condition is tested before the process state and the deadline, so a state already reached
  // wins even when the time is up.
  while (!reached()) {
    AnswerMessageBoxes();
    if (ProcessEnded()) {
      AnswerMessageBoxes();
      report_.Line(endedTag, endedText);
      return Wait::kEnded;
    }
    if (GetTickCount64() >= deadline) {
      report_.Line(L"FAIL", failText);
      return Wait::kTimedOut;
    }
    Sleep(kPollMs);
  }
  return Wait::kReached;
}

bool UiDriver::Run() {
  // The condition also assigns wizard_; Control returns null until this has succeeded.
  Wait wait = WaitUntil([this] { return (wizard_ = FindWizard()) != nullptr; },
                        options_.windowTimeoutMs, L"NOWINDOW",
                        L"the setup ended without showing the wizard", L"the wizard was not shown");
  if (wait != Wait::kReached) return wait == Wait::kEnded;
  report_.Line(L"WINDOW", L"TMainForm visible");

  // The page is usable once its list of languages is filled: on a slow machine (emulation, a
  // busy build) the list can still be empty for a moment after the page is seen.
  wait = WaitUntil(
      [this] {
        DWORD_PTR languages = 0;
        return CurrentPage() == Page::kLanguage &&
               Send(Control(kComboBoxId), CB_GETCOUNT, 0, 0, languages) && languages > 0;
      },
      15000, L"NOPAGE", L"the setup ended before the language page was usable",
      L"the language page did not appear");
  if (wait != Wait::kReached) return wait == Wait::kEnded;
  // Gives a box that opens just after the page a moment to appear, so it is answered before the
  // page is reported.
  Sleep(300);
  AnswerMessageBoxes();
  // A wizard that is being torn down (a device-ID group that cannot be loaded ends the program
  // while the wizard is shown) can pass for the language page for a moment.
  if (ProcessEnded() || CurrentPage() != Page::kLanguage || Control(kNextBitBtnId) == nullptr) {
    report_.Line(L"NOPAGE", L"the language page went away before it was usable");
    return WaitForEnd(30000);
  }
  ReportPage(L"language");
  Snap(L"language");

  if (options_.scenario == Scenario::kCancel) {
    Press(kCancelBitBtnId);
    return WaitForEnd(30000);
  }

  // If the name is not in the list, the run goes on with the preselected language and only the
  // ERROR line tells of it.
  if (!options_.language.empty() && SelectLanguage()) {
    Sleep(500);
    AnswerMessageBoxes();
    // Listed again, so the report also holds the texts after the language change.
    ReportControls();
  }

  Press(kNextBitBtnId);
  int presses = 1;
  // One bound of 20 s for all presses together, not for each.
  ULONGLONG deadline = GetTickCount64() + 20000;
  while (CurrentPage() == Page::kLanguage) {
    if (AnswerMessageBoxes() > 0) {
      Sleep(300);
      // A box on the language page is the one-time tip: the next press goes on.
      if (CurrentPage() == Page::kLanguage && presses < 3) {
        Press(kNextBitBtnId);
        ++presses;
      }
    }
    // Unlike in the first two waits, a setup that ends by itself from here on is a failure.
    if (ProcessEnded() || GetTickCount64() >= deadline) {
      report_.Line(L"FAIL", L"Next did not leave the language page");
      return false;
    }
    Sleep(kPollMs);
  }

  bool installReported = false;
  // Set before the page report and the screenshot pause, so their time counts against it.
  deadline = GetTickCount64() + options_.installTimeoutMs;
  while (CurrentPage() != Page::kFinish) {
    if (!installReported && CurrentPage() == Page::kInstall) {
      installReported = true;
      ReportPage(L"install");
      Snap(L"install");
    }
    SamplePoll();
    // Tests the value SamplePoll has just read. With cancelAtProgress 40 and successive readings
    // of 35 and 42, Cancel is pressed at 42. Before any reading the value is -1, so even a limit
    // of 0 waits for the first one.
    if (installReported && options_.scenario == Scenario::kCancelInstall &&
        lastProgress_ >= options_.cancelAtProgress) {
      report_.Line(L"CANCEL", L"at progress " + std::to_wstring(lastProgress_));
      Press(kCancelBitBtnId);
      return WaitForEnd(120000);
    }
    AnswerMessageBoxes();
    if (ProcessEnded()) {
      report_.Line(L"FAIL", L"the setup ended before the finish page");
      return false;
    }
    if (GetTickCount64() >= deadline) {
      report_.Line(L"FAIL", L"the finish page did not appear");
      return false;
    }
    Sleep(kPollMs);
  }
  // Catches the last position, which may have been set between the final poll and the page change.
  SamplePoll();
  Sleep(300);
  ReportPage(L"finish");
  Snap(L"finish");
  // A reboot would end every process of the prefix, this driver's too; a user who wants to look
  // at the result first picks "later".
  HWND reboot = Control(kRebootRadioButtonId);
  DWORD_PTR checked = 0;
  // Changes the choice only if the reboot button is visible and checked; otherwise the page is
  // left as the setup presents it.
  if (!options_.keepRebootChoice && reboot != nullptr && IsWindowVisible(reboot) &&
      Send(reboot, BM_GETCHECK, 0, 0, checked) && checked == BST_CHECKED) {
    Press(kNoRebootRadioButtonId);
    Sleep(300);
    ReportControls();
  }
  Press(kFinishBitBtnId);
  return WaitForEnd(30000);
}
