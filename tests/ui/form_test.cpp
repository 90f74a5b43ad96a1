#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ui/application.h"
#include "ui/controls.h"
#include "ui/form.h"
#include "ui/message_box.h"
#include "ui/notebook.h"
#include "tests/ui/test_files.h"

namespace {

constexpr UINT kProgressMessage = WM_USER + 0x20;

ui::FormDesign WizardDesign(HWND owner = nullptr) {
  ui::FormDesign design;
  design.caption = L"ui test wizard";
  design.clientWidth = 430;
  design.clientHeight = 153;
  design.owner = owner;
  return design;
}

// Sends what a button sends its parent when it is pressed.
void Press(const ui::Window& button) {
  SendMessageW(GetParent(button.Handle()), WM_COMMAND,
               MAKEWPARAM(GetDlgCtrlID(button.Handle()), BN_CLICKED),
               reinterpret_cast<LPARAM>(button.Handle()));
}

class FormTest : public testing::Test {
 protected:
  void SetUp() override {
    form.Create(WizardDesign());
    notebook.Create(form, ui::Rect{0, 0, 430, 115});
    for (const wchar_t* name : {L"Language", L"InstallPage", L"FinishPage"}) {
      notebook.AddPage(name);
    }
  }
  // A test that made this form the main form must not leave a quit request for the next one.
  void TearDown() override { form.SetQuitOnDestroy(false); }

