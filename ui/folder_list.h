// The folder tree as a directory list box shows it: the drive, each folder on the way down,
// the folder itself, then its direct sub-folders in ascending order of name without regard to
// case. Each entry is a full path: the drive as "C:\", every other entry without a trailing
// backslash, a sub-folder as the folder's path, a backslash and its name. Nothing is shown;
// it is a listing.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ui {

struct FolderList {
  std::vector<std::wstring> paths;
  size_t firstSubfolder = 0;  // index of the first sub-folder entry (= the number of the others)
};

// `folder` may be relative and may end in a backslash. A folder that cannot be listed (it does
// not exist, for instance) gives the entries down to it and no sub-folders (traced).
FolderList ListFolderTree(const std::wstring& folder);

}  // namespace ui
