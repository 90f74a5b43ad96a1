// The wizard on screens of any DPI, checked on its window tree as Windows (here Wine) built it:
// every control at its design place times DPI/96, every label wide enough for its text in its
// own font, the wizard on a 1366x768 screen, the same after a change of DPI; the keyboard
// (tab order, Enter, Esc, the arrow keys on the radio buttons), the names a screen reader reads,
// and the high-contrast looks.
//
// The program carries the setup's manifest, so it is DPI-aware as Setup.exe is. Each CTest entry
// runs it in a prefix of its own whose LogPixels is SETUP_TEST_DPI (run_at_dpi.sh); without the
// variable it expects 96.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/control_ids.h"
#include "base/exit_codes.h"
#include "system/display_dpi.h"
#include "tests/app/wizard_fixture.h"
#include "tests/install/install_test_support.h"
#include "ui/screen.h"

namespace {

using app_test::BaseConfig;
using app_test::FindControl;
using app_test::WindowText;
using app_test::WizardFixture;
using install_test::ScratchFolder;

int ExpectedDpi() {
  const char* value = std::getenv("SETUP_TEST_DPI");
  return value != nullptr ? std::atoi(value) : kDesignDpi;
}

// The language file the sample distribution ships: its texts and its label places.
std::string ShippedEnglishTexts() {
  std::ifstream file(SETUP_SHIPPED_ENGLISH, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

bool Shown(HWND window) { return IsWindowVisible(window) != FALSE; }

// The control's client area in the wizard's client coordinates.
RECT PlaceInWizard(HWND control, HWND wizard) {
  RECT area{};
  GetClientRect(control, &area);
  MapWindowPoints(control, wizard, reinterpret_cast<POINT*>(&area), 2);
  return area;
}

// The design of the wizard (96-DPI pixels, in the wizard's client area: the pages lie at 0,0).
struct DesignRow {
  int id;
  int page;          // -1: on the form
  RECT design;       // left, top, right, bottom
  bool sizedByText;  // a label: its size follows its text, its place the design
};

constexpr DesignRow kDesign[] = {
    {kNextBitBtnId, -1, {120, 119, 195, 144}, false},
    {kCancelBitBtnId, -1, {339, 119, 414, 144}, false},
    {kFinishBitBtnId, -1, {232, 119, 307, 144}, false},
    {kSelectLangLabelId, TMainForm::kLanguagePage, {16, 52, 119, 68}, true},
    {kAudioExtLabelId, TMainForm::kLanguagePage, {184, 52, 359, 68}, true},
    // The shipped language file places this label itself: 184,20, 220 wide.
    {kVersionLabelId, TMainForm::kLanguagePage, {184, 20, 404, 36}, true},
    {kComboBoxId, TMainForm::kLanguagePage, {16, 74, 169, 95}, false},
    // The shipped language file places this label itself: 16,24, 300x18.
    {kInstallLabelId, TMainForm::kInstallPage, {16, 24, 316, 42}, true},
    {kProgressBarId, TMainForm::kInstallPage, {16, 60, 377, 85}, false},
    {kRebootLabelId, TMainForm::kFinishPage, {40, 10, 355, 26}, true},
    {kRebootRadioButtonId, TMainForm::kFinishPage, {40, 67, 414, 91}, false},
    {kNoRebootRadioButtonId, TMainForm::kFinishPage, {40, 93, 414, 110}, false},
};

int Scaled(int design, int dpi) { return MulDiv(design, dpi, kDesignDpi); }

// Checks every control of the pages shown so far at `dpi`.
void ExpectLayoutAt(HWND wizard, int dpi, int pagesBuilt) {
  RECT client{};
  GetClientRect(wizard, &client);
  EXPECT_NEAR(client.right, Scaled(430, dpi), 1);
  EXPECT_NEAR(client.bottom, Scaled(153, dpi), 1);
  for (const DesignRow& row : kDesign) {
    if (row.page >= pagesBuilt) continue;
    SCOPED_TRACE("control " + std::to_string(row.id) + " at " + std::to_string(dpi) + " DPI");
    HWND control = FindControl(wizard, row.id);
    ASSERT_NE(control, nullptr);
    const RECT place = PlaceInWizard(control, wizard);
    EXPECT_NEAR(place.left, Scaled(row.design.left, dpi), 1);
    EXPECT_NEAR(place.top, Scaled(row.design.top, dpi), 1);
    if (!row.sizedByText) {
      EXPECT_NEAR(place.right, Scaled(row.design.right, dpi), 1);
      EXPECT_NEAR(place.bottom, Scaled(row.design.bottom, dpi), 1);
    }
    // The text in the control's own font: a label never cuts its text, and its box lies in the
    // wizard's client area.
    if (ClassOf(control) == WC_STATICW && Shown(control)) {
      const std::wstring text = WindowText(control);
      HDC dc = GetDC(control);
      HGDIOBJ old =
          SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
      SIZE extent{};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      TEXTMETRICW metrics{};
      GetTextMetricsW(dc, &metrics);
      SelectObject(dc, old);
      ReleaseDC(control, dc);
      const bool wraps = (GetWindowLongW(control, GWL_STYLE) & SS_TYPEMASK) == SS_LEFT;
      if (!wraps) {
        EXPECT_LE(extent.cx, place.right - place.left) << testing::PrintToString(text);
      }
      EXPECT_LE(metrics.tmHeight, place.bottom - place.top);
      EXPECT_LE(place.right, client.right);
    }
  }
}

// A wizard from the shipped English texts, shown, with every page built.
struct ShippedWizard {
  explicit ShippedWizard(const ScratchFolder& scratch, const std::string& extraConfig = "")
      : fixture(scratch.Path(), WithKeys(BaseConfig("NVQ Dpi"), extraConfig)) {
    app_test::WriteFile(fixture.Dist() + L"Language\\English\\Language.ini", ShippedEnglishTexts());
  }
  static std::string WithKeys(std::string config, const std::string& keys) {
    config.insert(config.find("APPFileName"), keys);
    return config;
  }
  void ShowAllPages() {
    fixture.Create(L"English");
    fixture.Show();
    fixture.Wizard().ShowPage(TMainForm::kFinishPage);
    fixture.Wizard().ShowPage(TMainForm::kLanguagePage);
    fixture.Pump(50);
  }
  HWND Window() { return fixture.Wizard().Handle(); }
  WizardFixture fixture;
};

}  // namespace

TEST(WizardDpi, TheProgramRunsAtTheScreensDpi) {
  // The setup's manifest makes the program per-monitor aware, and the prefix's LogPixels reaches
  // it as its DPI. (Wine 8 gives the manifest's PerMonitorV2 the per-monitor awareness of
  // Windows 8.1, v1: the awareness is what it can show.)
  using GetContextFn = DPI_AWARENESS_CONTEXT(WINAPI*)();
  using AwarenessFn = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const auto getContext = reinterpret_cast<GetContextFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
  const auto awarenessOf = reinterpret_cast<AwarenessFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
  ASSERT_NE(getContext, nullptr);
  ASSERT_NE(awarenessOf, nullptr);
  EXPECT_EQ(awarenessOf(getContext()), DPI_AWARENESS_PER_MONITOR_AWARE);
  EXPECT_EQ(SystemDpi(), ExpectedDpi());
  ScratchFolder scratch(L"dpi-self");
  ShippedWizard wizard(scratch);
  wizard.ShowAllPages();
  EXPECT_EQ(WindowDpi(wizard.Window()), ExpectedDpi());
  EXPECT_EQ(wizard.fixture.Wizard().Dpi(), ExpectedDpi());
  // The screen-size folders read the screen as a 96-DPI program sees it.
  const MachineFacts& machine = wizard.fixture.Wizard().View().Machine;
  EXPECT_EQ(machine.ScreenWidth, MulDiv(GetSystemMetrics(SM_CXSCREEN), kDesignDpi, ExpectedDpi()));
  EXPECT_EQ(machine.ScreenHeight, MulDiv(GetSystemMetrics(SM_CYSCREEN), kDesignDpi, ExpectedDpi()));
}

TEST(WizardDpi, EveryControlIsItsDesignTimesTheDpiAndNoLabelCutsItsText) {
  ScratchFolder scratch(L"dpi-layout");
  ShippedWizard wizard(scratch);
  wizard.ShowAllPages();
  ExpectLayoutAt(wizard.Window(), ExpectedDpi(), 3);
  EXPECT_TRUE(wizard.fixture.Errors().empty());
}

TEST(WizardDpi, TheWizardFitsA1366x768Screen) {
  ScratchFolder scratch(L"dpi-fits");
  ShippedWizard wizard(scratch);
  wizard.ShowAllPages();
  RECT outer{};
  GetWindowRect(wizard.Window(), &outer);
  EXPECT_GE(outer.left, 0);
  EXPECT_GE(outer.top, 0);
  EXPECT_LE(outer.right, 1366);
  EXPECT_LE(outer.bottom, 768);
}

TEST(WizardDpi, AMoveToAnotherDpiLaysTheWizardOutAgain) {
  ScratchFolder scratch(L"dpi-change");
  ShippedWizard wizard(scratch);
  wizard.ShowAllPages();
  HWND window = wizard.Window();
  const int from = ExpectedDpi();
  // Windows suggests the outer rectangle at the new DPI, as it does for a window dragged to a
  // monitor with another scaling; Wine has one DPI for all, so the message is sent here.
  // To another DPI (one whose wizard still fits the 1366x768 test screen), to 120, and back.
  for (int to : {from == 192 ? 144 : 192, 120, from}) {
    SCOPED_TRACE("to " + std::to_string(to) + " DPI");
    RECT outer{0, 0, Scaled(430, to), Scaled(153, to)};
    ASSERT_TRUE(AdjustWindowRectForDpi(outer, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)),
                                       static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)), to)
                    .Succeeded());
    OffsetRect(&outer, 10 - outer.left, 10 - outer.top);
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&outer));
    wizard.fixture.Pump(20);
    RECT now{};
    GetWindowRect(window, &now);
    EXPECT_EQ(now.left, outer.left);
    EXPECT_EQ(now.top, outer.top);
    ExpectLayoutAt(window, to, 3);
    // The fonts follow: the buttons' 11 design pixels, the labels' sizes of the language file.
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(
                   SendMessageW(FindControl(window, kNextBitBtnId), WM_GETFONT, 0, 0)),
               sizeof(font), &font);
    EXPECT_EQ(font.lfHeight, -Scaled(11, to));
  }
}

