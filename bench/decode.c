/* Decode time of the payload formats the setup could carry, under Wine: a cabinet (MSZIP or
 * stored) unpacked through the system's cabinet.dll (FDI, memory callbacks, as the setup's
 * writer does), and a raw zlib stream inflated by a static zlib. Each file is decoded <rounds>
 * times; prints "DECODE <format> <file> <bytes out> <best ms>".
 *
 *   decode.exe <rounds> cab|zlib <file>...
 *
 * Built by bench/formats.sh: x86_64-w64-mingw32-gcc -O2 decode.c -lz */
#include <windows.h>
#include <fcntl.h>
#include <fdi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

typedef struct {
  const unsigned char* bytes;
  long size, at;
  int output;
  size_t written;
} Stream;

static Stream* source_stream; /* this program is single-threaded */

static FNALLOC(mem_alloc) { return malloc(cb); }
static FNFREE(mem_free) { free(pv); }
static FNOPEN(mem_open) {
  (void)pszFile;
  (void)oflag;
  (void)pmode;
  return (INT_PTR)source_stream;
}
static FNREAD(mem_read) {
  Stream* s = (Stream*)hf;
  long left = s->size - s->at;
  UINT n = cb < (UINT)left ? cb : (UINT)left;
  memcpy(pv, s->bytes + s->at, n);
  s->at += n;
  return n;
}
static FNWRITE(mem_write) {
  ((Stream*)hf)->written += cb;
  (void)pv;
  return cb;
}
static FNCLOSE(mem_close) {
  (void)hf;
  return 0;
}
static FNSEEK(mem_seek) {
  Stream* s = (Stream*)hf;
  s->at = seektype == SEEK_SET ? dist : seektype == SEEK_CUR ? s->at + dist : s->size + dist;
  return s->at;
}
static Stream output_stream;
static FNFDINOTIFY(notify) {
  if (fdint == fdintCOPY_FILE) return (INT_PTR)&output_stream;
  if (fdint == fdintCLOSE_FILE_INFO) return TRUE;
  return 0;
}

typedef HFDI(DIAMONDAPI* Create)(PFNALLOC, PFNFREE, PFNOPEN, PFNREAD, PFNWRITE, PFNCLOSE, PFNSEEK,
                                 int, PERF);
typedef BOOL(DIAMONDAPI* Copy)(HFDI, char*, char*, int, PFNFDINOTIFY, PFNFDIDECRYPT, void*);
typedef BOOL(DIAMONDAPI* Destroy)(HFDI);

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) return 2;
  int rounds = _wtoi(argv[1]);
  int cab = wcscmp(argv[2], L"cab") == 0;
  HMODULE cabinet = LoadLibraryExW(L"cabinet.dll", NULL, LOAD_LIBRARY_SEARCH_SYSTEM32);
  Create create = (Create)(void (*)(void))GetProcAddress(cabinet, "FDICreate");
  Copy copy = (Copy)(void (*)(void))GetProcAddress(cabinet, "FDICopy");
  Destroy destroy = (Destroy)(void (*)(void))GetProcAddress(cabinet, "FDIDestroy");
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  for (int i = 3; i < argc; ++i) {
    FILE* f = _wfopen(argv[i], L"rb");
    if (!f) return 1;
    fseek(f, 0, SEEK_END);
    long size = ftell(f);
    fseek(f, 0, SEEK_SET);
    unsigned char* bytes = malloc(size);
    if (fread(bytes, 1, size, f) != (size_t)size) return 1;
    fclose(f);
    double best = 1e9;
    size_t out = 0;
    unsigned char* buffer = malloc(64 << 20);
    for (int r = 0; r < rounds; ++r) {
      LARGE_INTEGER t0, t1;
      QueryPerformanceCounter(&t0);
      if (cab) {
        Stream in = {bytes, size, 0, 0, 0};
        source_stream = &in;
        memset(&output_stream, 0, sizeof output_stream);
        ERF erf;
        HFDI fdi = create(mem_alloc, mem_free, mem_open, mem_read, mem_write, mem_close, mem_seek,
                          cpuUNKNOWN, &erf);
        char name[] = "payload.cab", path[] = "";
        if (!fdi || !copy(fdi, name, path, 0, notify, NULL, NULL)) return 3;
        destroy(fdi);
        out = output_stream.written;
      } else {
        uLongf length = 64 << 20;
        if (uncompress(buffer, &length, bytes, size) != Z_OK) return 4;
        out = length;
      }
      QueryPerformanceCounter(&t1);
      double ms = (double)(t1.QuadPart - t0.QuadPart) * 1000.0 / frequency.QuadPart;
      if (ms < best) best = ms;
    }
    printf("DECODE %ls %ls %zu %.3f\n", argv[2], argv[i], out, best);
    free(buffer);
    free(bytes);
  }
  return 0;
}
