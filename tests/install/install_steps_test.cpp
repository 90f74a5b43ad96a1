// The install steps run one by one on a wizard built from a scratch distribution, against the
// prefix's real file system, registry, service manager and shell.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/handles.h"
#include "base/registry_view.h"
#include "install/steps/payload.h"
#include "install/steps/steps.h"
#include "system/machine_facts.h"
#include "system/registry.h"
#include "system/resources.h"
#include "system/sha256.h"
#include "tests/install/install_test_support.h"
#include "tests/install/step_fixture.h"
#include "tests/support/trace_capture.h"

namespace {

using install_test::Attributes;
using install_test::DeleteKeyTree;
using install_test::Exists;
using install_test::PayloadBytes;
using install_test::ReadString;
using install_test::ReadText;
using install_test::ScratchFolder;
using install_test::StepFixture;
using install_test::UniqueName;
using install_test::WriteText;
using Positions = std::vector<int>;

// The result ends in a backslash, so callers append a folder name straight away. It is the Start
// menu of all users, shared by the whole machine, which is why the tests put unique folder names
// below it and remove them again.
std::wstring CommonPrograms() {
  wchar_t folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, folder);
  return std::wstring(folder) + L"\\";
}

// CreateDirectoryW makes just the last part of a path, so a parent has to stand before its
// children in the list: "Plugin", then "Plugin\Effect". The results are ignored; a folder that is
// already there does no harm, and one that could not be made shows up in the checks that follow.
void MakeFolders(const std::wstring& base, std::initializer_list<const wchar_t*> names) {
  for (const wchar_t* name : names) CreateDirectoryW((base + name).c_str(), nullptr);
}

bool ReadOnly(const std::wstring& path) {
  return (Attributes(path) & FILE_ATTRIBUTE_READONLY) != 0;
}

// ---- STEP1 ----

class FilterDriverTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a key left by one test cannot make the KeyExists check
  // of the next one pass by itself.
  ~FilterDriverTest() override { DeleteKeyTree(kServiceKey, 0); }
  static constexpr const wchar_t* kServiceKey = L"SYSTEM\\CurrentControlSet\\Services\\Tolvex";
};

// Starts with a driver file already in place, so the step has to replace an existing file and not
// just create a new one.
TEST_F(FilterDriverTest, WritesTheDriverOfThisBitnessAfterItsServiceKey) {
  StepFixture step;
  const std::wstring drivers = step.State().Machine.SystemFolder + L"drivers\\";
  CreateDirectoryW(drivers.c_str(), nullptr);
  WriteText(drivers + L"Tolvex.sys", "an older driver");
  TraceCapture trace;

  EXPECT_EQ(0u, step.Run(install::Install_FilterDriver));
  EXPECT_EQ(PayloadBytes(102, L"DRIVER"), ReadText(drivers + L"Tolvex.sys"));
  // 10 belongs to the service key and 20 to the written driver: the failure test below stops with
  // 10 alone while the key is there.
  EXPECT_EQ(Positions({10, 20}), step.TakeProgress());
  EXPECT_TRUE(trace.Contains(L"==> TMainForm::Install_FilterDriver\n"));
  EXPECT_TRUE(install_test::KeyExists(kServiceKey, 0));
}

// The step does not take its service key back when the driver then fails. Each row breaks one
// thing after the key: with IsWow64 = 1 the folder exists but the payload is lacking, which gives
// 0x80000102; with IsWow64 = 0 the payload is there but the drivers folder is not, which gives
// 0x80000103.
TEST_F(FilterDriverTest, FailuresAfterTheServiceKeyKeepIt) {
  struct Case {
    int isWow64;
    bool driversFolder;
    DWORD result;
  };
  // The 64-bit driver is not among this program's payloads.
  for (const Case& c : {Case{1, true, 0x80000102u}, Case{0, false, 0x80000103u}}) {
    StepFixture step;
    if (c.driversFolder) {
      CreateDirectoryW((step.State().Machine.SystemFolder + L"drivers").c_str(), nullptr);
    }
    // Overrides the fact read from the real machine, so that the choice of driver, and with it the
    // expected code, is the same wherever the test runs.
    step.State().Machine.IsWow64 = c.isWow64;
    EXPECT_EQ(c.result, step.Run(install::Install_FilterDriver));
    EXPECT_EQ(Positions({10}), step.TakeProgress());
    EXPECT_TRUE(install_test::KeyExists(kServiceKey, 0));
    // Removed inside the loop as well as in the destructor: otherwise the key of the first row
    // would satisfy the KeyExists check of the second.
    DeleteKeyTree(kServiceKey, 0);
  }
}

// ---- STEP2 ----

class DeviceServiceTest : public ::testing::Test {
 protected:
  // The environment variable belongs to the whole process and its path lies in a scratch folder,
  // so it is cleared here; a service program started by a later test would otherwise inherit it.
  ~DeviceServiceTest() override {
    DeleteKeyTree(L"SOFTWARE\\NVQ 73xx Software", kSetupSoftwareView);
    SetEnvironmentVariableW(L"NVQ_INSTALL_RUN_RECORD", nullptr);
  }
};

// Reads the record that the started service program leaves: raw UTF-16 text, one line for each
// run, ended by a newline. No file means no runs. A last line without its newline is left out, so
// "a|b\n" in 8 bytes becomes 4 characters and the single run "a|b".
std::vector<std::wstring> RecordedRuns(const std::wstring& recordPath) {
  const std::string bytes = ReadText(recordPath);
  std::vector<std::wstring> runs;
  if (bytes == "<missing>") return runs;
  // The division drops an odd last byte, and the copy below takes its length from the resulting
  // string, so it cannot write past the end of the buffer.
  std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
  memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
  size_t start = 0;
  // Each round takes the text up to the next newline and moves `start` one past it; once no
  // newline is left, find gives npos and the loop ends.
  for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1) {
    runs.push_back(text.substr(start, end - start));
  }
  return runs;
}

