#include "engine/tag_data/tag_data_spaces.hpp"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <utility>

namespace Vornelt::Engine {

namespace {

/// The registered blocks and their views. The spaces that readers get share it whole (their list of
/// views points into it), so a block lives at least as long as any spaces that name it.
struct Registration {
    std::vector<ImportedTagDataBlock> blocks;
    std::vector<TagDataView> views;
};

struct Registry {
    std::mutex mutex;
    /// Whether any block is registered: a reader of the loaded map's own tag data needs no lock.
    std::atomic<bool> any_block = false;
    /// Replaced whole, never changed, so that a reader's spaces stay as they were; guarded by `mutex`.
    std::shared_ptr<const Registration> registration;
    /// The registered tag array (its owner keeps it alive until it withdraws it); guarded by `mutex`.
    const Tag *tag_array = nullptr;
    std::uint32_t tag_count = 0;
};

/// Never freed: the importing state, which withdraws its blocks when it ends, may end after any static.
Registry &registry() {
    static auto *registry = new Registry;
    return *registry;
}

/// The registration of `blocks`, or none for an empty list and when no memory is left for it (then
/// imported tags read as missing, which is safe).
std::shared_ptr<const Registration> registration_of(std::vector<ImportedTagDataBlock> blocks) noexcept {
    if(blocks.empty()) {
        return nullptr;
    }
    try {
        auto registration = std::make_shared<Registration>();
        registration->views.reserve(blocks.size());
        for(const ImportedTagDataBlock &block : blocks) {
            registration->views.push_back(TagDataView::in_memory(block.block.get(), block.size));
        }
        registration->blocks = std::move(blocks);
        return registration;
    }
    catch(const std::bad_alloc &) {
        return nullptr;
    }
}

/// Puts `registration` in place of the one before, which is let go of after the lock: the last owner of
/// a block frees it there, and nothing is freed while readers wait for the lock.
void replace_registration(Registry &registry, std::shared_ptr<const Registration> registration) noexcept {
    std::lock_guard lock(registry.mutex);
    registry.registration.swap(registration);
    registry.any_block = registry.registration != nullptr;
}

std::atomic<TagDataSizeSource> tag_data_size_source = nullptr;

std::atomic<std::uint32_t> generation = 0;

} // namespace

TagDataSpaces TagDataSpaces::with(const std::vector<TagDataView> &more) const {
    // The new list keeps the old one (and whatever that keeps alive) for as long as it lives.
    struct Extended {
        std::shared_ptr<const std::vector<TagDataView>> kept;
        std::vector<TagDataView> views;
    };
    auto extended = std::make_shared<Extended>();
    extended->kept = more_;
    if(more_) {
        extended->views = *more_;
    }
    extended->views.insert(extended->views.end(), more.begin(), more.end());
    const std::vector<TagDataView> *views = &extended->views;
    return TagDataSpaces(first_, std::shared_ptr<const std::vector<TagDataView>>(std::move(extended), views));
}

std::uint32_t tag_data_generation() noexcept {
    return generation.load(std::memory_order_relaxed);
}

void begin_tag_data_generation() noexcept {
    generation.fetch_add(1, std::memory_order_relaxed);
}

void set_loaded_tag_data_size_source(TagDataSizeSource source) noexcept {
    tag_data_size_source = source;
}

TagDataView loaded_map_tag_data() noexcept {
    const TagDataView region = tag_data_region();
    const TagDataSizeSource source = tag_data_size_source;
    if(source == nullptr) {
        return region;
    }
    return TagDataView(region.data(), region.address(), std::min(source(), region.size()));
}

TagDataSpaces loaded_tag_data() noexcept {
    const TagDataView own = loaded_map_tag_data();
    Registry &imported = registry();
    std::lock_guard lock(imported.mutex);
    if(!imported.registration) {
        return TagDataSpaces(own);
    }
    // The list of views, sharing the ownership of the whole registration.
    return TagDataSpaces(
        own, std::shared_ptr<const std::vector<TagDataView>>(imported.registration, &imported.registration->views));
}

bool in_loaded_tag_data(std::uint64_t address, std::uint64_t size) noexcept {
    if(loaded_map_tag_data().contains(address, size)) {
        return true;
    }
    return registry().any_block && loaded_tag_data().contains(address, size);
}

void register_imported_tag_data(std::vector<ImportedTagDataBlock> blocks) noexcept {
    replace_registration(registry(), registration_of(std::move(blocks)));
}

void withdraw_imported_tag_data(const std::byte *block) noexcept {
    const auto begins_at_block = [block](const ImportedTagDataBlock &registered) {
        return registered.block.get() == block;
    };
    Registry &imported = registry();
    // Worked out under the lock, so that no registration made meanwhile is lost; let go of after it.
    std::shared_ptr<const Registration> before;
    {
        std::lock_guard lock(imported.mutex);
        const Registration *current = imported.registration.get();
        if(current == nullptr || std::none_of(current->blocks.begin(), current->blocks.end(), begins_at_block)) {
            return;
        }
        std::vector<ImportedTagDataBlock> rest;
        try {
            std::remove_copy_if(current->blocks.begin(), current->blocks.end(), std::back_inserter(rest),
                                begins_at_block);
        }
        catch(const std::bad_alloc &) {
            rest.clear(); // the block must go in any case, and the others with it
        }
        before = std::exchange(imported.registration, registration_of(std::move(rest)));
        imported.any_block = imported.registration != nullptr;
    }
}

bool in_imported_tag_array(std::uint64_t address, std::uint64_t size) noexcept {
    Registry &imported = registry();
    std::lock_guard lock(imported.mutex);
    const auto first = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(imported.tag_array));
    const std::uint64_t bytes = std::uint64_t{imported.tag_count} * sizeof(Tag);
    return imported.tag_array != nullptr && address >= first && address - first <= bytes &&
           size <= bytes - (address - first);
}

void register_imported_tag_array(const Tag *tags, std::uint32_t count) noexcept {
    Registry &imported = registry();
    std::lock_guard lock(imported.mutex);
    imported.tag_array = tags;
    imported.tag_count = tags != nullptr ? count : 0;
}

void withdraw_imported_tag_array(const Tag *tags) noexcept {
    Registry &imported = registry();
    std::lock_guard lock(imported.mutex);
    if(tags != nullptr && imported.tag_array == tags) {
        imported.tag_array = nullptr;
        imported.tag_count = 0;
    }
}

} // namespace Vornelt::Engine
