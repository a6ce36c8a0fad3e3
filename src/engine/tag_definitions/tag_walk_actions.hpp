// What each tag walker does at a member: the generated walks (tag_walks.cpp in the build tree) call
// these actions member by member, in rising offsets, depth first. A block action hands back the
// elements to walk: none when the block's count is 0, and none when its elements address is 0 whatever
// its count (a tree that no valid map holds; its elements are skipped). The trees are trusted
// otherwise: range checks against a buffer belong to whoever read the tree from a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "engine/tag_definitions/tag_member_types.hpp"

namespace Vornelt::Engine::TagDefinitions {

template <typename T>
std::span<T> elements_of(const TagReflexive<T> &block) {
    if(block.count == 0 || block.elements == nullptr) {
        return {};
    }
    return {block.elements, block.count};
}

struct Rebase {
    std::uint32_t difference;
    const std::optional<std::function<unsigned int(unsigned int)>> &remap;

    template <typename T>
    T *moved(T *address) const {
        return reinterpret_cast<T *>(reinterpret_cast<std::uintptr_t>(address) + difference);
    }
    void dependency(TagDependency &dependency) const {
        if(dependency.path != nullptr) {
            dependency.path = moved(dependency.path);
        }
    }
    void data(TagDataOffset &data) const {
        if(data.external != 1 && data.file_offset != 0 && remap.has_value()) {
            data.file_offset = (*remap)(data.file_offset);
        }
        if(data.pointer != nullptr) {
            data.pointer = moved(data.pointer);
        }
    }
    template <typename T>
    std::span<T> block(TagReflexive<T> &block) const {
        if(block.count != 0 && block.elements != nullptr) {
            block.elements = moved(block.elements);
        }
        return elements_of(block);
    }
};

struct Resolve {
    const std::function<ResourceHandle(ResourceHandle)> &resolve;

    void handle(ResourceHandle &handle) const {
        if(!handle.is_none()) {
            handle = resolve(handle);
        }
    }
    void dependency(TagDependency &dependency) const { handle(dependency.tag_handle); }
    template <typename T>
    std::span<T> block(TagReflexive<T> &block) const {
        return elements_of(block);
    }
};

struct Copy {
    const std::function<std::byte *(std::byte *, unsigned int)> &copy;

    std::byte *root(std::byte *data, unsigned int size) const { return copy(data, size); }
    void data(TagDataOffset &data) const {
        if(data.pointer != nullptr) {
            data.pointer = copy(static_cast<std::byte *>(data.pointer), data.size);
        }
    }
    template <typename T>
    std::span<T> block(TagReflexive<T> &block) const {
        if(block.count != 0 && block.elements != nullptr) {
            const auto bytes = block.count * static_cast<unsigned int>(sizeof(T));
            block.elements = reinterpret_cast<T *>(copy(reinterpret_cast<std::byte *>(block.elements), bytes));
        }
        return elements_of(block);
    }
};

// The generated walks, one case per class; a class the walker does not handle is left alone.
void rebase_class_tree(TagClassInt primary_class, std::byte *data, const Rebase &action);
void resolve_class_tree(TagClassInt primary_class, std::byte *data, const Resolve &action);
std::byte *copy_class_tree(TagClassInt primary_class, std::byte *data, const Copy &action);

} // namespace Vornelt::Engine::TagDefinitions