// Covers both halves of the step: the service program is written and run once with /Service, then
// the commands for the applications are stored in the registry. Those applications need not exist
// yet; their paths are built from the configuration names set here.
TEST_F(DeviceServiceTest, RunsTheServiceProgramByItsQuotedPathAndRecordsTheCommands) {
  StepFixture step;
  install::InstallState& form = step.State();
  form.Config.PluginFolderName = L"Plugin";
  form.Config.EffectAPPFileName = L"Effect";
  form.Config.SoundEffectAPPFileName = L"Sound";
  // "<scratch>\sys tem\Velmorix.exe" unquoted would first start "<scratch>\sys.exe".
  const std::wstring servicePath = form.Machine.SystemFolder + L"Velmorix.exe";
  // The decoy is the same program as the real service, so if it were started it would write its
  // own path into the record and the comparison below would fail.
  test_dist::WriteFile(step.Scratch() + L"sys.exe", PayloadBytes(105, L"SERVICE"));
  const std::wstring record = step.Scratch() + L"runs.txt";
  // Has to be set before the step runs, because a child process gets its copy of the environment
  // when it is created.
  SetEnvironmentVariableW(L"NVQ_INSTALL_RUN_RECORD", record.c_str());

  ASSERT_EQ(0u, step.Run(install::Install_Service));

  EXPECT_EQ(PayloadBytes(105, L"SERVICE"), ReadText(servicePath));
  const std::vector<std::wstring> runs = RecordedRuns(record);
  // An ASSERT, since runs[0] is read next and an empty list would make that access invalid.
  ASSERT_EQ(1u, runs.size());
  // A recorded line is the program's own path, a bar, and the command line it was given. Checking
  // both shows which file started and that its path was quoted. The comparison ignores case, as
  // Windows paths do.
  EXPECT_EQ(0, _wcsicmp((servicePath + L"|\"" + servicePath + L"\" /Service").c_str(),
                        runs[0].c_str()))
      << std::string(runs[0].begin(), runs[0].end());
  EXPECT_EQ(Positions({30, 40, 50, 60}), step.TakeProgress());

  const std::wstring app = L"\"" + step.Install() + L"NvqApp.exe\"";
  const std::wstring effect = L"\"" + step.Install() + L"Plugin\\Effect\\Effect.exe\"";
  const std::wstring sound = L"\"" + step.Install() + L"Plugin\\Sound\\Sound.exe\"";
  struct Value {
    const wchar_t* name;
    std::wstring data;
  };
  // The argument follows the name: values with OnBoot in it carry -serviceboot, the others
  // -servicestart. The C values start the main application, the B values the effect application
  // and the D values the sound-effect application.
  const Value values[] = {
      {L"UserPrivilegeExecution_C0", app + L" -servicestart"},
      {L"AdminPrivilegeExecution_C1", app + L" -servicestart"},
      {L"SystemPrivilegeExecution_C2", app + L" -servicestart"},
      {L"SystemPrivilegeExecutionOnBoot_C3", app + L" -serviceboot"},
      {L"AdminPrivilegeExecutionOnBoot_C4", app + L" -serviceboot"},
      {L"UserPrivilegeExecution_B0", effect + L" -servicestart"},
      {L"SystemPrivilegeExecutionOnBoot_B3", effect + L" -serviceboot"},
      {L"AdminPrivilegeExecution_D1", sound + L" -servicestart"},
      {L"AdminPrivilegeExecutionOnBoot_D4", sound + L" -serviceboot"},
  };
  for (const Value& value : values) {
    // Compared as an optional, so a value that is missing altogether fails the check and is not
    // mistaken for an empty string.
    EXPECT_EQ(std::optional<std::wstring>(value.data),
              ReadString(L"SOFTWARE\\NVQ 73xx Software", value.name, kSetupSoftwareView))
        << std::string(value.data.begin(), value.data.end());
  }
}

TEST_F(DeviceServiceTest, AMissingServicePayloadStopsBeforeTheRun) {
  StepFixture step;
  // Asks for the 64-bit program, which this test program lacks.
  step.State().Machine.IsWow64 = 1;
  EXPECT_EQ(0x80000201u, step.Run(install::Install_Service));
  // 30 is reported before the payload is needed, while 40, 50 and 60 belong to work that is not
  // reached. Together with the missing file below, this shows that the step stopped before writing
  // or starting anything.
  EXPECT_EQ(Positions({30}), step.TakeProgress());
  EXPECT_FALSE(Exists(step.State().Machine.SystemFolder + L"Velmorix.exe"));
}

// ---- STEP3, STEP8, STEP8.1 ----

