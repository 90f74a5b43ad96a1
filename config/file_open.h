// Opening a file named by a wide path for binary reading, the same way on every platform the
// configuration code is built for: _wfopen on Windows, the UTF-8 form of the path elsewhere.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// An empty owner when the file cannot be opened.
UniqueFile OpenFileForBinaryRead(const std::wstring& path);
