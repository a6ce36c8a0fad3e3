// The game client's sounds: the next permutation of a sound played (its samples read from the map file
// the first time), what is played (recorded, since the stand-in makes no sound) and the master volume.
#include "sounds.hpp"

#include <cstring>
#include <deque>
#include <vector>

#include "../transcript.hpp"
#include "maps.hpp"
#include "records.hpp"
#include "tags.hpp"

#ifdef STANDIN_CLIENT

extern "C" {
extern std::uint8_t game_sound_globals[0xB80]; // the master volume at 0xB78
// The game's sound playing (client_code.S): the sound tag, a 12-byte record and five more words.
void game_play_sound(std::uint32_t sound, const std::uint8_t *record, std::uint32_t word_3, std::uint32_t word_4,
                     std::uint32_t word_5, std::uint32_t word_6, std::uint32_t word_7);
}

namespace Standin {

namespace {

// A sound ("snd!"): its pitch ranges at 0x98 (72 bytes each), each with its permutations at 0x3C (124
// bytes each). A permutation: the address of its loaded samples at 0x30, its samples in the map file at
// 0x40 (size, external flag, file offset).
constexpr std::uint32_t sound_class = tag_class("snd!");
constexpr std::size_t sound_size = 164;
constexpr std::size_t sound_pitch_ranges = 0x98;
constexpr std::size_t pitch_range_size = 72;
constexpr std::size_t pitch_range_permutations = 0x3C;
constexpr std::size_t permutation_size = 124;
constexpr std::size_t permutation_samples_address = 0x30;
constexpr std::size_t permutation_samples_size = 0x40;
constexpr std::size_t permutation_samples_file_offset = 0x48;
constexpr std::size_t master_volume = 0xB78;

std::deque<std::vector<std::uint8_t>> loaded_samples;

/// Reads a permutation's samples from the map file when they are not in memory yet.
void load_samples(std::uint8_t *permutation) {
    if(get<std::uint32_t>(permutation, permutation_samples_address) != 0) {
        return;
    }
    const std::uint32_t size = get<std::uint32_t>(permutation, permutation_samples_size);
    const std::uint32_t file_offset = get<std::uint32_t>(permutation, permutation_samples_file_offset);
    if(game_out_of_memory()) {
        transcript_line("sound samples: no memory for their buffer");
        if(!game_read_loaded_map(nullptr, file_offset, size)) {
            transcript_line("sound samples not read from the map");
        }
        return;
    }
    std::vector<std::uint8_t> samples(size);
    if(size == 0 || !game_read_loaded_map(samples.data(), file_offset, size)) {
        transcript_line("sound samples not read from the map");
        return;
    }
    const std::uint8_t *address = loaded_samples.emplace_back(std::move(samples)).data();
    std::memcpy(permutation + permutation_samples_address, &address, sizeof(address));
}

} // namespace

void game_release_sound_samples() {
    loaded_samples.clear();
}

void game_play_sound(std::uint32_t sound) {
    // A sound of its own at full gain: kind 0, then 1.0 twice.
    std::uint8_t record[12] = {};
    put(record, 4, 1.0F);
    put(record, 8, 1.0F);
    ::game_play_sound(sound, record, 0xFFFFFFFF, 0, 0, 0, 0);
}

void game_set_master_volume(std::uint8_t volume) {
    game_sound_globals[master_volume] = volume;
}

} // namespace Standin

// Called from the game's sound code (client_code.S).
extern "C" {

/// The permutation of a sound that plays next: the first of its first pitch range, after the samples
/// of all its permutations were read. Null for a tag that is no sound with permutations.
std::uint8_t *standin_sound_next_permutation(std::uint32_t sound) noexcept {
    using namespace Standin;
    try {
        const std::uint8_t *root = game_tag_data(sound, sound_class, sound_size);
        if(root == nullptr) {
            transcript_printf("sound not played: 0x%08X is no sound", sound);
            return nullptr;
        }
        std::uint8_t *first = nullptr;
        const GameTagBlock ranges = game_tag_block(root, sound_pitch_ranges, pitch_range_size);
        for(std::uint32_t range = 0; range < ranges.count; range++) {
            const GameTagBlock permutations =
                game_tag_block(ranges.element(range, pitch_range_size), pitch_range_permutations, permutation_size);
            for(std::uint32_t index = 0; index < permutations.count; index++) {
                std::uint8_t *permutation = permutations.element(index, permutation_size);
                load_samples(permutation);
                first = first != nullptr ? first : permutation;
            }
        }
        return first;
    }
    catch(...) {
        return nullptr;
    }
}

/// A permutation of a sound queued for playing, with the game's 12-byte record.
void standin_sound_play(std::uint32_t sound, const std::uint8_t *permutation, const std::uint8_t *record) noexcept {
    using namespace Standin;
    std::uint16_t kind;
    float first, second;
    std::memcpy(&kind, record, sizeof(kind));
    std::memcpy(&first, record + 4, sizeof(first));
    std::memcpy(&second, record + 8, sizeof(second));
    transcript_printf("sound played: %s, permutation at 0x%08X, record %u %.2f %.2f", game_tag_path(sound),
                      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(permutation)), kind, first, second);
}

} // extern "C"

#else // the dedicated server plays no sound

namespace Standin {

void game_release_sound_samples() {}

void game_play_sound(std::uint32_t) {
    transcript_line("sound: the dedicated server plays no sound");
}

void game_set_master_volume(std::uint8_t) {}

} // namespace Standin

#endif