TEST(ApplicationsTest, MainApplicationGetsItsFolderRunEntryAndShortcut) {
  StepFixture step;
  install::InstallState& form = step.State();
  // The Run entry takes this name and lives in a key that belongs to the whole machine, so a name
  // of its own keeps the test away from entries of installed programs.
  form.Config.APPFileName = UniqueName(L"App");
  form.Config.ShortcutFolderName = L"Audio";
  form.Config.ShortcutFolderNameUp = UniqueName(L"Vendor");
  form.Config.AppShortcutName = L"NVQ Audio";
  const std::wstring appPath = step.Install() + form.Config.APPFileName + L".exe";
  const std::wstring runKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  // With ShortcutFolderNameUp set, the shortcut goes one level deeper:
  // <Programs>\<Vendor>\Audio\NVQ Audio.lnk. Removing the vendor folder at the end therefore takes
  // the inner folder and the shortcut with it.
  const std::wstring vendorFolder = CommonPrograms() + form.Config.ShortcutFolderNameUp;

  // No CreateInstallFolder before this call, unlike in the tests of the later steps: the main
  // application's step has to make the install folder itself.
  EXPECT_EQ(0u, step.Run(install::Install_APP));

  EXPECT_EQ(PayloadBytes(107, L"APP"), ReadText(appPath));
  EXPECT_EQ(std::optional<std::wstring>(L"\"" + appPath + L"\" -boot"),
            ReadString(runKey, form.Config.APPFileName, kSetupSoftwareView));
  EXPECT_TRUE(Exists(vendorFolder + L"\\Audio\\NVQ Audio.lnk"));
  EXPECT_EQ(Positions({70}), step.TakeProgress());

  // The checks above are EXPECTs, so this cleanup is reached even when one of them fails.
  install_test::RemoveTree(vendorFolder);
  RegKey run;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, runKey.c_str(), 0, KEY_SET_VALUE | kSetupSoftwareView,
                    run.Receive()) == ERROR_SUCCESS) {
    // Deletes the single value and not the key, because the Run key is Windows' own and holds the
    // entries of other programs.
    RegDeleteValueW(run.Get(), form.Config.APPFileName.c_str());
  }
}

// Lower-case hexadecimal, the high half of each byte first: 0x3F becomes "3f", and the 32 bytes of
// a SHA-256 digest become 64 characters, the form the integrity record is given in below. A digest
// that cannot be made fails the calling test.
std::string HexDigest(const void* bytes, size_t size) {
  static const char kHex[] = "0123456789abcdef";
  Sha256 sha;
  Sha256Digest digest{};
  EXPECT_TRUE(sha.Of(bytes, size, digest).Succeeded());
  std::string hex;
  for (unsigned char byte : digest) hex += {kHex[byte >> 4], kHex[byte & 15]};
  return hex;
}

// The temporary files of writes left in `folder`.
int TemporaryFiles(const std::wstring& folder) {
  WIN32_FIND_DATAW found{};
  FindHandle search(FindFirstFileW((folder + L"~setup-*.tmp").c_str(), &found));
  int count = 0;
  if (search) {
    // FindFirstFileW has already delivered the first match, so it is counted before the next one
    // is asked for: two files give two rounds. Without a match the handle is invalid and the count
    // stays 0.
    do ++count;
    while (FindNextFileW(search.Get(), &found));
  }
  return count;
}

TEST(PayloadTest, TheFileTakesItsNameOnlyWhenWhatItUnpackedToIsTheRecordedFile) {
  StepFixture step;
  // This program's own record passed the check before anything was shown.
  EXPECT_TRUE(step.State().Problems.empty());
  DWORD size = 0;
  // Gives the resource as stored, that is the cabinet, whereas PayloadBytes below gives the file
  // unpacked from it. The record holds a digest of each, so the test needs both.
  const void* cabinet = LoadPayloadResource(107, L"APP", &size);
  ASSERT_NE(cabinet, nullptr);
  const std::string file = PayloadBytes(107, L"APP");
  EXPECT_EQ(file, "main-application");
  const std::string stored = HexDigest(cabinet, size);
  const std::string unpacked = HexDigest(file.data(), file.size());
  step.CreateInstallFolder();
  const std::wstring path = step.Install() + L"NvqApp.exe";
  // Just the start of the expected trace line; the search below compares that many characters and
  // leaves the rest of the line open.
  const std::wstring failure =
      L"***** Write " + path + L" FAIL!: the payload APP 107 (the main application) is damaged";
  struct Case {
    const char* what;
    std::string fileDigest;    // recorded for the file
    std::string storedDigest;  // recorded for its cabinet
    DWORD result;
  };
  // The cabinet as recorded but not what it unpacks to (the check before the first page passes
  // it; it was changed since, or the build packed another file); then the record of both. The
  // write as recorded is MainApplicationGetsItsFolderRunEntryAndShortcut.
  EXPECT_NE(unpacked, stored);
  // A digest of 64 zeros stands for one that does not match. The first row spoils the file's
  // digest alone, so the cabinet passes its own check and the refusal has to come from what was
  // unpacked; the second row spoils both.
  for (const Case& row :
       {Case{"the file differs", std::string(64, '0'), stored, install::kPayloadDamaged},
        Case{"both differ", std::string(64, '0'), std::string(64, '0'),
             install::kPayloadDamaged}}) {
    SCOPED_TRACE(row.what);
    // Written anew in each round, so that the check after the run shows for each row by itself
    // that the older file was kept.
    WriteText(path, "an older application");
    // Replaces the record the fixture loaded. In a payload line the file's digest comes first and
    // the cabinet's second, followed by the name that the failure message shows in brackets.
    step.State().Integrity = install::ParseIntegrityRecord(
        "NVQ73xx integrity record 2\nseal not required\npayloads checked\npayload APP 107 " +
        row.fileDigest + " " + row.storedDigest + " the main application\n");
    TraceCapture trace;
    EXPECT_EQ(row.result, step.Run(install::Install_APP));
    EXPECT_EQ("an older application", ReadText(path));
    // The refused copy must not be left under its temporary name either, or the install folder
    // would keep a damaged file.
    EXPECT_EQ(0, TemporaryFiles(step.Install()));
    const std::vector<std::wstring> lines = trace.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::wstring& line) {
      return line.compare(0, failure.size(), failure) == 0;
    }));
  }
}

