#pragma once

// The driver kit as it is delivered beside the installer: one folder per
// Windows generation and bitness, the component registered with the Windows
// registration tool, and the kit's own setup program for the uninstall.

#include <array>
#include <string_view>

namespace brimwick {

// In the order in which they are checked.
inline constexpr std::array<std::string_view, 4> kDriverFolderNames = {"NT5", "NT6", "NT5x64",
                                                                       "NT6x64"};

inline constexpr std::string_view kOpenVerb = "open";
inline constexpr std::string_view kRegistrationTool = "regsvr32.exe";
inline constexpr std::string_view kSetupProgram = "vsbsetup.exe";
// Register silently (/s), then call the component's install entry point (/i).
inline constexpr std::string_view kInstallParameters = "vsport.dll /s /i";
inline constexpr std::string_view kUnregisterParameters = "vsport.dll /u /s";
inline constexpr std::string_view kSetupUninstallParameters = "/u";
// The setup program starts this long after the registration tool, whether or
// not that has finished.
inline constexpr unsigned kUninstallPauseMilliseconds = 30;

// The kit folder for a choice: "NT5" for Windows 2000/XP/2003, "NT6" for
// the later generation, each with "x64" appended for 64-bit systems.
std::string_view driverFolderName(bool xp, bool x64);

} // namespace brimwick
