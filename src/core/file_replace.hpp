// Writing a file so that a failure never leaves it half written.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace Vornelt {

/// Writes `contents` into a temporary file beside `target`, then puts it in place of `target` in one step.
/// Returns false on any failure; `target` is then as it was and the temporary file is gone.
bool replace_file_contents(const std::filesystem::path &target, std::string_view contents) noexcept;

/// Renames the file at `path` to the first free name of "<path><suffix>", "<path><suffix>.2", ... (never
/// replacing a file). Returns the new path; empty when the file could not be moved.
std::optional<std::filesystem::path> move_file_aside(const std::filesystem::path &path,
                                                     const std::wstring &suffix) noexcept;

} // namespace Vornelt
