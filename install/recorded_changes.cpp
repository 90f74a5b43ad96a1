// The engine's changes to files and folders, each recorded in the run's transaction before it
// is made, so that a failed or cancelled run can undo it.
#include <windows.h>

#include <string>

#include "base/trace.h"
#include "install/engine.h"
#include "install/payload.h"
#include "system/files.h"
#include "system/install_mgr.h"

namespace install {

namespace {

DWORD NotKeptAside(const std::wstring& path, DWORD code) {
  Trace(L"***** %ls cannot be kept for a rollback; not written *****\n", path.c_str());
  return code;
}

}  // namespace

DWORD InstallEngine::WritePayloadFile(WORD id, const wchar_t* typeName, const std::wstring& path,
                                      const PayloadCodes& codes, bool native) {
  if (!transaction_.BeforeFileWrite(path, native)) return NotKeptAside(path, codes.notWritten);
  return WritePayload(id, typeName, path, codes);
}

void InstallEngine::MakeFolders(const std::wstring& path) {
  transaction_.BeforeFolders(path, false);
  CreateDirectoryPath(path);
}

void InstallEngine::MakeShortcut(bool placed, const ShortcutPlace& place,
                                 const std::wstring& targetPath) {
  if (!placed) return;
  for (const std::wstring& folder : place.folders) transaction_.BeforeFolders(folder + L"\\", false);
  // A link that cannot be kept aside is not replaced: shortcuts are a convenience.
  if (!transaction_.BeforeFileWrite(place.linkPath, false)) return;
  CreateShortcut(place, targetPath);
}

bool InstallEngine::CopyDataFile(const std::wstring& source, const std::wstring& destination) {
  if (!transaction_.BeforeFileWrite(destination, false)) return false;
  const bool copied = CopyFileOverwrite(source, destination) != FALSE;
  // Copies clear read-only and similar attributes, so a read-only source (a distribution on a
  // CD, for instance) is installed writable.
  SetFileAttributesW(ExtendedLengthPath(destination).c_str(), FILE_ATTRIBUTE_NORMAL);
  return copied;
}

}  // namespace install
