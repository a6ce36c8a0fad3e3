#pragma once

#include <windows.h>

#include "api.hpp"

namespace Vornelt {

/// The module (the framework or a DLL plugin) whose image holds `address`; null when none does.
VORNELT_API HMODULE get_module_from_address(const void *address) noexcept;

/// The framework's own module.
VORNELT_API HMODULE get_vornelt_module() noexcept;

} // namespace Vornelt
