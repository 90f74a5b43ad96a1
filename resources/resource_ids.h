// Ids and type names of the setup program's own resources. The resource script includes this
// file for the numbers; C++ code uses the constants below.
#ifndef SETUP_RESOURCES_RESOURCE_IDS_H
#define SETUP_RESOURCES_RESOURCE_IDS_H

#define SETUP_RES_ICON 1
#define SETUP_RES_INTEGRITY 1
#define SETUP_RES_DRIVER_X86 102
#define SETUP_RES_DRIVER_X64 103
#define SETUP_RES_SERVICE_X86 105
#define SETUP_RES_SERVICE_X64 106
#define SETUP_RES_APP 107
#define SETUP_RES_UNINSTALL 108
#define SETUP_RES_WINDOW_PATCH 110
#define SETUP_RES_EFFECT_APP 111
#define SETUP_RES_SOUND_EFFECT_APP 112

#ifndef RC_INVOKED

// The program's icon (the shell shows the lowest icon id).
constexpr unsigned short kSetupIconId = SETUP_RES_ICON;

// What the build recorded of the setup's integrity: the SHA-256 of each payload, and whether the
// distribution must be sealed (install/distribution/integrity.h).
constexpr unsigned short kIntegrityResourceId = SETUP_RES_INTEGRITY;
constexpr wchar_t kIntegrityResourceType[] = L"INTEGRITY";

// Payload resources: ids.
constexpr unsigned short kDriverX86ResourceId = SETUP_RES_DRIVER_X86;
constexpr unsigned short kDriverX64ResourceId = SETUP_RES_DRIVER_X64;
constexpr unsigned short kServiceX86ResourceId = SETUP_RES_SERVICE_X86;
constexpr unsigned short kServiceX64ResourceId = SETUP_RES_SERVICE_X64;
constexpr unsigned short kAppResourceId = SETUP_RES_APP;
constexpr unsigned short kUninstallResourceId = SETUP_RES_UNINSTALL;
constexpr unsigned short kWindowPatchResourceId = SETUP_RES_WINDOW_PATCH;
constexpr unsigned short kEffectAppResourceId = SETUP_RES_EFFECT_APP;
constexpr unsigned short kSoundEffectAppResourceId = SETUP_RES_SOUND_EFFECT_APP;

// Payload resources: type names as the program asks for them. Windows compares resource type
// names without regard to case, so "Service" finds the type stored as SERVICE.
constexpr wchar_t kDriverResourceType[] = L"DRIVER";
constexpr wchar_t kServiceResourceType[] = L"Service";
constexpr wchar_t kAppResourceType[] = L"APP";
constexpr wchar_t kUninstallResourceType[] = L"UNINSTALL";
constexpr wchar_t kWindowPatchResourceType[] = L"WindowPatch";

#endif  // RC_INVOKED

#endif  // SETUP_RESOURCES_RESOURCE_IDS_H