TEST(ApplicationsTest, PluginApplicationsNeedTheirSubfolderAndTheirPayload) {
  StepFixture step;
  install::InstallState& form = step.State();
  form.Config.PluginFolderName = L"Plugin";
  form.Config.EffectAPPFileName = L"Effect";
  form.Config.SoundEffectAPPFileName = L"Sound";
  step.CreateInstallFolder();
  // Plugin\Sound is made here but Plugin\Effect is not, so the first call can fail for want of its
  // folder, and the last call fails for its payload and not for its folder.
  MakeFolders(step.Install(), {L"Plugin", L"Plugin\\Sound"});

  // No Plugin\Effect\ from the plug-in folder copy.
  EXPECT_EQ(0x80000302u, step.Run(install::Install_EffectAPP));
  // 98 is reported by the successful run below and not by this failed one.
  EXPECT_TRUE(step.TakeProgress().empty());

  MakeFolders(step.Install(), {L"Plugin\\Effect"});
  EXPECT_EQ(0u, step.Run(install::Install_EffectAPP));
  EXPECT_EQ(PayloadBytes(111, L"APP"), ReadText(step.Install() + L"Plugin\\Effect\\Effect.exe"));
  EXPECT_EQ(Positions({98}), step.TakeProgress());

  // The sound-effect application is not among this program's payloads.
  EXPECT_EQ(0x80000301u, step.Run(install::Install_SoundEffectAPP));
  EXPECT_FALSE(Exists(step.Install() + L"Plugin\\Sound\\Sound.exe"));
}

// ---- STEP4 ----

TEST(UninstallerTest, WritesTheUninstallerAndItsEntryKeepingOtherValues) {
  StepFixture step;
  install::InstallState& form = step.State();
  const std::wstring key =
      L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + UniqueName(L"Entry");
  // Points the step at an entry with a name of its own, so that the test neither changes nor
  // deletes the uninstall entry of a real installation.
  form.UninstallInfo.KeyPath = key;
  form.Config.ShortcutFolderName = UniqueName(L"Audio");
  form.Config.UninstallShortcutName = L"Uninstall NVQ";
  const std::wstring uninstaller = form.UninstallInfo.UninstallerPath;
  ASSERT_EQ(step.Install() + L"NvqUninstall.exe", uninstaller);
  // WriteSoftwareString takes a path below SOFTWARE, so that prefix is cut off:
  // "SOFTWARE\Microsoft\..." becomes "Microsoft\...". The value is there before the step runs, to
  // show that the step adds its values to an existing key and does not replace the key.
  ASSERT_TRUE(
      WriteSoftwareString(key.substr(std::wstring(L"SOFTWARE\\").size()), L"Comments", L"kept")
          .Succeeded());

  // The install folder comes from the main application's step.
  EXPECT_EQ(0x80000402u, step.Run(install::Install_Uninstall));
  EXPECT_TRUE(step.TakeProgress().empty());

  step.CreateInstallFolder();
  EXPECT_EQ(0u, step.Run(install::Install_Uninstall));
  EXPECT_EQ(PayloadBytes(108, L"UNINSTALL"), ReadText(uninstaller));
  // A command line: quoted, since the path holds spaces.
  EXPECT_EQ(std::optional<std::wstring>(L"\"" + uninstaller + L"\""),
            ReadString(key, L"UninstallString", kSetupSoftwareView));
  // DisplayIcon is a plain path and stays unquoted, unlike the command line in UninstallString.
  EXPECT_EQ(std::optional<std::wstring>(uninstaller),
            ReadString(key, L"DisplayIcon", kSetupSoftwareView));
  EXPECT_EQ(std::optional<std::wstring>(L"NVQ Audio"),
            ReadString(key, L"DisplayName", kSetupSoftwareView));
  EXPECT_EQ(std::optional<std::wstring>(L"kept"), ReadString(key, L"Comments", kSetupSoftwareView));
  const std::wstring shortcutFolder = CommonPrograms() + form.Config.ShortcutFolderName;
  EXPECT_TRUE(Exists(shortcutFolder + L"\\Uninstall NVQ.lnk"));
  EXPECT_EQ(Positions({80}), step.TakeProgress());

  install_test::RemoveTree(shortcutFolder);
  DeleteKeyTree(key, kSetupSoftwareView);
}

// ---- STEP5, STEP6, STEP7 ----

