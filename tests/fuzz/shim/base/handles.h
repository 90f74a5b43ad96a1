// Stands in for base/handles.h in the fuzz build: the readers name the run journal's writer,
// which holds a file handle, but never use it.
#pragma once

class FileHandle {
 public:
  bool Valid() const { return false; }
};
