// What a dispatch of an event type looks at before it walks any listener: how many of the type's
// listeners it may call, at each priority and in all. An event for which nothing would be called costs
// the function that raises it one load, and a priority without listeners to call costs a dispatch no walk.
//
// Most listeners are always called. The framework's own listeners that carry an event on to listeners
// elsewhere (the Lua dispatchers) are waiting listeners: each keeps its place among the event's
// listeners for as long as it is registered, but a dispatch calls it only while something waits for what
// it carries, which the waiting count of its type and priority says.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

#include <vornelt/event/event.hpp>

namespace Vornelt::Event {

/// How many wait for what the waiting listeners of one event type at one priority carry; 0 at load.
/// Changed by whoever the listeners carry the event to, on any thread and at any time, also during a
/// dispatch of the type, whose walk reads it when it reaches the priority and each waiting listener.
class WaitingCount {
public:
    constexpr explicit WaitingCount(std::atomic<std::uint32_t> &callable) noexcept : callable_(callable) {}
    WaitingCount(const WaitingCount &) = delete;
    WaitingCount &operator=(const WaitingCount &) = delete;

    void add() noexcept {
        count_.fetch_add(1, std::memory_order_relaxed);
        callable_.fetch_add(1, std::memory_order_relaxed);
    }

    void take_away() noexcept {
        count_.fetch_sub(1, std::memory_order_relaxed);
        callable_.fetch_sub(1, std::memory_order_relaxed);
    }

    std::uint32_t value() const noexcept { return count_.load(std::memory_order_relaxed); }

    /// The count itself, which each waiting listener of the type and priority reads.
    const std::atomic<std::uint32_t> &count() const noexcept { return count_; }

private:
    std::atomic<std::uint32_t> count_{0};
    /// The type's count of what a dispatch may call, which this count is part of.
    std::atomic<std::uint32_t> &callable_;
};

/// The counts of one event type.
struct ListenerCounts {
    /// What a dispatch may call: the listeners that are always called, at every priority (a removed one
    /// that a walk has yet to destroy included), and the waiting counts of every priority. While it is 0,
    /// a dispatch has nothing to do.
    std::atomic<std::uint32_t> callable{0};
    /// For each priority, the listeners that are always called; changed only where listeners of the type
    /// are added and removed.
    std::array<std::uint32_t, 4> always_called{};
    /// For each priority, what waits for its waiting listeners.
    std::array<WaitingCount, 4> waiting;

    constexpr ListenerCounts() noexcept
        : waiting{WaitingCount(callable), WaitingCount(callable), WaitingCount(callable), WaitingCount(callable)} {}
};

/// The counts of event type T, kept by its listener registry (defined there, for every type).
template <typename T>
struct ListenerCountsOf {
    static ListenerCounts counts;
};

/// Whether a dispatch of T would call no listener now: then the event need not be raised at all.
template <typename T>
bool nothing_to_call() noexcept {
    return ListenerCountsOf<T>::counts.callable.load(std::memory_order_relaxed) == 0;
}

/// The waiting count of T at `priority` (one of the four).
template <typename T>
WaitingCount &waiting_count(EventPriority priority) noexcept {
    return ListenerCountsOf<T>::counts.waiting[static_cast<std::size_t>(priority)];
}

/// Appends a waiting listener of T at `priority` (one of the four), owned by the framework, exactly as
/// `add_listener` appends a listener (the next handle, the end of its priority's listeners); returns its
/// handle.
template <typename T>
std::uint32_t add_waiting_listener(std::function<void(T &)> function, EventPriority priority);

} // namespace Vornelt::Event
