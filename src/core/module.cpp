/*
 * Finds the loaded module that contains an address, and the framework's own by the address of one
 * of its functions.
 */
#include <vornelt/module.hpp>

namespace Vornelt {

HMODULE get_module_from_address(const void *address) noexcept {
    HMODULE module = nullptr;
    // The handle holds no reference of its own, so callers must not free it.
    constexpr DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if(!GetModuleHandleExA(flags, static_cast<LPCSTR>(address), &module)) {
        return nullptr;
    }
    return module;
}

HMODULE get_vornelt_module() noexcept {
    static const HMODULE module = get_module_from_address(reinterpret_cast<const void *>(&get_vornelt_module));
    return module;
}

} // namespace Vornelt
