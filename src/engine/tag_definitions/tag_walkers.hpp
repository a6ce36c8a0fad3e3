// The three walkers of a tag's data tree: rebasing, dependency resolution and deep copy. The tag's
// primary class selects its root structure and the walk, which is straight code generated for that
// class from the tag definitions; a class a walker does not handle is left alone by it.
//
// Each walk visits the members that hold an address or a tag handle in rising offset order, depth
// first: a block's elements one after the other, each completely, before the next member. A block
// whose count is 0 is skipped whole, and so is one whose elements address is 0 whatever its count.
// The walkers keep no state and may be called again from their own callbacks. The trees are trusted:
// range checks against a buffer belong to whoever read the tree from a file.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include <vornelt/engine/types.hpp>

namespace Vornelt::Engine {

/// Moves every address in the tree at `data` by `new_base` - 0x40440000 (32-bit wrap-around), where
/// `new_base` is where the tag data that the addresses belong to now begins. A `remap` that holds a
/// function is asked for the new file offset of each data blob that is not external (1) and has a
/// non-zero file offset, before its pointer moves. Addresses of 0 stay 0.
void rebase_tag_data_offsets(TagClassInt primary_class, std::byte *data, std::byte *new_base,
                             std::optional<std::function<unsigned int(unsigned int)>> remap);

/// Replaces each tag handle of the tree at `data` that is not none (those of the dependencies and the
/// few handles outside dependencies) by what `resolve` returns for it, once per handle in walk order.
void resolve_tag_dependencies(TagClassInt primary_class, std::byte *data,
                              std::function<ResourceHandle(ResourceHandle)> resolve);

/// Copies the tree at `data`: `copy` is called with each piece's address and size (the root, each
/// non-empty block's element array, each data blob in memory) and returns where it put a copy of those
/// bytes; the walk goes on through the copy, whose addresses it points at the copied pieces (paths are
/// not copied). Returns the copied root, or null for a class without a deep copy (and then never calls
/// `copy`).
std::byte *copy_tag_data(TagClassInt primary_class, std::byte *data,
                         std::function<std::byte *(std::byte *, unsigned int)> copy);

} // namespace Vornelt::Engine