  ui::Application application;
  ui::Form form;
  ui::Notebook notebook;
};

TEST_F(FormTest, NotebookShowsOnePageAtATime) {
  ASSERT_EQ(notebook.PageCount(), 3);
  EXPECT_EQ(notebook.PageIndex(), 0);
  EXPECT_EQ(notebook.PageAt(1).Name(), L"InstallPage");
  for (int index : {2, 1, 7, -1}) {
    notebook.SetPageIndex(index);
    const int shown = (index >= 0 && index < 3) ? index : 1;  // out of range changes nothing
    EXPECT_EQ(notebook.PageIndex(), shown);
    for (int page = 0; page < 3; ++page) {
      EXPECT_EQ(notebook.PageAt(page).Visible(), page == shown) << index << " " << page;
    }
  }
  // Pages fill the notebook.
  const ui::Rect page = notebook.PageAt(2).Bounds();
  EXPECT_EQ(page.width, 430);
  EXPECT_EQ(page.height, 115);
}

TEST_F(FormTest, ControlsKeepWhatIsSetOnThem) {
  ui::Button next;
  next.Create(form, L"Next >", ui::Rect{120, 119, 75, 25});
  next.SetText(L"Weiter >");
  next.SetEnabled(false);
  EXPECT_EQ(next.Text(), L"Weiter >");
  EXPECT_FALSE(next.Enabled());
  next.SetVisible(false);
  EXPECT_FALSE(next.Visible());
  const ui::Rect place = next.Bounds();
  EXPECT_EQ(place.left, 120);
  EXPECT_EQ(place.top, 119);

  ui::ComboBox languages;
  languages.Create(notebook.PageAt(0), ui::Rect{16, 74, 153, 21});
  EXPECT_EQ(languages.ItemIndex(), -1);
  EXPECT_EQ(languages.Add(L"English (UK)"), 0);
  EXPECT_EQ(languages.Add(L"Deutsch"), 1);  // kept in the order added
  languages.SetItemIndex(1);
  EXPECT_EQ(languages.Count(), 2);
  EXPECT_EQ(languages.ItemIndex(), 1);
  EXPECT_EQ(languages.Item(1), L"Deutsch");
  EXPECT_EQ(languages.Item(5), L"");
  EXPECT_EQ(languages.Bounds().height, 21);
  languages.Clear();
  EXPECT_EQ(languages.Count(), 0);

  ui::ProgressBar progress;
  progress.Create(notebook.PageAt(1), ui::Rect{16, 60, 361, 25});
  progress.SetPosition(70);
  EXPECT_EQ(progress.Position(), 70);

  ui::RadioButton reboot;
  ui::RadioButton noReboot;
  reboot.Create(notebook.PageAt(2), L"Yes, reboot now", ui::Rect{40, 67, 374, 24});
  noReboot.Create(notebook.PageAt(2), L"No, reboot later", ui::Rect{40, 93, 374, 17});
  noReboot.SetChecked(true);
  reboot.SetChecked(true);
  EXPECT_TRUE(reboot.Checked());
  EXPECT_FALSE(noReboot.Checked());
  reboot.SetChecked(false);
  EXPECT_FALSE(reboot.Checked());
  EXPECT_FALSE(noReboot.Checked());
}

TEST_F(FormTest, LabelSizesItselfUntilGivenASize) {
  ui::Label label;
  label.Create(notebook.PageAt(1), L"Installing...", ui::Rect{16, 24, 63, 16});
  label.SetFont(ui::FontSpec{L"Tahoma", 13, false});
  const int shortWidth = label.Bounds().width;
  label.SetText(L"Installing the device software...");
  EXPECT_GT(label.Bounds().width, shortWidth);
  label.SetFontSize(24);
  EXPECT_EQ(label.Font().height, ui::PointsToPixels(24));
  EXPECT_GT(label.Bounds().height, 16);

  label.SetFontColour(ui::ColourFromValue(255));
  EXPECT_EQ(label.FontColour(), RGB(255, 0, 0));
  EXPECT_EQ(ui::ColourFromValue(static_cast<int>(0xFF00000Fu)), GetSysColor(COLOR_BTNFACE));

  label.SetBounds(ui::Rect{20, 24, 200, 16});
  const ui::Rect place = label.Bounds();
  EXPECT_EQ(place.left, 20);
  EXPECT_EQ(place.width, 200);
  EXPECT_EQ(place.height, 16);
}

TEST_F(FormTest, ClickReachesHandler) {
  ui::Button cancel;
  cancel.Create(form, L"Cancel", ui::Rect{339, 119, 75, 25});
  ui::ComboBox languages;
  languages.Create(notebook.PageAt(0), ui::Rect{16, 74, 153, 21});
  int clicks = 0;
  int changes = 0;
  cancel.OnClick = [&] { ++clicks; };
  languages.OnChange = [&] { ++changes; };
  Press(cancel);
  SendMessageW(notebook.PageAt(0).Handle(), WM_COMMAND,
               MAKEWPARAM(GetDlgCtrlID(languages.Handle()), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(languages.Handle()));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(changes, 1);
}

TEST_F(FormTest, EnterPressesTheDefaultButton) {
  ui::Button next;
  next.Create(form, L"Next >", ui::Rect{120, 119, 75, 25});
  ui::ComboBox languages;
  languages.Create(notebook.PageAt(0), ui::Rect{16, 74, 153, 21});
  int clicks = 0;
  next.OnClick = [&] { ++clicks; };
  form.SetDefaultButton(next);
  form.Show();
  SetFocus(languages.Handle());
  PostMessageW(languages.Handle(), WM_KEYDOWN, VK_RETURN, 1);
  ui::Application::ProcessMessages();
  EXPECT_EQ(clicks, 1);
  next.SetEnabled(false);  // a disabled default button is not pressed
  PostMessageW(languages.Handle(), WM_KEYDOWN, VK_RETURN, 1);
  ui::Application::ProcessMessages();
  EXPECT_EQ(clicks, 1);
}

TEST_F(FormTest, ErrorInHandlerIsShownByTheFormAndTheFormGoesOn) {
  std::vector<std::wstring> shown;
  form.SetErrorDisplay([&](const std::wstring& message) { shown.push_back(message); });
  ui::Button next;
  next.Create(notebook.PageAt(0), L"Next >", ui::Rect{120, 19, 75, 25});
  // Reported by the control on a page: it reaches the display of the form above it.
  next.OnClick = [&] { next.ReportError(L"'12a' is not a valid integer value"); };
  Press(next);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], L"'12a' is not a valid integer value");
  int clicks = 0;
  next.OnClick = [&] { ++clicks; };
  Press(next);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(shown.size(), 1u);
}