TEST(DataFilesTest, InstallFilesAreCopiedWritableAndTheUpdatePackageIsTriedTwice) {
  StepFixture step;
  install::InstallState& form = step.State();
  form.Config.SkinFolderName = L"Skin";
  MakeFolders(step.Dist(), {L"Skin", L"Language", L"Language\\English"});
  WriteText(step.Dist() + L"Skin\\back.bmp", "picture");
  WriteText(step.Dist() + L"Language\\English\\Language.ini", "[Setup]\r\n");
  WriteText(step.Dist() + L"bee.wav", "new sound");
  const std::string config = ReadText(step.Dist() + L"AudioConfig.cfg");
  // Set on the source, since a plain file copy would carry the attribute over. The step has to
  // clear it on the copy, or the installed program could not save its configuration and a later
  // installation could not overwrite it.
  SetFileAttributesW((step.Dist() + L"AudioConfig.cfg").c_str(), FILE_ATTRIBUTE_READONLY);
  step.CreateInstallFolder();
  // An older file of the same name is already installed, so the check for "new sound" proves that
  // the step overwrites it.
  WriteText(step.Install() + L"bee.wav", "old sound");
  TraceCapture trace;

  EXPECT_EQ(0u, step.Run(install::Copy_InstallFiles));

  const std::wstring install = step.Install();
  EXPECT_EQ("picture", ReadText(install + L"Skin\\back.bmp"));
  EXPECT_EQ("[Setup]\r\n", ReadText(install + L"Language\\English\\Language.ini"));
  EXPECT_EQ(config, ReadText(install + L"AudioConfig.cfg"));
  EXPECT_FALSE(ReadOnly(install + L"AudioConfig.cfg"));
  EXPECT_TRUE(Exists(install + L"Setup.ico"));
  EXPECT_EQ("new sound", ReadText(install + L"bee.wav"));
  EXPECT_FALSE(Exists(install + L"DLLNQ_UsbAudio73xx_x32.dll"));  // none beside the setup
  EXPECT_EQ(Positions({90}), step.TakeProgress());
  // This program carries no update package: one retry, then the step goes on.
  size_t packageCalls = 0;
  // Counts the calls by the line the function traces on entry. Whole lines are compared, so other
  // lines that mention the package do not count.
  for (const std::wstring& line : trace.Lines()) {
    if (line == L"NVQAudioControlSetup:  ==> TMainForm::Copy_KB3033929\n") ++packageCalls;
  }
  EXPECT_EQ(2u, packageCalls);
  // Windows refuses to delete a read-only file, so the attribute is taken off again before the
  // fixture goes.
  SetFileAttributesW((step.Dist() + L"AudioConfig.cfg").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A manual that is missing is no failure: all three rows expect 0. What changes is the outcome. A
// folder holding nothing but a subfolder counts as no manual, so neither the folder nor the
// shortcut is made.
TEST(DataFilesTest, ManualOfTheChosenLanguageNeedsAFile) {
  struct Case {
    const char* name;
    bool folder;
    bool subfolder;
    bool file;
  };
  for (const Case& c :
       {Case{"no folder", false, false, false}, Case{"only a subfolder", true, true, false},
        Case{"a file", true, true, true}}) {
    SCOPED_TRACE(c.name);
    StepFixture step;
    install::InstallState& form = step.State();
    form.Config.ShortcutFolderName = UniqueName(L"Audio");
    form.Config.ShortcutFolderNameUp = UniqueName(L"Vendor");  // not applied to the manual
    form.Config.UserManualShortcutName = L"Manual";
    // Here the language comes from the configuration file in the profile folder, and it picks the
    // subfolder Manual\English. It must be written before the step runs.
    WriteText(form.ProfileFolder + L"AudioConfig.cfg", "[Language]\r\nDefaultLanguage=English\r\n");
    if (c.folder) MakeFolders(step.Dist(), {L"Manual", L"Manual\\English"});
    if (c.subfolder) MakeFolders(step.Dist(), {L"Manual\\English\\pictures"});
    if (c.file) WriteText(step.Dist() + L"Manual\\English\\guide.pdf", "manual");
    step.CreateInstallFolder();

    EXPECT_EQ(0u, step.Run(install::Copy_UserManual));

    const std::wstring shortcutFolder = CommonPrograms() + form.Config.ShortcutFolderName;
    EXPECT_EQ(c.file, Exists(step.Install() + L"Manual"));
    EXPECT_EQ(c.file, Exists(shortcutFolder + L"\\Manual.lnk"));
    EXPECT_FALSE(Exists(CommonPrograms() + form.Config.ShortcutFolderNameUp));
    if (c.file) {
      EXPECT_EQ("manual", ReadText(step.Install() + L"Manual\\English\\guide.pdf"));
      // The copy takes empty folders along: nothing was ever put into "pictures".
      EXPECT_TRUE(Exists(step.Install() + L"Manual\\English\\pictures"));
    }
    EXPECT_TRUE(step.TakeProgress().empty());
    install_test::RemoveTree(shortcutFolder);
  }
}

TEST(DataFilesTest, PluginFolderIsCopiedIntoItsNamesake) {
  StepFixture step;
  install::InstallState& form = step.State();
  form.Config.PluginFolderName = L"Plugin";
  MakeFolders(step.Dist(), {L"Plugin", L"Plugin\\Effect"});
  WriteText(step.Dist() + L"Plugin\\Effect\\effect.dat", "effect");
  WriteText(step.Dist() + L"Plugin\\readme.txt", "readme");
  SetFileAttributesW((step.Dist() + L"Plugin\\readme.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  step.CreateInstallFolder();

  EXPECT_EQ(0u, step.Run(install::Copy_Plugin));

  EXPECT_EQ("effect", ReadText(step.Install() + L"Plugin\\Effect\\effect.dat"));
  EXPECT_EQ("readme", ReadText(step.Install() + L"Plugin\\readme.txt"));
  EXPECT_FALSE(ReadOnly(step.Install() + L"Plugin\\readme.txt"));
  // The contents go into the folder of the same name; copying the folder into itself as a child
  // would give Plugin\Plugin.
  EXPECT_FALSE(Exists(step.Install() + L"Plugin\\Plugin"));
  EXPECT_EQ(Positions({95}), step.TakeProgress());
}

// Every file below <folder><relative> as a seal lists it (as setup-seal does).
void SealFiles(const std::wstring& folder, const std::wstring& relative,
               std::vector<install::SealedFile>& sealed) {
  WIN32_FIND_DATAW found{};
  FindHandle search(FindFirstFileW((folder + relative + L"*").c_str(), &found));
  if (!search) return;
  do {
    const std::wstring name = found.cFileName;
    // Going down into "." or ".." would list the same folders again without end.
    if (name == L"." || name == L"..") continue;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // `relative` keeps its closing backslash on the way down, so names can simply be appended:
      // "" becomes "Plugin\", then "Plugin\Effect\", and the entry reads
      // "Plugin\Effect\effect.dll".
      SealFiles(folder, relative + name + L"\\", sealed);
      continue;
    }
    const std::string text = ReadText(folder + relative + name);
    install::SealedFile file{relative + name, text.size(), {}};
    // A fatal ASSERT works just in functions that return void, hence the list filled through a
    // parameter. It leaves this call alone; the callers above it go on.
    ASSERT_TRUE(Sha256().Of(text.data(), text.size(), file.digest).Succeeded());
    sealed.push_back(file);
  } while (FindNextFileW(search.Get(), &found));
}

// A file swapped beside the setup after the check before the first page: each copying step reads
// it, finds it is not the sealed one and fails as a damaged distribution (the run's 1620 and its
// rollback) before the copy takes its name, naming the file. STEP6, whose other failures do
// not count, too.
TEST(DataFilesTest, AFileSwappedAfterTheSealCheckIsNotInstalled) {
  using Step = DWORD (*)(install::StepContext&);
  // One row for each way a file gets copied: a single file beside the setup, a whole tree, the
  // manual and the plug-in folder. All of them must check against the seal.
  const struct {
    const char* name;
    Step step;
    const wchar_t* swapped;  // below the distribution and the install folder
  } cases[] = {
      {"STEP5, a file beside the setup", install::Copy_InstallFiles, L"bee.wav"},
      {"STEP5, a tree", install::Copy_InstallFiles, L"Skin\\back.bmp"},
      {"STEP6", install::Copy_UserManual, L"Manual\\English\\guide.pdf"},
      {"STEP7", install::Copy_Plugin, L"Plugin\\Effect\\effect.dll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StepFixture step;
    install::InstallState& form = step.State();
    form.Config.SkinFolderName = L"Skin";
    form.Config.PluginFolderName = L"Plugin";
    form.Language = L"English";
    MakeFolders(step.Dist(),
                {L"Skin", L"Manual", L"Manual\\English", L"Plugin", L"Plugin\\Effect"});
    const std::vector<std::pair<std::wstring, std::string>> files = {
        {L"bee.wav", "sound"},
        {L"Skin\\back.bmp", "picture"},
        {L"Manual\\English\\guide.pdf", "manual"},
        {L"Plugin\\Effect\\effect.dll", "effect"},
    };
    for (const auto& [path, text] : files) WriteText(step.Dist() + path, text);
    std::vector<install::SealedFile> sealed;
    // The order matters: the seal is taken from the files as they are now, and the swap further
    // down comes after it. Sealing after the swap would record the swapped bytes, and the copy
    // would rightly accept them.
    SealFiles(step.Dist(), L"", sealed);
    form.Sealed = install::SealedContent(step.Dist(), sealed);
    step.CreateInstallFolder();
    WriteText(step.Dist() + c.swapped, "swapped");
    TraceCapture trace;

    // The steps return this one code instead of a code of their own, so that the run can tell a
    // damaged distribution from an ordinary failure.
    EXPECT_EQ(step.Run(c.step), install::kPayloadDamaged);

    EXPECT_FALSE(Exists(step.Install() + c.swapped));
    EXPECT_TRUE(trace.Contains(L"***** " + step.Dist() + c.swapped +
                               L": the file has changed since the distribution was sealed. Not "
                               L"installed. *****\n"));
    // No temporary copy is left anywhere in the install folder.
    WIN32_FIND_DATAW found{};
    // Searches each folder by itself, because FindFirstFileW does not look into subfolders. A
    // folder that was not created gives an invalid handle too, which is just as good here: it
    // holds no temporary file.
    for (const wchar_t* folder : {L"", L"Skin\\", L"Manual\\English\\", L"Plugin\\Effect\\"}) {
      FindHandle search(FindFirstFileW((step.Install() + folder + L"~setup-*").c_str(), &found));
      EXPECT_FALSE(search.Valid()) << found.cFileName;
    }
  }
}

// A copy whose paths name no folder copies nothing, and the recorder says so: the step fails
// instead of going on as if the files were there.
TEST(DataFilesTest, ATreeCopyThatCannotRunIsAFailure) {
  const MachineFacts facts{};
  const install::SealedContent unsealed;
  install::Recorder recorder(facts, unsealed);
  ScratchFolder scratch(L"no backslash");
  // Each call has one path without a backslash, first the source and then the destination, while
  // the other path is a real folder. So either one alone is enough to make the copy fail.
  EXPECT_NE(recorder.CopyTree(L"Skin", scratch.Path()), 0);
  EXPECT_NE(recorder.CopyTree(scratch.Path(), L"Program Files"), 0);
}

TEST(DataFilesTest, FirstFileNameSkipsFoldersAndDotNames) {
  StepFixture step;
  const std::wstring folder = step.Scratch() + L"listing\\";
  CreateDirectoryW(folder.c_str(), nullptr);
  // A marker value: the check further down finds it unchanged, so a failed search must leave the
  // caller's string alone.
  std::wstring name = L"unchanged";
  EXPECT_FALSE(install::FindFirstFileName(folder, name));
  EXPECT_FALSE(install::FindFirstFileName(step.Scratch() + L"absent\\", name));
  MakeFolders(folder, {L"sub"});
  // A name that begins with a dot does not count as a file, so the folder is still taken as having
  // none. In STEP6 that would mean no manual.
  WriteText(folder + L".hidden", "");
  EXPECT_FALSE(install::FindFirstFileName(folder, name));
  EXPECT_EQ(L"unchanged", name);

  WriteText(folder + L"guide.pdf", "");
  EXPECT_TRUE(install::FindFirstFileName(folder, name));
  EXPECT_EQ(L"guide.pdf", name);
}

// ---- STEP10 ----

// The update is for Windows itself: Windows' own bitness decides, not the setup's. A 32-bit setup
// under WOW64 on 64-bit Windows for ARM gets no x64 update.
TEST(WindowsUpdateTest, OnlySixtyFourBitWindows7WithAServicePackGetsTheUpdate) {
  struct Case {
    int is64BitWindows;
    int isWow64;
    int family;
    int servicePack;
    const wchar_t* line;  // the reason traced, or none
    bool applies;
  };
  // Family 4 is Windows 7 here, as the traced reasons show. The third row has neither Windows 7
  // nor a service pack but expects just the first of the two reasons, so the checks run in the
  // order bitness, version, service pack and stop at the first that fails.
  const Case cases[] = {
      {0, 0, 4, 1, L"##### The OS is 32-Bit #####\n", false},
      {0, 1, 4, 1, L"##### The OS is 32-Bit #####\n", false},
      {1, 1, 6, 0, L"##### The OS is not Win7 #####\n", false},
      {1, 1, 4, 0, L"##### The OS is Win7, but not install the service pack! #####\n", false},
      {1, 1, 4, 1, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line == nullptr ? std::string("applies")
                                   : std::string(c.line, c.line + wcslen(c.line)));
    MachineFacts machine;
    machine.Is64BitWindows = c.is64BitWindows;
    machine.IsWow64 = c.isWow64;
    machine.WindowsFamily = c.family;
    machine.ServicePackMajor = c.servicePack;
    TraceCapture trace;
    EXPECT_EQ(c.applies, install::WindowsUpdateApplies(machine));
    if (c.line != nullptr) {
      // Compares the complete list, so a second reason or any further trace line fails the check
      // as well.
      EXPECT_EQ(std::vector<std::wstring>({c.line}), trace.Lines());
    } else {
      EXPECT_TRUE(trace.Lines().empty());
    }
  }
}

// STEP10 goes by the plan's answer and asks no machine fact of its own.
TEST(WindowsUpdateTest, TheStepAsksForTheUpdateOnlyWhereThePlanSaysItApplies) {
  StepFixture step;
  // Facts that would let the update through, were they asked.
  step.State().Machine.Is64BitWindows = 1;
  step.State().Machine.IsWow64 = 1;
  step.State().Machine.WindowsFamily = 4;
  step.State().Machine.ServicePackMajor = 1;
  const wchar_t* missing = L"***** Service pack KDB3033929 not EXIST! *****\n";
  for (const bool applies : {false, true}) {
    SCOPED_TRACE(applies ? "applies" : "does not apply");
    // Set by hand in both rounds while the machine facts stay the same, so a difference in the
    // result can come from this answer alone.
    step.State().WindowsUpdateApplies = applies;
    TraceCapture trace;
    // Where it applies the install manager finds no package file to start.
    EXPECT_EQ(applies ? 0x80000501u : 0u, step.Run(install::Install_KB3033929));
    EXPECT_TRUE(trace.Contains(L"NVQAudioControlSetup:  ==> TMainForm::Install_KB3033929\n"));
    EXPECT_EQ(applies, trace.Contains(missing));
  }
  // This program carries no package, so the copy fails with its own code when it is called
  // directly. Within STEP5 the same failure is retried once and then passed over.
  EXPECT_EQ(0x10000701u, step.Run(install::Copy_KB3033929));
}

// ---- the plan ----

std::vector<std::wstring> PlannedNames(const std::vector<install::PlannedStep>& plan) {
  std::vector<std::wstring> names;
  for (const install::PlannedStep& planned : plan) names.push_back(planned.step->name);
  return names;
}

// The plug-in option carries STEP7, STEP8 and STEP8.1 together, and the update option carries
// STEP10. The other steps are in each plan, and the order of the steps stays the same.
TEST(PlanTest, TheOptionsChooseTheSteps) {
  using Names = std::vector<std::wstring>;
  const struct {
    int plugin;
    int windowsUpdate;
    Names steps;
  } cases[] = {
      {1,
       1,
       {L"STEP1", L"STEP2", L"STEP3", L"STEP4", L"STEP5", L"STEP6", L"STEP7", L"STEP8", L"STEP8.1",
        L"STEP9", L"STEP10"}},
      {0, 1, {L"STEP1", L"STEP2", L"STEP3", L"STEP4", L"STEP5", L"STEP6", L"STEP9", L"STEP10"}},
      {1,
       0,
       {L"STEP1", L"STEP2", L"STEP3", L"STEP4", L"STEP5", L"STEP6", L"STEP7", L"STEP8", L"STEP8.1",
        L"STEP9"}},
  };
  StepFixture step;
  // The fixture's configuration names no plug-in folder; the update's option is on by default.
  EXPECT_EQ(cases[1].steps, PlannedNames(step.State().Plan));
  for (const auto& c : cases) {
    step.State().Options.PluginEnabled = c.plugin;
    step.State().Options.InstallWindowsKB = c.windowsUpdate;
    EXPECT_EQ(c.steps, PlannedNames(install::PlanSteps(step.State())));
  }
}

TEST(PlanTest, EachLineSaysWhatTheStepWillWrite) {
  StepFixture step;
  install::InstallState& state = step.State();
  state.Options.PluginEnabled = 1;
  state.Config.PluginFolderName = L"Plugin";
  state.Config.EffectAPPFileName = L"Effect";
  state.Language = L"English";
  state.WindowsUpdateApplies = false;
  // The plan is stored in the state and has to be made again after the options change; TracePlan
  // would otherwise describe the plan the fixture began with.
  state.Plan = install::PlanSteps(state);
  TraceCapture trace;

  install::TracePlan(state);

  const std::vector<std::wstring> lines = trace.Lines();
  // One heading and one line for each planned step. An ASSERT, since lines[0] is read next.
  ASSERT_EQ(state.Plan.size() + 1, lines.size());
  EXPECT_EQ(0u, lines[0].find(L"##### Plan: installation of version " + state.SetupVersion +
                              L" (installed: none) into " + step.Install() +
                              L", language English #####"));
  const std::wstring system = state.Machine.SystemFolder;
  // STEP10 stays in the plan even where the update does not apply, and its line then says that it
  // writes nothing; the option decides whether the step is planned, the machine decides what it
  // does.
  const std::pair<std::wstring, std::wstring> expected[] = {
      {L"STEP1", L"the service key Tolvex, the x86 driver " + system + L"drivers\\Tolvex.sys"},
      {L"STEP3", step.Install() + L"NvqApp.exe, its Run entry, its Start-menu shortcut"},
      {L"STEP4", step.Install() + L"NvqUninstall.exe"},
      {L"STEP6", step.Install() + L"Manual\\English\\"},
      {L"STEP8", step.Install() + L"Plugin\\Effect\\Effect.exe"},
      {L"STEP10", L"nothing: the update is not for this Windows"},
  };
  for (const auto& [name, writes] : expected) {
    // The space after the name keeps STEP1 from matching the line of STEP10. What follows the
    // expected text on a line is left open.
    const std::wstring start = L"##### Plan: " + name + L" writes " + writes;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::wstring& line) {
      return line.compare(0, start.size(), start) == 0;
    })) << std::string(start.begin(), start.end());
  }
}

}  // namespace

