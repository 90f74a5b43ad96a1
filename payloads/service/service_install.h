// The installation run of the device service: registers this program as the service.
#pragma once

#include <string>

// Results of the installation run; they are also the process's exit code.
enum class InstallResult : int {
  kInstalled = 0,
  kNoServiceManager = 1,
  kCreateFailed = 2,
  kUpdateFailed = 3,
  kNoModulePath = 4,
};

// Registers `programPath` as the own-process, automatically started service, or points an
// already registered service at it.
InstallResult InstallService(const std::wstring& programPath, const std::wstring& logPath);
