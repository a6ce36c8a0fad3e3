/*
 * Copies a resource embedded in a module into a vector that the caller owns. A resource that is
 * missing, empty or cannot be loaded gives nullopt.
 */
#include <vornelt/resources.hpp>

#include <cstring>
#include <new>

namespace Vornelt {

std::optional<std::vector<std::byte>> load_resource_data(HMODULE module, const wchar_t *id,
                                                         const wchar_t *type) noexcept {
    HRSRC resource = FindResourceW(module, id, type);
    if(resource == nullptr) {
        return std::nullopt;
    }
    const DWORD size = SizeofResource(module, resource);
    if(size == 0) {
        return std::nullopt;
    }
    HGLOBAL loaded = LoadResource(module, resource);
    const void *bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if(bytes == nullptr) {
        return std::nullopt;
    }
    // The function is noexcept, so an allocation failure that escaped would end the process.
    try {
        std::vector<std::byte> data(size);
        std::memcpy(data.data(), bytes, size);
        return data;
    }
    catch(const std::bad_alloc &) {
        return std::nullopt;
    }
}

} // namespace Vornelt
