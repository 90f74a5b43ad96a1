// Paths as the file functions need them, and whether something is at one. Reading only: what
// writes files is system/files.h.
#pragma once

#include <string>
#include <vector>

// The path as the wide file functions need it: paths that reach the classic length limit
// (about 248 characters for folders, 260 for files) are made absolute and given the
// extended-length prefix "\\?\" ("\\?\UNC\" for a share); shorter ones come back unchanged.
std::wstring ExtendedLengthPath(const std::wstring& path);

// A shell folder (CSIDL_...) with its trailing backslash; empty when Windows cannot tell.
std::wstring ShellFolderPath(int csidl);

// Whether two paths (or names) are the same as the file system and the registry compare them:
// without regard to case, independent of the locale.
bool SamePath(const std::wstring& a, const std::wstring& b);
// Whether `path` begins with `prefix`, compared as SamePath compares.
bool PathStartsWith(const std::wstring& path, const std::wstring& prefix);

// Whether a file or folder exists at `path` (any length).
bool PathExists(const std::wstring& path);

// The names of the sub-folders of `folder` (ending in a backslash), in ascending order without
// regard to case, as a folder list shows them; empty when it cannot be listed.
std::vector<std::wstring> SubfolderNames(const std::wstring& folder);

// Where a full path meets a symbolic link, a junction or a mount point (anything with the
// reparse-point attribute), asked of each of its names in turn without following any: kThrough
// when one of its folders is one, so that the path names something elsewhere, and also when the
// whole path, opened without following a link at its end, resolves to another path (a link no
// attribute shows); kIsLink when only the last name is one; kNone otherwise, also when nothing is
// there. Under Wine a Linux symbolic link to a folder has the attribute too; one to a file has
// none, and deleting it deletes the file it points at: it is found by where it resolves.
enum class PathLinks { kNone, kIsLink, kThrough };
PathLinks FindLinks(const std::wstring& path);

// Whether a recorded path may be removed: none of its folders is a link (the last name may be
// one; the link itself is then what goes). `redirectionOff`: a path of view 64 asked by a
// 32-bit process on 64-bit Windows, which must see System32 as written. The uninstaller and
// the recovery of a cut-off run both ask this of every path before they remove anything.
bool PassesNoLink(const std::wstring& path, bool redirectionOff);
