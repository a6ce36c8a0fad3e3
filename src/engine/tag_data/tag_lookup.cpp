// The lookup of a tag by path and class, through the game's own lookup; everything else of the tag array
// is read in tag.cpp, without the game's code.
#include <vornelt/engine/tag.hpp>

#include "engine/tag_data/tag_lookup.hpp"

namespace Vornelt::Engine {

Tag *get_tag(std::string path, std::uint32_t tag_class) noexcept {
    return get_tag(ResourceHandle{get_tag_handle(path.c_str(), tag_class)});
}

} // namespace Vornelt::Engine