TEST(WizardKeyboard, TabOrderEnterAndEscOnEveryPage) {
  ScratchFolder scratch(L"dpi-keys");
  ShippedWizard wizard(scratch, "ShowRebootScreen=1\r\n");
  wizard.ShowAllPages();
  HWND window = wizard.Window();
  HWND next = FindControl(window, kNextBitBtnId);
  HWND cancel = FindControl(window, kCancelBitBtnId);
  HWND combo = FindControl(window, kComboBoxId);

  // The language page: the buttons in their order (Back hidden, Finish disabled), then the list.
  std::vector<HWND> order;
  HWND at = next;
  for (int i = 0; i < 4; ++i) order.push_back(at = GetNextDlgTabItem(window, at, FALSE));
  EXPECT_EQ(order, (std::vector<HWND>{cancel, combo, next, cancel}));
  // Enter presses the default button.
  const LRESULT defaultId = SendMessageW(window, DM_GETDEFID, 0, 0);
  EXPECT_EQ(HIWORD(defaultId), DC_HASDEFID);
  EXPECT_EQ(LOWORD(defaultId), kNextBitBtnId);

  // The finish page: Finish, then the checked radio button; the arrow keys change the choice.
  static_cast<install::EngineReport&>(wizard.fixture.Wizard()).Ended(install::InstallResult{});
  wizard.fixture.Pump(50);
  HWND finish = FindControl(window, kFinishBitBtnId);
  HWND yes = FindControl(window, kRebootRadioButtonId);
  HWND no = FindControl(window, kNoRebootRadioButtonId);
  ASSERT_TRUE(Shown(yes));
  EXPECT_EQ(GetNextDlgTabItem(window, finish, FALSE), no);
  EXPECT_EQ(GetNextDlgTabItem(window, no, FALSE), finish);
  EXPECT_EQ(LOWORD(SendMessageW(window, DM_GETDEFID, 0, 0)), kFinishBitBtnId);
  SetFocus(no);
  MSG up{no, WM_KEYDOWN, VK_UP, 0, 0, {}};
  EXPECT_TRUE(IsDialogMessageW(window, &up));
  wizard.fixture.Pump(20);
  EXPECT_EQ(GetFocus(), yes);
  EXPECT_EQ(SendMessageW(yes, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(no, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // Tab now stops at the new choice.
  EXPECT_EQ(GetNextDlgTabItem(window, finish, FALSE), yes);
  MSG down{yes, WM_KEYDOWN, VK_DOWN, 0, 0, {}};
  EXPECT_TRUE(IsDialogMessageW(window, &down));
  wizard.fixture.Pump(20);
  EXPECT_EQ(SendMessageW(no, BM_GETCHECK, 0, 0), BST_CHECKED);

  // Esc on the finish page is the close box: the wizard closes.
  MSG escape{no, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_TRUE(IsDialogMessageW(window, &escape));
  wizard.fixture.Pump(100);
  EXPECT_FALSE(IsWindow(window));
}

TEST(WizardKeyboard, EscOnTheLanguagePageIsCancel) {
  ScratchFolder scratch(L"dpi-escape");
  ShippedWizard wizard(scratch);
  wizard.ShowAllPages();
  HWND window = wizard.Window();
  HWND combo = FindControl(window, kComboBoxId);
  SetFocus(FindControl(window, kNextBitBtnId));
  MSG escape{GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
  EXPECT_TRUE(IsDialogMessageW(window, &escape));
  wizard.fixture.Pump(100);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(IsWindow(combo));
  EXPECT_EQ(wizard.fixture.Wizard().ExitCode(), exit_code::kCancelled);
}

TEST(WizardAccessibility, EveryControlHasAName) {
  ScratchFolder scratch(L"dpi-names");
  ShippedWizard wizard(scratch, "ShowRebootScreen=1\r\n");
  wizard.ShowAllPages();
  HWND window = wizard.Window();
  // A screen reader names a control by its text; a list by the static text right before it.
  for (const DesignRow& row : kDesign) {
    SCOPED_TRACE("control " + std::to_string(row.id));
    HWND control = FindControl(window, row.id);
    if (ClassOf(control) == PROGRESS_CLASSW) continue;  // a bar has a value, not a name
    std::wstring name = WindowText(control);
    if (ClassOf(control) == WC_COMBOBOXW) {
      HWND before = GetWindow(control, GW_HWNDPREV);
      ASSERT_NE(before, nullptr);
      EXPECT_EQ(ClassOf(before), WC_STATICW);
      EXPECT_EQ(GetDlgCtrlID(before), kSelectLangLabelId);
      name = WindowText(before);
    }
    EXPECT_FALSE(name.empty());
  }
}

TEST(WizardHighContrast, NoPictureAndTheSystemsTextColour) {
  for (const bool highContrast : {false, true}) {
    SCOPED_TRACE(highContrast ? "high contrast" : "normal");
    ui::HighContrastOverride theme(highContrast);
    ScratchFolder scratch(L"dpi-contrast");
    ShippedWizard wizard(scratch, "InstallBackgroundFileName=back.bmp\r\n");
    // A 2x2 picture for the background window.
    const unsigned char bmp[] = {'B', 'M', 70,  0, 0, 0, 0,   0, 0, 0,   54, 0, 0, 0,
                                 40,  0,   0,   0, 2, 0, 0,   0, 2, 0,   0,  0, 1, 0,
                                 24,  0,   0,   0, 0, 0, 16,  0, 0, 0,   0,  0, 0, 0,
                                 0,   0,   0,   0, 0, 0, 0,   0, 0, 0,   0,  0, 0, 0,
                                 255, 0,   255, 0, 0, 0, 255, 0, 0, 255, 0,  0, 0, 0};
    static_assert(sizeof(bmp) == 70, "a 2x2 24-bit BMP");
    app_test::WriteFile(wizard.fixture.Dist() + L"back.bmp",
                        std::string(reinterpret_cast<const char*>(bmp), sizeof(bmp)));
    wizard.ShowAllPages();
    HWND background = wizard.fixture.Background().Handle();
    HWND picture = GetWindow(background, GW_CHILD);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(Shown(picture), !highContrast);

    // The version label has a colour of its own in the language file (8388608, navy).
    HWND label = FindControl(wizard.Window(), kVersionLabelId);
    HDC dc = CreateCompatibleDC(nullptr);
    SendMessageW(GetParent(label), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                 reinterpret_cast<LPARAM>(label));
    EXPECT_EQ(GetTextColor(dc), highContrast ? GetSysColor(COLOR_WINDOWTEXT) : 8388608u);
    DeleteDC(dc);
  }
}
