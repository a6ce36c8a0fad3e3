// The resources embedded in a module: vornelt.dll carries its Lua modules this way ("LUA" 104 to 106).
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "api.hpp"

namespace Vornelt {

/// A copy of the bytes of the resource of `type` and `id` in `module`; an id is an integer resource name
/// (MAKEINTRESOURCEW). Empty when the module has no such resource, when it is empty or when it cannot be
/// loaded or copied. Never throws.
VORNELT_API std::optional<std::vector<std::byte>> load_resource_data(HMODULE module, const wchar_t *id,
                                                                     const wchar_t *type) noexcept;

} // namespace Vornelt
