// A secondary map file as the tag importing reads it: its header, its tag data checked as a whole by the
// validating walk, and then every tag (or some, asked for by path) imported into the virtual tag data,
// which rebases, resolves and copies the trees. The tag data lies in its own buffer and the game's tag data region is
// reserved with no access, so any read or write outside the buffer, or through an address the import did not move, is a
// finding. Before the import the generated walkers run over a copy of the checked tag data side by side with the walks
// that interpret the tag definitions (tests/support/tag_reference.hpp): they must visit the same members and leave the
// same bytes.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "features/tag_importing/map_cache.hpp"
#include "features/tag_importing/map_cache_log.hpp"
#include "fuzz_check.hpp"
#include "tag_reference.hpp"

namespace Vornelt::Features {

// What an import leaves out is not a finding.
void log_map_cache_warning(std::string_view) {}
void log_map_cache_debug(std::string_view) {}

} // namespace Vornelt::Features

namespace Vornelt::Memory {

// The tag array's room as the system gives it to the framework: no access past the pages committed, so
// that a read or write past the array's committed entries is a finding.
std::unique_ptr<ReservedPages> reserve_pages(std::size_t size) {
    class Pages final : public ReservedPages {
    public:
        Pages(std::byte *room, std::size_t size) : room_(room), size_(size) {}
        ~Pages() override { munmap(room_, size_); }
        std::byte *data() const noexcept override { return room_; }
        bool commit(std::size_t size) noexcept override {
            const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
            const std::size_t pages = (size + page - 1) / page * page;
            return size <= size_ && mprotect(room_, pages, PROT_READ | PROT_WRITE) == 0;
        }

    private:
        std::byte *room_;
        std::size_t size_;
    };
    void *room = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if(room == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return std::make_unique<Pages>(static_cast<std::byte *>(room), size);
}

} // namespace Vornelt::Memory

namespace {

using namespace Vornelt;
using Engine::ResourceHandle;
using Engine::Tag;

constexpr std::uint32_t game_tag_data_address = 0x40440000;

void reserve_game_tag_data() {
    static const bool reserved = [] {
        void *region = mmap(reinterpret_cast<void *>(game_tag_data_address), Engine::tag_data_region_size, PROT_NONE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
        return region == reinterpret_cast<void *>(game_tag_data_address);
    }();
    FUZZ_CHECK(reserved, "the game's tag data region can be reserved");
}

const std::string &map_file_path() {
    static const std::string path = "/dev/shm/vornelt-fuzz-map-cache-" + std::to_string(getpid()) + ".map";
    return path;
}

Features::VirtualTagData &virtual_tag_data() {
    static Features::VirtualTagData data(nullptr, 0);
    return data;
}

/// What a walk handed to its function, in order: file offsets, handles, or the pieces of a copy (the
/// offset of their source in the buffer and their size).
using Visits = std::vector<std::uint64_t>;

/// Runs both walks of a tag over the same buffer, one after the other from the same bytes: they must
/// hand over the same values and leave the same bytes. The buffer is left as both leave it.
template <typename Generated, typename Reference>
void agree(std::vector<std::byte> &buffer, Generated generated, Reference reference, const char *walk) {
    const std::vector<std::byte> before = buffer;
    const Visits generated_visits = generated();
    const std::vector<std::byte> after = buffer;
    buffer = before;
    const Visits reference_visits = reference();
    FUZZ_CHECK(generated_visits == reference_visits, "%s: the walks hand over %zu and %zu values", walk,
               generated_visits.size(), reference_visits.size());
    FUZZ_CHECK(buffer == after, "%s: the walks leave the same bytes", walk);
}

/// The generated walkers and the reference walks over a copy of the checked tag data, tag by tag as the
/// import walks them (rebase into the buffer with the file offsets moved, resolve, copy).
void compare_walkers(const Features::SecondaryMapCache &cache) {
    const VorneltTest::TagReference &definitions = VorneltTest::TagReference::definitions();
    std::vector<std::byte> buffer(cache.tag_data.get(), cache.tag_data.get() + cache.tag_data_size());
    for(const Tag &cached : cache.tags()) {
        const auto root = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(cached.data));
        const VorneltTest::ReferenceClass *walked = definitions.find_class(cached.primary_class);
        if(walked == nullptr || !walked->copy || root == 0 || root == 0xFFFFFFFF || cached.indexed != 0 ||
           !Features::SecondaryMapCache::tag_class_is_supported(cached.primary_class)) {
            continue; // a tree that the import does not walk
        }
        const auto tag_class = cached.primary_class;
        Tag entry = cached;
        entry.data = buffer.data() + (root - game_tag_data_address);
        std::byte *const data = entry.data;
        agree(
            buffer,
            [&] {
                Visits offsets;
                entry.rebase_data_offsets(buffer.data(),
                                          std::function<unsigned int(unsigned int)>([&](unsigned int offset) {
                                              offsets.push_back(offset);
                                              return offset + 0x1000;
                                          }));
                return offsets;
            },
            [&] {
                Visits offsets;
                VorneltTest::reference_rebase(definitions, tag_class, data, buffer.data(), [&](unsigned int offset) {
                    offsets.push_back(offset);
                    return offset + 0x1000;
                });
                return offsets;
            },
            "rebasing");
        agree(
            buffer,
            [&] {
                Visits handles;
                entry.resolve_dependencies([&](ResourceHandle handle) {
                    handles.push_back(handle.handle);
                    return ResourceHandle{handle.handle ^ 0x00010001};
                });
                return handles;
            },
            [&] {
                Visits handles;
                VorneltTest::reference_resolve(definitions, tag_class, data, [&](std::uint32_t handle) {
                    handles.push_back(handle);
                    return handle ^ 0x00010001;
                });
                return handles;
            },
            "resolution");
        // The copies are made in place (the function gives back each piece's own bytes), so that the
        // walks write the copies' addresses where they read them from.
        auto piece = [&](Visits &pieces, std::byte *source, unsigned int size) {
            const auto offset = static_cast<std::uint64_t>(source - buffer.data());
            FUZZ_CHECK(offset <= buffer.size() && size <= buffer.size() - offset,
                       "a piece of %u bytes at %llu lies in the tag data", size,
                       static_cast<unsigned long long>(offset));
            pieces.push_back(offset << 32 | size);
            return source;
        };
        agree(
            buffer,
            [&] {
                Visits pieces;
                entry.copy_data([&](std::byte *source, unsigned int size) { return piece(pieces, source, size); });
                return pieces;
            },
            [&] {
                Visits pieces;
                VorneltTest::reference_copy(definitions, tag_class, data, [&](std::byte *source, unsigned int size) {
                    return piece(pieces, source, size);
                });
                return pieces;
            },
            "copying");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    reserve_game_tag_data();
    {
        std::ofstream file(map_file_path(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    }
    std::optional<Features::SecondaryMapCache> cache;
    try {
        cache.emplace("fuzz", map_file_path());
    }
    catch(const std::runtime_error &) {
        return 0; // refused as a whole
    }
    FUZZ_CHECK(cache->tag_data_size() <= Engine::tag_data_region_size, "accepted tag data fits the region");

    compare_walkers(*cache);

    Features::VirtualTagData &virtual_data = virtual_tag_data();
    const Features::VirtualTagData::Mark mark = virtual_data.mark();
    // A file of an odd size asks for single tags by path instead: every other tag's, with its class or
    // with any class, and one that the map does not have.
    cache->import_all = size % 2 == 0;
    if(!cache->import_all) {
        for(std::uint32_t index = 0; index < cache->tag_count(); index += 2) {
            const Tag &entry = cache->tags()[index];
            if(const std::optional<std::string_view> path = cache->text_at(entry.path)) {
                cache->requested_tags.emplace_back(*path,
                                                   index % 4 == 0 ? entry.primary_class : Engine::TAG_CLASS_NONE);
            }
        }
        cache->requested_tags.emplace_back("no such tag", Engine::TAG_CLASS_NONE);
    }
    try {
        cache->load_tag_data(virtual_data, {0x100000, 0x200000, 0});
    }
    catch(const std::runtime_error &) {
        // a dependency that cannot be imported, or virtual tag data that is full
    }
    for(std::size_t index = mark.tag_count; index < virtual_data.tags.size(); index++) {
        const Tag &imported = virtual_data.tags[index];
        FUZZ_CHECK(imported.path == nullptr || virtual_data.holds(imported.path), "an imported path is a copy");
        const auto root = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(imported.data));
        // An indexed tag's data is an index into the game's resource files, no address.
        FUZZ_CHECK(root == 0 || root == 0xFFFFFFFF || imported.indexed != 0 || virtual_data.holds(imported.data) ||
                       cache->holds(imported.data),
                   "an imported tag's data lies in the virtual tag data or the cache");
    }
    virtual_data.roll_back(mark);
    return 0;
}
