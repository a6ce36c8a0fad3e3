// Folder names made from names that plugins choose for themselves.
#pragma once

#include <string>
#include <string_view>

namespace Vornelt::Plugins {

/// `name` as one plain folder name, in UTF-8: unchanged when it is one already. Otherwise every character
/// that a folder name cannot hold (a path separator, ':', one of <>"|?*, a control character) and every
/// trailing dot or blank (so "." and ".." too) becomes '_', and a reserved device name (CON, PRN, AUX,
/// NUL, COM1 to COM9, LPT1 to LPT9, also with an extension) gets a '_' in front. Empty for an empty name.
std::string plain_folder_name(std::string_view name);

} // namespace Vornelt::Plugins
