// Names the device service shares with the setup that installs it.
#pragma once

constexpr wchar_t kServiceName[] = L"Velmorix";
constexpr wchar_t kInstallArgument[] = L"/Service";

// The first of the control codes 128 to 255 that Windows leaves to a service: the setup sends it
// before it stops the service to replace its program.
constexpr unsigned long kPrepareForUpdateControl = 128;
