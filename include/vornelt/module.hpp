#pragma once

#include <windows.h>

#include "api.hpp"

namespace Vornelt {

/// The module (the framework or a DLL plugin) whose image holds `address`; null when none does.
VORNELT_API HMODULE get_module_from_address(const void *address) noexcept;

/// The framework's own module.
VORNELT_API HMODULE get_vornelt_module() noexcept;

/// The module whose code includes this header and calls this function: compiled into every module that uses
/// it, so a DLL plugin gets its own handle and the framework its own. Null when the lookup fails.
inline HMODULE get_current_module() noexcept {
    return get_module_from_address(reinterpret_cast<const void *>(&get_current_module));
}

} // namespace Vornelt