// What the watcher thread saw of the message box; the main thread checks it.
struct SeenBox {
  bool found = false;
  HWND owner = nullptr;
  std::wstring text;
};

TEST_F(FormTest, DefaultErrorDisplayIsInstallBoxOwnedByForm) {
  SeenBox seen;
  std::thread watcher([&seen] {
    for (int attempt = 0; attempt < 1000 && !seen.found; ++attempt) {
      HWND box = FindWindowW(nullptr, ui::kMessageCaption);
      if (box != nullptr && IsWindowVisible(box)) {
        seen.found = true;
        seen.owner = GetWindow(box, GW_OWNER);
        wchar_t text[256] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 256);  // the box's text control
        seen.text = text;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
      } else {
        Sleep(20);
      }
    }
  });
  ui::Button next;
  next.Create(form, L"Next >", ui::Rect{120, 119, 75, 25});
  next.OnClick = [&] { next.ReportError(L"Cannot open file"); };
  Press(next);
  watcher.join();
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.owner, form.Handle());
  EXPECT_EQ(seen.text, L"Cannot open file");
}

TEST_F(FormTest, PostedMessageReachesHandlerThroughTheLoop) {
  std::vector<WPARAM> received;
  ui::Application* app = &application;
  form.OnMessage(kProgressMessage, [&received, app](WPARAM position, LPARAM) {
    received.push_back(position);
    if (position == 100) app->Terminate();
  });
  application.SetMainForm(form);
  application.SetShowMainForm(false);
  HWND target = form.Handle();
  std::thread worker([target] {
    for (WPARAM position : {1u, 70u, 100u}) PostMessageW(target, kProgressMessage, position, 0);
  });
  application.Run();
  worker.join();
  EXPECT_EQ(received, (std::vector<WPARAM>{1, 70, 100}));
  EXPECT_TRUE(application.Terminated());
}

TEST_F(FormTest, ShowRunsOnceAndCloseEndsTheMainForm) {
  int shows = 0;
  int closes = 0;
  int destroys = 0;
  bool allowClose = false;
  form.OnShow = [&] { ++shows; };
  form.OnCloseQuery = [&] { return allowClose; };
  form.OnClose = [&] { ++closes; };
  form.OnDestroy = [&] { ++destroys; };
  application.SetMainForm(form);
  form.Show();
  form.Hide();
  form.Show();
  EXPECT_EQ(shows, 1);
  EXPECT_TRUE(IsWindowVisible(form.Handle()));

  form.Close();  // refused
  EXPECT_EQ(closes, 0);
  ASSERT_NE(form.Handle(), nullptr);
  allowClose = true;
  form.Close();
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(destroys, 1);
  EXPECT_EQ(form.Handle(), nullptr);
  MSG quit{};
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(FormTest, OwnerSystemMenuAndTransparency) {
  ui::FormDesign backgroundDesign;
  backgroundDesign.clientWidth = 651;
  backgroundDesign.clientHeight = 338;
  backgroundDesign.border = ui::BorderStyle::None;
  backgroundDesign.taskbarButton = true;
  ui::Form background;
  background.Create(backgroundDesign);
  ui::Form wizard;
  wizard.Create(WizardDesign(background.Handle()));
  EXPECT_EQ(GetWindow(wizard.Handle(), GW_OWNER), background.Handle());
  RECT client{};
  GetClientRect(wizard.Handle(), &client);
  EXPECT_EQ(client.right, 430);
  EXPECT_EQ(client.bottom, 153);

  ASSERT_TRUE(wizard.EnableSystemMenuItem(SC_CLOSE, false));
  HMENU menu = GetSystemMenu(wizard.Handle(), FALSE);
  EXPECT_NE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);
  wizard.EnableSystemMenuItem(SC_CLOSE, true);
  EXPECT_EQ(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);

  background.SetTransparentColour(ui::ButtonFaceColour());
  COLORREF key = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(background.Handle(), &key, nullptr, &flags));
  EXPECT_EQ(key, ui::ButtonFaceColour());
  EXPECT_EQ(flags, static_cast<DWORD>(LWA_COLORKEY));

  background.SetBounds(ui::Rect{0, 0, 800, 600});
  const ui::Rect place = background.Bounds();
  EXPECT_EQ(place.left, 0);
  EXPECT_EQ(place.width, 800);
  EXPECT_EQ(place.height, 600);
}