// ---- the sequence ----

TEST(SequenceTest, AFailingStepEndsTheRunWithItsCodesAndOneMessage) {
  StepFixture step;  // no drivers folder below the system folder: STEP1 cannot write the driver
  step.State().Texts[static_cast<size_t>(TextKey::LabelWarning2)].text = L"Failed.";
  TraceCapture trace;

  const install::InstallResult result = step.Engine().Run();

  EXPECT_EQ(install::Outcome::Failed, result.outcome);
  // The step code says which step failed and is the one shown to the user; the detail code is what
  // the step itself returned, and goes to the trace.
  EXPECT_EQ(0x80000001u, result.stepCode);
  EXPECT_EQ(0x80000103u, result.detailCode);
  EXPECT_EQ(std::vector<std::wstring>({L"Failed.(Code = 0x80000001)"}), step.Report().messages);
  EXPECT_EQ(Positions({1, 10}), step.TakeProgress());
  // An ASSERT, because the next line reads the optional and must not do so when no end was
  // reported.
  ASSERT_TRUE(step.Report().ended.has_value());
  EXPECT_EQ(install::Outcome::Failed, step.Report().ended->outcome);
  // What was going to happen shows before what happened.
  const std::vector<std::wstring> lines = trace.Lines();
  // 23 is the length of "##### Plan: STEP1 write", so the comparison takes in the start of the
  // line alone.
  const auto planLine = std::find_if(lines.begin(), lines.end(), [](const std::wstring& line) {
    return line.compare(0, 23, L"##### Plan: STEP1 write") == 0;
  });
  // If no plan line was traced, planLine is the end of the list, which lies below no other
  // position, so the check fails in that case as well.
  EXPECT_LT(planLine, std::find(lines.begin(), lines.end(), L"===== Install STEP1 =====\n"));
  // The step's own code is traced once, by the sequence.
  size_t codeLines = 0;
  for (const std::wstring& line : trace.Lines()) {
    if (line.find(L"0x80000103") != std::wstring::npos) ++codeLines;
  }
  EXPECT_EQ(1u, codeLines);
  EXPECT_TRUE(trace.Contains(L"***** Install STEP1 FAIL!, 0x80000103 *****\n"));
  // This test does not use the fixture class that deletes the key, and the cancel test below
  // expects the key to be absent, so it is removed by hand.
  DeleteKeyTree(L"SYSTEM\\CurrentControlSet\\Services\\Tolvex", 0);
}

TEST(SequenceTest, ACancelBeforeTheFirstStepInstallsNothingAndSaysNothing) {
  StepFixture step;
  // Comes before Run, so the request has to be remembered by the engine and found when the
  // sequence starts.
  step.Engine().Cancel();
  TraceCapture trace;

  const install::InstallResult result = step.Engine().Run();

  EXPECT_EQ(install::Outcome::Cancelled, result.outcome);
  EXPECT_TRUE(step.Report().messages.empty());
  // Position 1 comes from the start of the sequence; the 10 of STEP1 is missing, which agrees with
  // the absent trace line and service key below.
  EXPECT_EQ(Positions({1}), step.TakeProgress());
  EXPECT_FALSE(trace.Contains(L"===== Install STEP1 =====\n"));
  EXPECT_FALSE(install_test::KeyExists(L"SYSTEM\\CurrentControlSet\\Services\\Tolvex", 0));
}
