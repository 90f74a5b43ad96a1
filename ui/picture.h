// Pictures from files, decoded by the Windows Imaging Component: BMP, PNG, JPEG, GIF, TIFF,
// ICO, whatever codecs the system has. The format follows the file's content.
#pragma once

#include <windows.h>

#include <string>

#include "ui/gdi_handles.h"

namespace ui {

struct Picture {
  BitmapHandle bitmap;  // 32 bits per pixel, top-down
  int width = 0;
  int height = 0;
};

// Decodes the first frame of the file. Transparent pixels are laid over `background`.
// False (traced) when the file is missing or cannot be decoded; `picture` is then unchanged.
bool LoadPicture(const std::wstring& path, COLORREF background, Picture& picture);

}  // namespace ui