// A 16x16 icon, 32 bits per pixel, written as an .ico file.
void WriteIcon(const std::wstring& path) {
  constexpr int kSide = 16;
  constexpr uint32_t kHeaderSize = 40;
  constexpr uint32_t kPixelBytes = kSide * kSide * 4;
  constexpr uint32_t kMaskBytes = kSide * 4;  // rows of 32 bits
  std::vector<uint8_t> bytes;
  Append<uint16_t>(bytes, 0);  // directory: reserved, type icon, one image
  Append<uint16_t>(bytes, 1);
  Append<uint16_t>(bytes, 1);
  Append<uint8_t>(bytes, kSide);  // entry: size, colours, reserved, planes, bits
  Append<uint8_t>(bytes, kSide);
  Append<uint8_t>(bytes, 0);
  Append<uint8_t>(bytes, 0);
  Append<uint16_t>(bytes, 1);
  Append<uint16_t>(bytes, 32);
  Append<uint32_t>(bytes, kHeaderSize + kPixelBytes + kMaskBytes);
  Append<uint32_t>(bytes, 6 + 16);
  Append<uint32_t>(bytes, kHeaderSize);  // BITMAPINFOHEADER, height counts colour and mask
  Append<int32_t>(bytes, kSide);
  Append<int32_t>(bytes, kSide * 2);
  Append<uint16_t>(bytes, 1);
  Append<uint16_t>(bytes, 32);
  for (int i = 0; i < 6; ++i) Append<uint32_t>(bytes, 0);
  for (int i = 0; i < kSide * kSide; ++i) Append<uint32_t>(bytes, 0xFF2060C0u);
  bytes.insert(bytes.end(), kMaskBytes, 0);
  ASSERT_TRUE(WriteBytes(path, bytes));
}

TEST_F(FormTest, IconFromFileOrError) {
  const std::wstring icon = TempPath(L"ui_test_setup.ico");
  WriteIcon(icon);
  EXPECT_TRUE(form.SetIconFromFile(icon));
  EXPECT_NE(SendMessageW(form.Handle(), WM_GETICON, ICON_BIG, 0), 0);
  application.SetMainForm(form);
  application.SetIconFromFile(icon);
  EXPECT_TRUE(application.StartupError().empty());
  DeleteFileW(icon.c_str());

  const std::wstring missing = TempPath(L"ui_test_missing.ico");
  const LRESULT shown = SendMessageW(form.Handle(), WM_GETICON, ICON_BIG, 0);
  EXPECT_FALSE(form.SetIconFromFile(missing));
  EXPECT_EQ(SendMessageW(form.Handle(), WM_GETICON, ICON_BIG, 0), shown);
  EXPECT_TRUE(application.StartupError().empty());
  // The program's start-up goes on: Run shows the error instead.
  application.SetIconFromFile(missing);
  EXPECT_NE(application.StartupError().find(L"Cannot open file \"" + missing + L"\"."),
            std::wstring::npos);
  EXPECT_EQ(SendMessageW(form.Handle(), WM_GETICON, ICON_BIG, 0), shown);
}

}  // namespace
