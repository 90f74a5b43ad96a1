// Helpers shared by the payload tests: resource bytes, files and folders of a test.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/scratch_files.h"

// A Linux path of the build as the Wine prefix sees it, through its drive Z:.
std::wstring BuildPathInWine(const char* linuxPath);

std::vector<char> ReadWholeFile(const std::wstring& path);
std::string ReadTextFile(const std::wstring& path);

// The bytes of a resource of this test program; empty when it is missing.
std::vector<char> OwnResource(const wchar_t* type, unsigned short id);

// The file a payload resource of this test program (a cabinet, as the build packs it) unpacks
// to, through the system's cabinet.dll; empty when it is missing or does not unpack.
std::vector<char> OwnPayload(const wchar_t* type, unsigned short id);

// Writes the file a payload resource of this test program unpacks to to `path`; false when it is
// missing, does not unpack or is not written.
bool WriteOwnResource(const wchar_t* type, unsigned short id, const std::wstring& path);

using test_files::ScratchFolder;

// Runs `commandLine`, waits for the process to end; its exit code, or -1 when it could not be
// started or did not end.
long RunAndWait(const std::wstring& commandLine);
