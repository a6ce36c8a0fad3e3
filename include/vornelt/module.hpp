#pragma once

#include <windows.h>

#include "api.hpp"

namespace Vornelt {

/// The module (the framework or a DLL plugin) whose image holds `address`; null when none does.
VORNELT_API HMODULE get_module_from_address(const void *address) noexcept;

/// The framework's own module.
VORNELT_API HMODULE get_vornelt_module() noexcept;

/// The module that holds the calling code. Defined here, so that each module that includes this
/// header compiles its own copy and finds itself by that copy's address. Each call adds a reference
/// to the module; null when the lookup fails.
inline HMODULE get_current_module() noexcept {
    HMODULE module = nullptr;
    if(!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&get_current_module),
                           &module)) {
        return nullptr;
    }
    return module;
}

} // namespace Vornelt
