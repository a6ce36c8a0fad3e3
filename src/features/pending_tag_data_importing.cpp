// Tag data importing is not part of this build of the framework yet: every request fails as a request
// for a map that cannot be imported from does.
#include <vornelt/features/tag_data_importing.hpp>
#include <vornelt/logger.hpp>

namespace Vornelt::Features {

void import_tag_from_map(const std::string &map_name, const std::string &tag_path, Engine::TagClassInt) noexcept {
    try {
        logger.error.logger_stream_print_formatted("Failed to import tag {} from map {}: {}", tag_path, map_name,
                                                   "tag data importing is not available");
    }
    catch(...) {
    }
}

} // namespace Vornelt::Features
