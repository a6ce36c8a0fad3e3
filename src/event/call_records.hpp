// What a hook's "before" call takes from the game for its "after" call, when the game's instructions
// between the two lose it (a method call removes its stack arguments, a drawing routine reuses its
// registers).
#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace Vornelt::Event {

/// One record per open call, innermost last: a call made from inside another one (a listener that
/// calls the game's hooked code again) gets its own record and leaves the outer one as it was. Fixed
/// storage: keeping a record allocates nothing.
template <typename Record, std::size_t capacity = 8>
class CallRecords {
public:
    /// Keeps what a "before" took. A call nested deeper than the capacity is counted, not kept.
    void push(const Record &record) noexcept {
        if(depth < capacity) {
            records[depth] = record;
        }
        ++depth;
    }

    /// What the "before" of the innermost open call took, and closes that call; nothing when no call
    /// is open (an "after" whose "before" never ran) or when it was nested too deep to be kept. An
    /// "after" thus never sees another call's record.
    std::optional<Record> pop() noexcept {
        if(depth == 0) {
            return std::nullopt;
        }
        --depth;
        if(depth >= capacity) {
            return std::nullopt;
        }
        return records[depth];
    }

private:
    std::array<Record, capacity> records{};
    std::size_t depth = 0;
};

} // namespace Vornelt::Event
