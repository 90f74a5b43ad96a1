// Folder paths, single files and folder trees on the local file system.
#pragma once

#include <windows.h>

#include <string>

// The path as the wide file functions need it: paths that reach the classic length limit
// (about 248 characters for folders, 260 for files) are made absolute and given the
// extended-length prefix "\\?\" ("\\?\UNC\" for a share); shorter ones come back unchanged.
std::wstring ExtendedLengthPath(const std::wstring& path);

// Creates every folder named by the text up to each backslash; a last name without a following
// backslash is not created. Results are ignored (existing folders and the drive root cost
// nothing).
void CreateDirectoryPath(const std::wstring& path);

// CopyFileW with overwriting allowed; its result.
BOOL CopyFileOverwrite(const std::wstring& source, const std::wstring& destination);

// Copies the tree of `source` into `destination`, or into a subfolder of `destination` named
// like the source when the last names of the two paths differ. Copies and created folders get
// normal attributes. 1 when the copy ran, 0 when a path holds no usable backslash.
int CopyDirectory(const std::wstring& source, const std::wstring& destination);
