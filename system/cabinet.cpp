#include "system/cabinet.h"

#include <windows.h>
#include <fcntl.h>
#include <fdi.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/handles.h"
#include "base/unique_owner.h"
#include "system/safe_loading.h"

namespace {

// The cabinet in memory. FDI asks for it by name only (its open callback gets no context), so
// the name it is given is this object's address as decimal text.
struct Source {
  const unsigned char* bytes;
  size_t size;
  size_t at;
};

// The file FDI unpacks into: its pieces go to the caller's writer.
struct Sink {
  const ContentWriter* write;
  int files = 0;
  long expected = 0;  // the size the cabinet gives for its file
  size_t written = 0;
  bool stopped = false;
};

FNALLOC(Allocate) { return std::malloc(cb); }
FNFREE(Free) { std::free(pv); }

FNOPEN(OpenSource) {
  (void)oflag;
  (void)pmode;
  // Only the name UnpackCabinet gave: a cabinet that names a next cabinet is refused before
  // FDI opens it (fdintNEXT_CABINET).
  char* end = nullptr;
  const unsigned long long address = std::strtoull(pszFile, &end, 10);
  if (end == pszFile || *end != '\0' || address == 0) return -1;
  return static_cast<INT_PTR>(address);
}

FNREAD(ReadSource) {
  auto* source = reinterpret_cast<Source*>(hf);
  const size_t left = source->size - source->at;
  const size_t count = cb < left ? cb : left;
  std::memcpy(pv, source->bytes + source->at, count);
  source->at += count;
  return static_cast<UINT>(count);
}

FNSEEK(SeekSource) {
  auto* source = reinterpret_cast<Source*>(hf);
  long long to = dist;
  if (seektype == SEEK_CUR) to += static_cast<long long>(source->at);
  if (seektype == SEEK_END) to += static_cast<long long>(source->size);
  if (to < 0 || to > static_cast<long long>(source->size)) return -1;
  source->at = static_cast<size_t>(to);
  return static_cast<long>(to);
}

FNWRITE(WriteSink) {
  auto* sink = reinterpret_cast<Sink*>(hf);
  if (!(*sink->write)(pv, cb)) {
    sink->stopped = true;
    return static_cast<UINT>(-1);
  }
  sink->written += cb;
  return cb;
}

// Both "files" are this module's objects: nothing to let go.
FNCLOSE(CloseNothing) {
  (void)hf;
  return 0;
}

FNFDINOTIFY(Notify) {
  auto* sink = static_cast<Sink*>(pfdin->pv);
  switch (fdint) {
    case fdintCOPY_FILE:
      // One file per payload: a second one is not this build's cabinet.
      if (++sink->files > 1) return -1;
      sink->expected = pfdin->cb;
      return reinterpret_cast<INT_PTR>(sink);
    case fdintCLOSE_FILE_INFO: return TRUE;
    case fdintPARTIAL_FILE:
    case fdintNEXT_CABINET:
      // A file continued from or into another cabinet is not whole here.
      return -1;
    default: return 0;
  }
}

using CreateFunction = HFDI(DIAMONDAPI*)(PFNALLOC, PFNFREE, PFNOPEN, PFNREAD, PFNWRITE, PFNCLOSE,
                                         PFNSEEK, int, PERF);
using CopyFunction = BOOL(DIAMONDAPI*)(HFDI, char*, char*, int, PFNFDINOTIFY, PFNFDIDECRYPT, void*);
using DestroyFunction = BOOL(DIAMONDAPI*)(HFDI);

// A decoder context with the module's own function that lets it go.
struct Decoder {
  HFDI context;
  DestroyFunction destroy;
};
struct DecoderTraits {
  using Value = Decoder;
  static Value Empty() noexcept { return Decoder{nullptr, nullptr}; }
  static bool IsValid(const Value& value) noexcept { return value.context != nullptr; }
  static void Close(const Value& value) noexcept { value.destroy(value.context); }
};

}  // namespace

Unpacked UnpackCabinet(const void* bytes, size_t size, const ContentWriter& write) {
  const ModuleHandle cabinet = LoadSystemLibrary(L"cabinet.dll");
  const auto create = ModuleFunction<CreateFunction>(cabinet, "FDICreate");
  const auto copy = ModuleFunction<CopyFunction>(cabinet, "FDICopy");
  const auto destroy = ModuleFunction<DestroyFunction>(cabinet, "FDIDestroy");
  if (create == nullptr || copy == nullptr || destroy == nullptr) return Unpacked::kNoDecoder;

  ERF error{};
  const UniqueOwner<DecoderTraits> decoder(
      Decoder{create(Allocate, Free, OpenSource, ReadSource, WriteSink, CloseNothing, SeekSource,
                     cpuUNKNOWN, &error),
              destroy});
  if (!decoder) return Unpacked::kNoDecoder;

  Source source{static_cast<const unsigned char*>(bytes), size, 0};
  Sink sink{&write};
  std::string name = std::to_string(reinterpret_cast<uintptr_t>(&source));
  std::string folder;
  const BOOL copied =
      copy(decoder.Get().context, name.data(), folder.data(), 0, Notify, nullptr, &sink);
  if (sink.stopped) return Unpacked::kStopped;
  if (!copied || sink.files != 1 || sink.expected < 0 ||
      sink.written != static_cast<size_t>(sink.expected)) {
    return Unpacked::kDamaged;
  }
  return Unpacked::kDone;
}
