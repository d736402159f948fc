#pragma once

// The installer's own texts, exactly as its users know them.

#include <string_view>

namespace brimwick {

inline constexpr std::string_view kMissingFolderText = "System file lose!";
inline constexpr std::string_view kConfirmText = "Are you sure to continue?";
inline constexpr std::string_view kConfirmTitle = "Confirm";
inline constexpr std::string_view kRunErrorPrefix = "Run error: ";
inline constexpr std::string_view kBusyText = "In processing, please wait";

} // namespace brimwick
