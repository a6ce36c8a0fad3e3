// The event core: priority-ordered dispatch, listeners added and removed during a walk, their
// destruction, nested dispatch, the listeners of a module, cancellation, const listeners, handles and the
// text forms.
//
// The listener lists are static, one per type, and shared by every test of this process: each test
// takes away what it added (see Listeners), and the few tests that need a list nobody else touched
// name the type they keep for themselves.
#include <vornelt/events.hpp>

#include "event/listener_counts.hpp"
#include "event/module_listeners.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace Vornelt::Event;
using Calls = std::vector<std::string>;

// Most argument-taking events are built here with empty arguments. The choice of constructor is
// made at compile time: a type that can be built from the time alone takes the first branch, and
// the others get value-initialised arguments through the empty braces.
template <typename T>
T make_event(EventTime time = EVENT_TIME_BEFORE) {
    // This has to be a compile-time branch: for a type without a constructor from the time alone,
    // the first return would not compile, and the discarded branch of a template is not
    // instantiated.
    if constexpr(std::is_constructible_v<T, EventTime>) {
        return T(time);
    }
    else {
        return T(time, {});
    }
}

/// Named listeners of T that record their calls. Each holds a token, so that the test sees when the
/// list has unlinked and destroyed it. At the end every one is removed and unlinked again.
template <typename T>
class Listeners {
public:
    using Body = std::function<void(T &)>;

    // Declaring the deleted copy constructor suppresses the implicit default one, so it is asked
    // for here. Copying is forbidden because the registered closures hold the address of this
    // object, and a second owner would remove the same handles again.
    Listeners() = default;
    Listeners(const Listeners &) = delete;
    Listeners &operator=(const Listeners &) = delete;
    // The handles go first and the dispatch comes after. Test bodies capture locals that are often
    // declared after this object and so are already destroyed here; a listener still registered
    // during the closing dispatch would touch them. Names the test removed earlier are still in
    // the map, which is harmless because removing a handle twice changes nothing.
    ~Listeners() {
        for(const auto &[name, handle] : handles) {
            EventHandler<T>::remove_listener(handle);
        }
        dispatch();
    }

    // With no body the listener only records its name. Names must differ within one object: a
    // repeated name overwrites the stored handle, and the destructor could then no longer remove
    // the first listener. The lambda binds the priority, so that track needs to know nothing about
    // which registration function is used.
    std::uint32_t add(const std::string &name, EventPriority priority, Body body = {}) {
        return track<T>(name, std::move(body), [priority](std::function<void(T &)> function) {
            return EventHandler<T>::add_listener(std::move(function), priority);
        });
    }

    // Instantiating track with a const event type makes the closure accept a const reference, as
    // the const registration needs. The name goes into the same maps as those of add, so remove,
    // linked and the recorded order treat both kinds alike.
    std::uint32_t add_const(const std::string &name, EventPriority priority, std::function<void(const T &)> body = {}) {
        return track<const T>(name, std::move(body), [priority](std::function<void(const T &)> function) {
            return EventHandler<T>::add_listener_const(std::move(function), priority);
        });
    }

    // The entry stays in the map after removal, so a test may remove the same name again and the
    // same old handle is passed on. An unknown name throws std::out_of_range from at, which
    // exposes a misspelt name.
    void remove(const std::string &name) { EventHandler<T>::remove_listener(handles.at(name)); }

    /// Whether the list still holds the listener.
    bool linked(const std::string &name) const { return !tokens.at(name).expired(); }

    /// One dispatch of a fresh event; the names of the listeners it called, in order.
    Calls dispatch(EventTime time = EVENT_TIME_BEFORE) {
        T event = make_event<T>(time);
        return dispatch(event);
    }

    // The record is cleared on entry and returned as a copy. A listener that raises the event
    // again must therefore call the EventHandler directly: going through this method would wipe
    // what the outer walk has recorded. If a listener throws, the partial record stays until the
    // next dispatch clears it.
    Calls dispatch(T &event) {
        calls.clear();
        EventHandler<T>::dispatch(event);
        return calls;
    }

    // The latest handle given to each name. Entries are kept after removal, so they tell what was
    // registered and not what is still linked.
    std::map<std::string, std::uint32_t> handles;

private:
    // Shared by both kinds of registration. The closure keeps a strong reference to the token
    // while the map keeps a weak one; once this function returns, the closure is the only owner,
    // so the weak pointer expires exactly when the list destroys the listener's function.
    template <typename Event, typename Register>
    std::uint32_t track(const std::string &name, std::function<void(Event &)> body, Register register_listener) {
        auto token = std::make_shared<int>();
        tokens[name] = token;
        const auto handle = register_listener([this, name, token, body](Event &event) {
            // The name is recorded before the body runs, so a call shows up even when its body
            // throws or removes the listener.
            calls.push_back(name);
            if(body) {
                body(event);
            }
        });
        handles[name] = handle;
        return handle;
    }

    Calls calls;
    // Weak on purpose: a strong pointer here would keep every token alive and linked would answer
    // true forever.
    std::map<std::string, std::weak_ptr<int>> tokens;
};

// ---------------------------------------------------------------------------------------------------
// Order

TEST(EventDispatch, CallsByPriorityThenInTheOrderOfAdding) {
    struct Added {
        std::string name;
        EventPriority priority;
        bool is_const;
    };
    // One row: the listeners in the order they are added, and the names in the order a dispatch
    // must call them.
    struct Case {
        const char *what;
        std::vector<Added> added;
        Calls expected;
    };
    // The rows separate the two sorting rules. In the row with all four priorities, "high" and
    // "above" overtake what was added before them, while "default 1" and "default 2" keep their
    // order of adding although two others were added in between.
    const Case cases[] = {
        {"one priority",
         {{"a", EVENT_PRIORITY_DEFAULT, false},
          {"b", EVENT_PRIORITY_DEFAULT, false},
          {"c", EVENT_PRIORITY_DEFAULT, false}},
         {"a", "b", "c"}},
        {"highest added last runs first",
         {{"a", EVENT_PRIORITY_DEFAULT, false},
          {"b", EVENT_PRIORITY_DEFAULT, false},
          {"c", EVENT_PRIORITY_HIGHEST, false}},
         {"c", "a", "b"}},
        {"all four priorities",
         {{"low", EVENT_PRIORITY_LOWEST, false},
          {"default 1", EVENT_PRIORITY_DEFAULT, false},
          {"high", EVENT_PRIORITY_HIGHEST, false},
          {"above", EVENT_PRIORITY_ABOVE_DEFAULT, false},
          {"default 2", EVENT_PRIORITY_DEFAULT, false}},
         {"high", "above", "default 1", "default 2", "low"}},
        {"const and changeable listeners share one order",
         {{"const 1", EVENT_PRIORITY_DEFAULT, true},
          {"changeable", EVENT_PRIORITY_DEFAULT, false},
          {"const 2", EVENT_PRIORITY_DEFAULT, true},
          {"const high", EVENT_PRIORITY_HIGHEST, true}},
         {"const high", "const 1", "changeable", "const 2"}},
    };
    for(const auto &test : cases) {
        SCOPED_TRACE(test.what);
        // A new object for each case: its destructor empties the shared list before the next case
        // registers its own listeners.
        Listeners<TickEvent> listeners;
        for(const auto &added : test.added) {
            if(added.is_const) {
                listeners.add_const(added.name, added.priority);
            }
            else {
                listeners.add(added.name, added.priority);
            }
        }
        EXPECT_EQ(listeners.dispatch(), test.expected);
        // The second walk uses the other event time, which shows that the time does not select or
        // reorder listeners and that the first walk left the list as it was.
        EXPECT_EQ(listeners.dispatch(EVENT_TIME_AFTER), test.expected) << "the same order every time";
    }
}

TEST(EventDispatch, ListenerAddedDuringTheDispatch) {
    // "adder" (default), the last of the list, adds "added" on its first call; "earlier" (default)
    // was added before it.
    struct Case {
        EventPriority added_priority;
        Calls first_dispatch;
        Calls second_dispatch;
    };
    // The walk goes from the highest priority to the lowest, and a new listener is appended to its
    // own priority. While "adder" runs at default, the two higher priorities are behind the walk,
    // so "added" waits for the next dispatch. At default it lands right behind "adder", and at
    // lowest it is still ahead, so both are reached in the same dispatch.
    const Case cases[] = {
        {EVENT_PRIORITY_HIGHEST, {"earlier", "adder"}, {"added", "earlier", "adder"}},
        {EVENT_PRIORITY_ABOVE_DEFAULT, {"earlier", "adder"}, {"added", "earlier", "adder"}},
        {EVENT_PRIORITY_DEFAULT, {"earlier", "adder", "added"}, {"earlier", "adder", "added"}},
        {EVENT_PRIORITY_LOWEST, {"earlier", "adder", "added"}, {"earlier", "adder", "added"}},
    };
    for(const auto &test : cases) {
        SCOPED_TRACE(event_priority_to_string(test.added_priority));
        Listeners<TickEvent> listeners;
        bool added = false;
        listeners.add("earlier", EVENT_PRIORITY_DEFAULT);
        listeners.add("adder", EVENT_PRIORITY_DEFAULT, [&](TickEvent &) {
            // Adds once only; otherwise the second dispatch would register another listener and
            // its expected calls would not hold.
            if(!added) {
                added = true;
                listeners.add("added", test.added_priority);
            }
        });
        EXPECT_EQ(listeners.dispatch(), test.first_dispatch);
        EXPECT_EQ(listeners.dispatch(), test.second_dispatch);
    }
}

// ---------------------------------------------------------------------------------------------------
// Removal

TEST(EventDispatch, RemovalDestroysAtOnceUnlessTheListenerRuns) {
    // a, b and c at default, d at lowest. `remover` removes `removed` while it runs (before the first
    // dispatch when empty); a removed listener is never called again, and it is destroyed at once unless it
    // is the one that runs: then it is destroyed when its call returns.
    struct Case {
        const char *what;
        std::string remover;
        std::string removed;
        Calls first_dispatch;
        Calls second_dispatch;
    };
    const Case cases[] = {
        {"removed before the dispatch", "", "b", {"a", "c", "d"}, {"a", "c", "d"}},
        {"a listener removes itself", "a", "a", {"a", "b", "c", "d"}, {"b", "c", "d"}},
        {"a later listener of the same priority", "a", "b", {"a", "c", "d"}, {"a", "c", "d"}},
        {"a listener of a lower priority", "a", "d", {"a", "b", "c"}, {"a", "b", "c"}},
        {"a listener already called", "c", "a", {"a", "b", "c", "d"}, {"b", "c", "d"}},
    };
    for(const auto &test : cases) {
        SCOPED_TRACE(test.what);
        Listeners<TickEvent> listeners;
        bool removed = false;
        // Optional, so that "not observed" differs from both answers: an empty optional equals
        // neither true nor false, and the expectations below also fail when the remover never ran.
        std::optional<bool> linked_after_removal;
        std::optional<bool> linked_after_the_call;
        // Makes the body of one listener. The name is captured by value because the parameter ends
        // with this call, while the state of the case is shared by reference among all four
        // listeners.
        const auto body = [&](const std::string &name) {
            return [&, name](TickEvent &) {
                // This check stands before the removal so that the remover's own call cannot fill
                // it. When "a" removes itself, its call leaves the value empty and the call of "b"
                // fills it, by which time "a" has returned. It needs a listener called after the
                // remover, which "d" provides even when "c" is the remover.
                if(removed && !linked_after_the_call) {
                    linked_after_the_call = listeners.linked(test.removed); // the next call after the remover's
                }
                if(name == test.remover && !removed) {
                    removed = true;
                    listeners.remove(test.removed);
                    linked_after_removal = listeners.linked(test.removed);
                }
            };
        };
        listeners.add("a", EVENT_PRIORITY_DEFAULT, body("a"));
        listeners.add("b", EVENT_PRIORITY_DEFAULT, body("b"));
        listeners.add("c", EVENT_PRIORITY_DEFAULT, body("c"));
        listeners.add("d", EVENT_PRIORITY_LOWEST, body("d"));
        if(test.remover.empty()) {
            removed = true;
            listeners.remove(test.removed);
            EXPECT_FALSE(listeners.linked(test.removed)) << "no dispatch runs: destroyed at once";
        }
        EXPECT_EQ(listeners.dispatch(), test.first_dispatch);
        if(!test.remover.empty()) {
            // When "a" removes "a", the listener is still linked right after the removal because
            // its function is executing. When "a" removes "b", the expected value is false, as
            // nothing stands on that node.
            EXPECT_EQ(linked_after_removal, test.removed == test.remover) << "only the running one waits";
            EXPECT_EQ(linked_after_the_call, false) << "and it is gone once its call has returned";
        }
        EXPECT_FALSE(listeners.linked(test.removed));
        EXPECT_EQ(listeners.dispatch(), test.second_dispatch);
    }
}

TEST(EventDispatch, WhatADestroyedListenersFunctionRemovesIsSafe) {
    // The closure of "doomed" holds an object whose destructor removes the listener after it ("next"), and
    // "doomed" again: destroying it must not leave the walk or the removal standing on a freed node.
    struct Case {
        const char *what;
        bool doomed_removes_itself; // else "remover", ahead of it, removes it
        Calls first_dispatch;
    };
    const Case cases[] = {
        {"removed by the listener ahead of it", false, {"remover", "last"}},
        {"removed by itself, destroyed by the walk", true, {"remover", "doomed", "last"}},
    };
    for(const auto &test : cases) {
        SCOPED_TRACE(test.what);
        Listeners<TickEvent> listeners;
        // Runs a chosen action when the last owner goes. Held by a listener's closure, it turns
        // the destruction of that listener into further removals, made from inside the list's own
        // clean-up.
        struct RemovesOnDestruction {
            std::function<void()> removal;
            ~RemovesOnDestruction() {
                // Calling an empty std::function throws, and an exception leaving a destructor
                // ends the program, so an unset action is passed over.
                if(removal) {
                    removal();
                }
            }
        };
        // Held through a shared pointer because std::function needs a copyable closure: copies
        // made on the way into the list share one object, and its destructor runs once, with the
        // last copy. It also lets the action be filled in after registration.
        auto removes = std::make_shared<RemovesOnDestruction>();
        bool done = false;
        listeners.add("remover", EVENT_PRIORITY_DEFAULT, [&](TickEvent &) {
            // Only one of the two listeners acts in a case, and only once. After that "remover" is
            // an ordinary listener, which is why the second dispatch still calls it.
            if(!test.doomed_removes_itself && !done) {
                done = true;
                listeners.remove("doomed");
            }
        });
        listeners.add("doomed", EVENT_PRIORITY_DEFAULT, [&, removes](TickEvent &) {
            if(test.doomed_removes_itself && !done) {
                done = true;
                listeners.remove("doomed");
            }
        });
        listeners.add("next", EVENT_PRIORITY_DEFAULT);
        listeners.add("last", EVENT_PRIORITY_DEFAULT);
        // The closure of "doomed" points to the same object, so setting the action here reaches
        // it. Removing "doomed" again from within its own destruction is the re-entrant step: its
        // handle is already being taken out at that moment.
        removes->removal = [&] {
            listeners.remove("next");
            listeners.remove("doomed");
        };
        // If the test kept its own reference, destroying the closure would not run the action and
        // "next" would still be called. In the first case "remover" destroys "doomed" at once,
        // which takes "next" along, and the walk goes on to "last". In the second, "doomed" is
        // destroyed when its call returns, with the same effect on "next".
        removes.reset(); // the closure holds the only one
        EXPECT_EQ(listeners.dispatch(), test.first_dispatch);
        EXPECT_FALSE(listeners.linked("doomed"));
        EXPECT_FALSE(listeners.linked("next"));
        EXPECT_EQ(listeners.dispatch(), (Calls{"remover", "last"}));
    }
}

// Removal takes any number: one that matches no listener is ignored. The clean-up of the other
// tests depends on this, since they pass every handle again without tracking which ones are gone.
TEST(EventDispatch, UnknownHandlesAndRepeatedRemovalChangeNothing) {
    Listeners<TickEvent> listeners;
    listeners.add("a", EVENT_PRIORITY_DEFAULT);
    const auto b = listeners.add("b", EVENT_PRIORITY_DEFAULT);
    EventHandler<TickEvent>::remove_listener(0xDEADBEEF); // never given out
    EXPECT_EQ(listeners.dispatch(), (Calls{"a", "b"}));

    EventHandler<TickEvent>::remove_listener(b);
    EventHandler<TickEvent>::remove_listener(b); // marked already
    EXPECT_EQ(listeners.dispatch(), (Calls{"a"}));
    EventHandler<TickEvent>::remove_listener(b); // unlinked already
    EXPECT_EQ(listeners.dispatch(), (Calls{"a"}));
}

TEST(EventDispatch, ListenerHandleRemovesOnce) {
    Listeners<TickEvent> listeners;
    int calls = 0;
    // Registered outside the helper, so its name does not appear in the recorded calls and it is
    // counted by hand. The returned object carries the handle together with a flag that tells
    // whether remove was called on it.
    auto handle = TickEvent::subscribe([&](TickEvent &) { ++calls; }, EVENT_PRIORITY_DEFAULT);
    EXPECT_FALSE(handle.removed);
    // Copied before the removal, so it keeps the state of that moment: the same listener number
    // with its own flag.
    const auto copy = handle;

    listeners.dispatch();
    EXPECT_EQ(calls, 1);

    handle.remove();
    EXPECT_TRUE(handle.removed);
    EXPECT_FALSE(copy.removed) << "copies do not share the flag";
    handle.remove();
    EXPECT_TRUE(handle.removed);
    listeners.dispatch();
    EXPECT_EQ(calls, 1);
}

// The priorities that a dispatch walks have the values 0 to 3. Listeners at 4 and -1 are stored
// and can be removed by handle, but no walk comes to them.
TEST(EventDispatch, ListenerOutsideThePrioritiesIsKeptButNeverCalled) {
    Listeners<ObjectDamageEvent> listeners;
    listeners.add("above", static_cast<EventPriority>(4));
    listeners.add("below", static_cast<EventPriority>(-1));
    listeners.add("default", EVENT_PRIORITY_DEFAULT);
    EXPECT_EQ(listeners.dispatch(), (Calls{"default"}));
    EXPECT_TRUE(listeners.linked("above")) << "kept";
    listeners.remove("above");
    // Removal itself must destroy such a listener: if it were only marked for a later walk, it
    // would stay forever.
    EXPECT_FALSE(listeners.linked("above")) << "no walk needs to reach it to destroy it";
}

// ---------------------------------------------------------------------------------------------------
// Nested dispatch: a listener that raises its own event type again

struct NestedProbe {
    // Watches the closure of "outer" without holding it, so it expires as soon as that closure is
    // freed.
    std::weak_ptr<int> outer_token;
    // Written by "outer" after the inner dispatch has returned, and checked by the test once both
    // walks are over.
    bool outer_linked_after_inner = false;
    Calls calls;
};
// At namespace scope because "outer" must report even if its closure were freed under it. Captured
// locals are reached through the closure, so in exactly that failure the report would read freed
// memory.
NestedProbe nested_probe;

TEST(EventDispatch, NestedDispatchNeverFreesTheListenerTheOuterWalkStandsOn) {
    // "outer" removes `removed` (itself or the next listener) and then raises the event again; the
    // inner walk must skip the running, marked listener without destroying it.
    struct Case {
        const char *removed;
        Calls calls;
    };
    // When "outer" removes itself, the inner walk skips it and calls the other two, then the outer
    // walk continues with the same two. When it removes "next", that listener is not running and
    // goes at once, so neither walk calls it and only "low" appears twice.
    const Case cases[] = {
        {"outer", {"outer", "inner: next", "inner: low", "next", "low"}},
        {"next", {"outer", "inner: low", "low"}},
    };
    for(const auto &test : cases) {
        SCOPED_TRACE(test.removed);
        nested_probe = {};
        std::uint32_t outer_handle = 0;
        std::uint32_t next_handle = 0;
        bool inner = false;
        auto token = std::make_shared<int>();
        nested_probe.outer_token = token;
        // The handle is captured by reference because it is known only after the registration
        // returns; the closure reads it later, when it runs.
        outer_handle = EventHandler<TickEvent>::add_listener(
            [&, token](TickEvent &event) {
                if(inner) {
                    return; // removed listeners are never called, so this is never reached
                }
                nested_probe.calls.push_back("outer");
                // Compared as a std::string because comparing two character pointers would compare
                // addresses and not text.
                EventHandler<TickEvent>::remove_listener(std::string(test.removed) == "outer" ? outer_handle
                                                                                              : next_handle);
                // Set around the inner dispatch only, so the other listeners can label their calls
                // with the walk that made them.
                inner = true;
                EventHandler<TickEvent>::dispatch(event);
                inner = false;
                // Only globals from here on: the closure would be gone if the inner walk had freed it.
                nested_probe.outer_linked_after_inner = !nested_probe.outer_token.expired();
            },
            EVENT_PRIORITY_DEFAULT);
        // From here the closure holds the only strong reference, so the weak pointer in the probe
        // follows the life of the listener.
        token.reset();
        next_handle = EventHandler<TickEvent>::add_listener(
            [&](TickEvent &) { nested_probe.calls.push_back(inner ? "inner: next" : "next"); }, EVENT_PRIORITY_DEFAULT);
        const auto low_handle = EventHandler<TickEvent>::add_listener(
            [&](TickEvent &) { nested_probe.calls.push_back(inner ? "inner: low" : "low"); }, EVENT_PRIORITY_LOWEST);

        TickEvent event(EVENT_TIME_BEFORE, {});
        EventHandler<TickEvent>::dispatch(event);
        EXPECT_EQ(nested_probe.calls, test.calls);
        EXPECT_TRUE(nested_probe.outer_linked_after_inner);

        for(const auto handle : {outer_handle, next_handle, low_handle}) {
            EventHandler<TickEvent>::remove_listener(handle);
        }
        EventHandler<TickEvent>::dispatch(event);
        EXPECT_TRUE(nested_probe.outer_token.expired()) << "destroyed once no walk calls it";
    }
}

TEST(EventDispatch, NestedDispatchThatThrowsLeavesTheOutermostWalkInCharge) {
    // The inner dispatch fails; the exception leaves both walks before the outer one could destroy the
    // listener that removed itself, so the next dispatch destroys it.
    Listeners<TickEvent> listeners;
    // Lets "thrower" fail in the inner walk only; it stays quiet in any dispatch where the flag is
    // false.
    bool inner = false;
    listeners.add("outer", EVENT_PRIORITY_DEFAULT, [&](TickEvent &event) {
        // The listener is running, so it is marked and not destroyed. The inner walk then skips it
        // and calls "thrower", whose exception passes through this call and ends the outer walk
        // before it can unlink the marked listener.
        listeners.remove("outer");
        inner = true;
        EventHandler<TickEvent>::dispatch(event);
    });
    listeners.add("thrower", EVENT_PRIORITY_LOWEST, [&](TickEvent &) {
        if(inner) {
            throw std::runtime_error("inner failure");
        }
    });
    TickEvent event(EVENT_TIME_BEFORE, {});
    EXPECT_THROW(EventHandler<TickEvent>::dispatch(event), std::runtime_error);
    // Cleared before the next dispatch, or "thrower" would fail again and end the check of the
    // clean-up.
    inner = false;
    EXPECT_TRUE(listeners.linked("outer"));
    // This walk finds the listener marked by the failed dispatch, passes over it without a call
    // and destroys it. It also shows that the exception did not leave the handler believing that a
    // walk is still in progress.
    EXPECT_EQ(listeners.dispatch(), (Calls{"thrower"}));
    EXPECT_FALSE(listeners.linked("outer"));
}

// ---------------------------------------------------------------------------------------------------
// Failing listeners

/// Reaches the list of a priority itself, to give a listener a shape that the registration functions never build.
template <typename T>
struct RawListeners : EventHandler<T> {
    // Deriving from the handler gives access to its static lists. The reference is to the live
    // list, so whatever a test changes through it is what the next dispatch walks.
    static std::list<EventListener<T>> &list(EventPriority priority = EVENT_PRIORITY_DEFAULT) {
        return EventHandler<T>::listeners[priority];
    }
};

TEST(EventDispatch, WhichFunctionOfAListenerIsCalled) {
    // A listener built outside the registration functions: is_const with only `function` engaged
    // calls `function`; one with no function to call fails.
    struct Case {
        const char *what;
        bool is_const;
        bool function;
        bool const_function;
        // The name of the function expected to run, or null when the dispatch must fail.
        const char *called;
    };
    // The fallback works in one direction only. A const listener prefers its const function and
    // falls back to the other one, while a changeable listener does not fall back to the const
    // function: that row ends in the error although a function is engaged.
    const Case cases[] = {
        {"const, both engaged", true, true, true, "const_function"},
        {"const, only function", true, true, false, "function"},
        {"changeable, both engaged", false, true, true, "function"},
        {"changeable, only const_function", false, false, true, nullptr},
        {"none engaged", true, false, false, nullptr},
    };
    for(const auto &test : cases) {
        SCOPED_TRACE(test.what);
        std::string called;
        // Registered as any listener is, then given the case's shape in place.
        const std::uint32_t handle = EventHandler<TickEvent>::add_listener({}, EVENT_PRIORITY_DEFAULT);
        // A new listener is appended to its priority, so the last element is the one just added.
        // The handle check after it stops the test if that does not hold, before a foreign
        // listener is reshaped.
        EventListener<TickEvent> &listener = RawListeners<TickEvent>::list().back();
        ASSERT_EQ(listener.handle, handle);
        listener.is_const = test.is_const;
        // Registering an empty function still leaves this member engaged. Resetting it makes the
        // listener one that has no function at all, which fails with the handler's own error and
        // not with the one that std::function throws when it is empty.
        listener.function.reset();
        if(test.function) {
            listener.function = [&](TickEvent &) { called = "function"; };
        }
        if(test.const_function) {
            listener.const_function = [&](const TickEvent &) { called = "const_function"; };
        }
        TickEvent event(EVENT_TIME_BEFORE, {});
        if(test.called) {
            EventHandler<TickEvent>::dispatch(event);
            EXPECT_EQ(called, test.called);
        }
        else {
            // Caught by hand because the text is checked as well as the type.
            try {
                EventHandler<TickEvent>::dispatch(event);
                ADD_FAILURE() << "no error";
            }
            catch(const std::runtime_error &error) {
                EXPECT_STREQ(error.what(), "Event listener is not initialized");
            }
        }
        // Needed after a failed dispatch too: the listener is still in the list and its functions
        // refer to a local of this case.
        EventHandler<TickEvent>::remove_listener(handle);
    }
}

TEST(EventDispatch, AFailingListenerEndsTheDispatch) {
    // "marked" removes itself while it runs, ahead of the failing listener; "after" comes after it. The
    // error reaches the caller, "after" is not called, what the walk destroyed before it stays destroyed.
    struct Case {
        const char *what;
        std::function<void(TickEvent &)> function;
        const char *error;
    };
    // The first row throws from inside a working function. The second registers an engaged but
    // empty std::function, so calling it throws std::bad_function_call; the expected text is the
    // one libstdc++ gives.
    const Case cases[] = {
        {"a listener that throws", [](TickEvent &) { throw std::runtime_error("listener failed"); }, "listener failed"},
        {"an empty function", std::function<void(TickEvent &)>(), "bad_function_call"},
    };
    for(const auto &test : cases) {
        SCOPED_TRACE(test.what);
        Listeners<TickEvent> listeners;
        listeners.add("marked", EVENT_PRIORITY_DEFAULT, [&](TickEvent &) { listeners.remove("marked"); });
        // Registered directly and not through the helper, whose closure would be called in its
        // place and would quietly skip an empty body.
        const auto failing = EventHandler<TickEvent>::add_listener(test.function, EVENT_PRIORITY_DEFAULT);
        listeners.add("after", EVENT_PRIORITY_DEFAULT);
        TickEvent event(EVENT_TIME_BEFORE, {});
        try {
            listeners.dispatch(event);
            ADD_FAILURE() << "no error";
        }
        catch(const std::exception &error) {
            EXPECT_EQ(std::string(error.what()), test.error);
        }
        // "marked" was unlinked when its own call returned, which is before the failing listener
        // was reached, so the exception could not prevent it.
        EXPECT_FALSE(listeners.linked("marked"));
        EventHandler<TickEvent>::remove_listener(failing);
        EXPECT_EQ(listeners.dispatch(), (Calls{"after"})) << "\"after\" was not called by the failed dispatch";
    }
}

// ---------------------------------------------------------------------------------------------------
// The listeners of a module, removed before the module is unloaded

TEST(EventModules, EveryListenerIsOwnedByTheModuleThatAddedIt) {
    // A null name gives the module of the running executable. The registrations below are made
    // from this program, so each listener must carry that module as its owner.
    const HMODULE self = GetModuleHandleW(nullptr);
    ASSERT_NE(self, nullptr);
    const auto subscribed = TickEvent::subscribe([](TickEvent &) {}, EVENT_PRIORITY_DEFAULT);
    EXPECT_EQ(RawListeners<TickEvent>::list().back().owner, self) << "subscribe";
    const auto added = EventHandler<FrameEvent>::add_listener([](FrameEvent &) {}, EVENT_PRIORITY_DEFAULT);
    EXPECT_EQ(RawListeners<FrameEvent>::list().back().owner, self) << "add_listener";
    const auto added_const =
        EventHandler<FrameEvent>::add_listener_const([](const FrameEvent &) {}, EVENT_PRIORITY_DEFAULT);
    EXPECT_EQ(RawListeners<FrameEvent>::list().back().owner, self) << "add_listener_const";
    EventHandler<TickEvent>::remove_listener(subscribed.handle);
    EventHandler<FrameEvent>::remove_listener(added);
    EventHandler<FrameEvent>::remove_listener(added_const);
}

/// A module that no image is: listeners are added in its name.
const HMODULE plugin_module = reinterpret_cast<HMODULE>(0x6F000000);
// A second owner, different from the first, so that a removal by owner can be seen to leave
// someone else's listeners alone.
const HMODULE other_module = reinterpret_cast<HMODULE>(0x6E000000);

/// A listener of `owner` that records its calls into `calls` and holds a token.
template <typename T>
std::uint32_t add_owned(HMODULE owner, const std::string &name, Calls &calls, std::weak_ptr<int> &token,
                        std::function<void()> body = {}) {
    // The local reference ends with this function, which leaves the closure as the only owner. The
    // token therefore expires when the listener is destroyed, together with everything else its
    // function captured.
    auto held = std::make_shared<int>();
    token = held;
    // This form takes the owner as an argument, so a test can register in the name of a module
    // other than its own. The closure refers to the caller's record, which has to outlive the
    // listener.
    return EventHandler<T>::add_listener_impl(
        owner,
        [&calls, name, held, body](T &) {
            calls.push_back(name);
            if(body) {
                body();
            }
        },
        EVENT_PRIORITY_DEFAULT);
}

TEST(EventModules, RemovingAModulesListenersDestroysThemAndTellsWhichItLeft) {
    Calls calls;
    std::weak_ptr<int> tick_1, tick_removed, frame, other, const_token;
    const auto first = add_owned<TickEvent>(plugin_module, "tick 1", calls, tick_1);
    const auto removed = add_owned<TickEvent>(plugin_module, "tick removed", calls, tick_removed);
    const auto other_handle = add_owned<TickEvent>(other_module, "other", calls, other);
    const auto frame_handle = add_owned<FrameEvent>(plugin_module, "frame", calls, frame);
    auto held = std::make_shared<int>();
    const_token = held;
    const auto const_handle = EventHandler<TickEvent>::add_listener_const_impl(
        plugin_module, [held](const TickEvent &) {}, EVENT_PRIORITY_LOWEST);
    // Leaves the closure as the only owner, as add_owned does for the others.
    held.reset();
    EventHandler<TickEvent>::remove_listener(removed); // the module removed this one itself

    // The module registered four listeners and took one back, so three are reported. The tick
    // listeners come first, the one at default before the const one at lowest, and the frame
    // listener follows; the checks below depend on that order.
    const std::vector<LeftListener> left = remove_module_listeners(plugin_module);
    // Stops the test on a wrong size, since the lines below index the result.
    ASSERT_EQ(left.size(), 3U);
    EXPECT_STREQ(left[0].event_type, "TickEvent");
    EXPECT_EQ(left[0].handle, first);
    EXPECT_STREQ(left[1].event_type, "TickEvent");
    EXPECT_EQ(left[1].handle, const_handle);
    EXPECT_STREQ(left[2].event_type, "FrameEvent");
    EXPECT_EQ(left[2].handle, frame_handle);
    for(const auto *token : {&tick_1, &tick_removed, &frame, &const_token}) {
        EXPECT_TRUE(token->expired()) << "destroyed, with what its function held";
    }
    EXPECT_FALSE(other.expired()) << "another module's listener stays";

    TickEvent tick(EVENT_TIME_BEFORE, {});
    EventHandler<TickEvent>::dispatch(tick);
    FrameEvent frame_event = make_event<FrameEvent>();
    EventHandler<FrameEvent>::dispatch(frame_event);
    EXPECT_EQ(calls, (Calls{"other"}));
    // The call reports what it removed, so an empty second result shows that the first one left
    // nothing behind.
    EXPECT_TRUE(remove_module_listeners(plugin_module).empty()) << "nothing is left the second time";
    EventHandler<TickEvent>::remove_listener(other_handle);
}

TEST(EventModules, AModulesListenersAreRemovedDuringADispatchOfTheirType) {
    // As when the console command that reloads the plugins runs in the console command event's dispatch: a
    // listener of the framework removes the module's listeners, one called before it, one after it and the
    // one that is running (the module's own, when it removes its module's listeners itself).
    struct Case {
        const char *what;
        bool by_the_module_itself;
        bool removes_itself_first;
        Calls calls;
        std::size_t left; // the running one is left unless it removed itself
    };
    // The expected counts follow from ownership. With a foreign remover, only "before" and "after"
    // belong to the module, which gives 2. When the module's own listener does it, that one counts
    // too, which gives 3. If it removed itself first, it is already marked and is not reported, so
    // the count is 2 again.
    const Case cases[] = {
        {"by another module's listener", false, false, {"before", "remover"}, 2},
        {"by a listener of the module", true, false, {"before", "remover"}, 3},
        {"by a listener of the module that removed itself", true, true, {"before", "remover"}, 2},
    };
    for(const auto &test : cases) {
        SCOPED_TRACE(test.what);
        Calls calls;
        std::weak_ptr<int> before, remover, after;
        std::vector<LeftListener> left;
        bool remover_alive_in_its_call = false;
        // Declared ahead of the registration and captured by reference, because the body needs its
        // own handle and gets it only after add_owned has returned.
        std::uint32_t remover_handle = 0;
        const auto before_handle = add_owned<ConsoleCommandEvent>(plugin_module, "before", calls, before);
        remover_handle = add_owned<ConsoleCommandEvent>(
            test.by_the_module_itself ? plugin_module : other_module, "remover", calls, remover, [&] {
                if(test.removes_itself_first) {
                    EventHandler<ConsoleCommandEvent>::remove_listener(remover_handle);
                }
                left = remove_module_listeners(plugin_module);
                // Read while the function is still executing: removing the module's listeners may
                // only mark this one, since destroying it would free the captures this body is
                // using.
                remover_alive_in_its_call = !remover.expired();
            });
        // The handle is not kept, because the removal by module inside the dispatch takes this
        // listener away in every case.
        add_owned<ConsoleCommandEvent>(plugin_module, "after", calls, after);
        ConsoleCommandEvent event(EVENT_TIME_BEFORE, {"vornelt_reload_plugins"});
        EventHandler<ConsoleCommandEvent>::dispatch(event);
        EXPECT_EQ(calls, test.calls) << "the one after it is not called";
        EXPECT_EQ(left.size(), test.left);
        EXPECT_TRUE(before.expired());
        EXPECT_TRUE(after.expired());
        EXPECT_TRUE(remover_alive_in_its_call) << "a running listener stays until its call returns";
        // Being destroyed depends on the owner: the module's own remover goes when its call
        // returns, while the foreign one was not part of the removal and stays registered.
        EXPECT_EQ(remover.expired(), test.by_the_module_itself) << "and is destroyed then";

        calls.clear();
        EventHandler<ConsoleCommandEvent>::dispatch(event);
        // A foreign remover is called again and repeats its removal, which now finds nothing. The
        // count of the first removal was checked above, before this call overwrites it.
        EXPECT_EQ(calls, test.by_the_module_itself ? Calls{} : Calls{"remover"});
        EventHandler<ConsoleCommandEvent>::remove_listener(before_handle);
        EventHandler<ConsoleCommandEvent>::remove_listener(remover_handle);
    }
}

// ---------------------------------------------------------------------------------------------------
// Waiting listeners: the framework's own listeners that a dispatch calls only while something waits for
// what they carry (the Lua dispatchers), and the counts that let a dispatch pass over what it need not walk

/// Listeners of T that note their calls in `calls`: plain ones and waiting ones, all removed at the end.
template <typename T>
class Recorder {
public:
    // As in Listeners, the closures keep the address of this object, so it must not be copied.
    // This one holds no tokens: it checks who is called, and not when a listener is destroyed.
    Recorder() = default;
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;
    // No dispatch is needed afterwards: no walk is running at this point, so each removal destroys
    // its listener at once. Nothing is called here either, and bodies whose captured locals have
    // already ended do no harm.
    ~Recorder() {
        for(const std::uint32_t handle : handles) {
            EventHandler<T>::remove_listener(handle);
        }
    }

    std::uint32_t add(const std::string &name, EventPriority priority, std::function<void()> body = {}) {
        return keep(EventHandler<T>::add_listener(note(name, std::move(body)), priority));
    }

    // Takes no body. Whether such a listener is called depends on the waiting count of its type
    // and priority, which the test changes separately.
    std::uint32_t add_waiting(const std::string &name, EventPriority priority) {
        return keep(add_waiting_listener<T>(note(name, {}), priority));
    }

    Calls dispatch() {
        calls.clear();
        T event = make_event<T>();
        EventHandler<T>::dispatch(event);
        return calls;
    }

    // In the order of adding, and not cleared by removal: tests find a listener by its position
    // here, and the destructor goes through all of them again.
    std::vector<std::uint32_t> handles;
    Calls calls;

private:
    // Wraps a body that does not look at the event into the function type that registration
    // expects, and records the name first.
    std::function<void(T &)> note(const std::string &name, std::function<void()> body) {
        return [this, name, body](T &) {
            calls.push_back(name);
            if(body) {
                body();
            }
        };
    }

    std::uint32_t keep(std::uint32_t handle) {
        handles.push_back(handle);
        return handle;
    }
};

TEST(EventWaitingListeners, CalledOnlyWhileSomethingWaitsAndAlwaysAtTheirPlace) {
    Recorder<NavPointsRenderEvent> listeners;
    // There is one count for each event type and priority, and it outlives this test. Every add
    // must be matched by a take_away, or the waiting listeners of later tests would start awake.
    WaitingCount &waiting = waiting_count<NavPointsRenderEvent>(EVENT_PRIORITY_DEFAULT);
    listeners.add("high", EVENT_PRIORITY_HIGHEST);
    listeners.add("a", EVENT_PRIORITY_DEFAULT);
    const std::uint32_t carrier = listeners.add_waiting("carrier", EVENT_PRIORITY_DEFAULT);
    listeners.add("b", EVENT_PRIORITY_DEFAULT);
    // Index 1 is "a", registered just before. A waiting listener takes its number from the same
    // counter, so its handle can be removed through the ordinary function.
    EXPECT_EQ(carrier, listeners.handles[1] + 1) << "its handle is the next one of the type";
    EXPECT_EQ(listeners.dispatch(), (Calls{"high", "a", "b"})) << "nothing waits";

    waiting.add();
    EXPECT_EQ(listeners.dispatch(), (Calls{"high", "a", "carrier", "b"}));
    // The count goes from 1 to 2 and back to 1. It is a count and not a switch, so one of two
    // waiters leaving does not put the listener to sleep; only the step to 0 below does.
    waiting.add();
    waiting.take_away();
    EXPECT_EQ(listeners.dispatch(), (Calls{"high", "a", "carrier", "b"})) << "while anything waits";
    waiting.take_away();
    EXPECT_EQ(listeners.dispatch(), (Calls{"high", "a", "b"}));
    listeners.add("c", EVENT_PRIORITY_DEFAULT);
    waiting.add();
    EXPECT_EQ(listeners.dispatch(), (Calls{"high", "a", "carrier", "b", "c"})) << "its place is kept";

    // Removed while the count is still 1, so its absence from the next dispatch comes from the
    // removal and not from being idle. The count belongs to the priority and not to the listener,
    // and is brought back to 0 separately.
    EventHandler<NavPointsRenderEvent>::remove_listener(carrier);
    EXPECT_EQ(listeners.dispatch(), (Calls{"high", "a", "b", "c"})) << "removed like any other listener";
    waiting.take_away();
}

TEST(EventWaitingListeners, WokenDuringADispatchOfItsOwnTypeWhenItsPriorityIsStillToCome) {
    // "waker" adds to the waiting count of the carrier's priority on its first call. A carrier whose
    // priority the walk has yet to reach, or whose place in the walked priority is still to come, runs in
    // that same dispatch; one the walk has passed runs from the next dispatch on.
    struct Case {
        const char *what;
        EventPriority waker;
        EventPriority carrier;
        bool carrier_after_waker;
        Calls first;
        Calls second;
    };
    // The count must be read when the walk arrives, not when the dispatch starts. With the waker
    // at highest, the count for default rises from 0 to 1 before that priority is reached, so the
    // carrier runs at once. A carrier ahead of the waker has already been passed over and first
    // runs in the second dispatch.
    const Case cases[] = {
        {"a lower priority, alone in it",
         EVENT_PRIORITY_HIGHEST,
         EVENT_PRIORITY_DEFAULT,
         true,
         {"waker", "carrier"},
         {"waker", "carrier"}},
        {"the lowest, alone in it",
         EVENT_PRIORITY_ABOVE_DEFAULT,
         EVENT_PRIORITY_LOWEST,
         true,
         {"waker", "carrier"},
         {"waker", "carrier"}},
        {"later in the same priority",
         EVENT_PRIORITY_DEFAULT,
         EVENT_PRIORITY_DEFAULT,
         true,
         {"waker", "carrier"},
         {"waker", "carrier"}},
        {"earlier in the same priority",
         EVENT_PRIORITY_DEFAULT,
         EVENT_PRIORITY_DEFAULT,
         false,
         {"waker"},
         {"carrier", "waker"}},
        {"a higher priority", EVENT_PRIORITY_LOWEST, EVENT_PRIORITY_HIGHEST, true, {"waker"}, {"carrier", "waker"}},
    };
    for(const auto &test : cases) {
        SCOPED_TRACE(test.what);
        Recorder<NavPointsRenderEvent> listeners;
        // The count of the carrier's priority, which in some cases differs from the waker's.
        WaitingCount &waiting = waiting_count<NavPointsRenderEvent>(test.carrier);
        bool woken = false;
        const auto waker = [&] {
            // Adds once for each case, so that the single take_away at the end brings the count
            // back to 0.
            if(!woken) {
                woken = true;
                waiting.add();
            }
        };
        if(test.carrier_after_waker) {
            listeners.add("waker", test.waker, waker);
            listeners.add_waiting("carrier", test.carrier);
        }
        else {
            listeners.add_waiting("carrier", test.carrier);
            listeners.add("waker", test.waker, waker);
        }
        EXPECT_EQ(listeners.dispatch(), test.first);
        EXPECT_EQ(listeners.dispatch(), test.second);
        waiting.take_away();
        EXPECT_EQ(listeners.dispatch(), Calls{"waker"}) << "and idle again";
    }
}

TEST(EventWaitingListeners, ADispatchHasNothingToCallExactlyWhileNoListenerWouldRun) {
    using T = PostCarnageReportRenderEvent;
    // The checks below start from an empty list, so this type must have no listener left from
    // another test. If that is not so, the test stops here, where the cause is plain.
    ASSERT_TRUE(nothing_to_call<T>());
    Recorder<T> listeners;
    listeners.add_waiting("carrier", EVENT_PRIORITY_LOWEST);
    EXPECT_TRUE(nothing_to_call<T>()) << "an idle waiting listener";
    waiting_count<T>(EVENT_PRIORITY_LOWEST).add();
    EXPECT_FALSE(nothing_to_call<T>());
    waiting_count<T>(EVENT_PRIORITY_LOWEST).take_away();
    EXPECT_TRUE(nothing_to_call<T>());

    // It is stored but lies beyond the walked priorities, so counting it would make each dispatch
    // walk for nothing.
    const std::uint32_t outside = EventHandler<T>::add_listener([](T &) {}, static_cast<EventPriority>(7));
    EXPECT_TRUE(nothing_to_call<T>()) << "a listener outside the priorities is never called";
    EventHandler<T>::remove_listener(outside);

    const std::uint32_t removed = listeners.add("removed", EVENT_PRIORITY_DEFAULT);
    EXPECT_FALSE(nothing_to_call<T>());
    EventHandler<T>::remove_listener(removed);
    EXPECT_TRUE(nothing_to_call<T>()) << "removed and destroyed";

    // The handle is looked up when the body runs. By then it has been stored, and it is the last
    // one because nothing was added after it.
    listeners.add("itself", EVENT_PRIORITY_ABOVE_DEFAULT,
                  [&] { EventHandler<T>::remove_listener(listeners.handles.back()); });
    EXPECT_FALSE(nothing_to_call<T>());
    EXPECT_EQ(listeners.dispatch(), Calls{"itself"});
    EXPECT_TRUE(nothing_to_call<T>()) << "destroyed once its call returned";

    // Two priorities and both kinds of listener, so that the removal by module has to keep the
    // count right for each. The handles are dropped because the removal works by owner.
    EventHandler<T>::add_listener_impl(
        plugin_module, [](T &) {}, EVENT_PRIORITY_HIGHEST);
    EventHandler<T>::add_listener_const_impl(
        plugin_module, [](const T &) {}, EVENT_PRIORITY_LOWEST);
    EXPECT_FALSE(nothing_to_call<T>());
    remove_module_listeners(plugin_module);
    EXPECT_TRUE(nothing_to_call<T>()) << "a module's listeners removed";
}

// ---------------------------------------------------------------------------------------------------
// Cancellation

template <typename T>
std::string try_cancel(EventTime time) {
    // Returns the outcome as text, so that success and both refusals fit into one table. On a
    // refusal the flag must still be false: cancel checks its rules before it changes the event.
    T event = make_event<T>(time);
    try {
        event.cancel();
    }
    catch(const std::runtime_error &error) {
        EXPECT_FALSE(event.cancelled);
        return error.what();
    }
    EXPECT_TRUE(event.cancelled);
    return "cancelled";
}

TEST(EventCancellation, RulesAndErrorTexts) {
    struct Case {
        const char *what;
        // Each instance of try_cancel has the same signature, so a plain function pointer can
        // choose the event type of a row.
        std::string (*cancel)(EventTime);
        EventTime time;
        std::string outcome;
    };
    // Both texts are compared letter by letter with what cancel throws, so a change of wording
    // there has to be repeated here.
    const std::string not_cancellable = "Event is not cancellable";
    const std::string too_late = "Cannot cancel an event after is has been occurred";
    // The row for a tick after the fact settles the order of the rules: both refusals would apply,
    // and the answer is that the event is not cancellable.
    const Case cases[] = {
        {"tick, before", try_cancel<TickEvent>, EVENT_TIME_BEFORE, not_cancellable},
        {"tick, after", try_cancel<TickEvent>, EVENT_TIME_AFTER, not_cancellable},
        {"frame, before", try_cancel<FrameEvent>, EVENT_TIME_BEFORE, not_cancellable},
        {"console command, before", try_cancel<ConsoleCommandEvent>, EVENT_TIME_BEFORE, "cancelled"},
        {"console command, after", try_cancel<ConsoleCommandEvent>, EVENT_TIME_AFTER, too_late},
        {"UI render, before", try_cancel<UIRenderEvent>, EVENT_TIME_BEFORE, "cancelled"},
        {"UI render, after", try_cancel<UIRenderEvent>, EVENT_TIME_AFTER, too_late},
    };
    for(const auto &test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(test.cancel(test.time), test.outcome);
    }
}

// Cancelling sets a flag on the event and does not end the walk. A listener that should respect an
// earlier cancellation has to read the flag itself.
TEST(EventCancellation, EveryListenerRunsAndSeesTheFlag) {
    Listeners<ConsoleCommandEvent> listeners;
    std::vector<bool> seen;
    listeners.add("before cancel", EVENT_PRIORITY_HIGHEST,
                  [&](ConsoleCommandEvent &event) { seen.push_back(event.cancelled); });
    listeners.add("cancel", EVENT_PRIORITY_HIGHEST, [&](ConsoleCommandEvent &event) { event.cancel(); });
    listeners.add_const("const", EVENT_PRIORITY_DEFAULT,
                        [&](const ConsoleCommandEvent &event) { seen.push_back(event.cancelled); });
    listeners.add("low", EVENT_PRIORITY_LOWEST, [&](ConsoleCommandEvent &event) { seen.push_back(event.cancelled); });
    ConsoleCommandEvent event(EVENT_TIME_BEFORE, {"quit"});
    // The test passes its own event so that it can read the flag afterwards. The two listeners at
    // highest run in the order of adding, so the first of them sees false and those after the
    // cancelling one see true.
    EXPECT_EQ(listeners.dispatch(event), (Calls{"before cancel", "cancel", "const", "low"}));
    EXPECT_EQ(seen, (std::vector<bool>{false, true, true}));
    EXPECT_TRUE(event.cancelled);
}

TEST(EventCancellation, TheFlagOfEachTypeIsItsOwn) {
    struct Case {
        const char *type;
        bool (*cancellable)();
        bool expected;
    };
// Yields two initialisers of a row, the type's name as text and a function that builds such an
// event and asks it. The lambda captures nothing, so it converts to the plain function pointer of
// the row.
#define CANCELLABLE(T) #T, [] { return make_event<T>().cancellable(); }
    const Case cases[] = {
        {CANCELLABLE(TickEvent), false},
        {CANCELLABLE(FrameEvent), false},
        {CANCELLABLE(CameraEvent), false},
        {CANCELLABLE(ConsoleCommandEvent), true},
        {CANCELLABLE(GameInputEvent), true},
        {CANCELLABLE(HudHoldForActionMessageEvent), true},
        {CANCELLABLE(MapLoadEvent), false},
        {CANCELLABLE(MapFileLoadEvent), false},
        {CANCELLABLE(MapFileDataReadEvent), false},
        {CANCELLABLE(NetworkGameChatMessageEvent), true},
        {CANCELLABLE(ObjectDamageEvent), true},
        {CANCELLABLE(RconMessageEvent), true},
        {CANCELLABLE(ServerConnectEvent), true},
        {CANCELLABLE(SoundPlaybackEvent), true},
        {CANCELLABLE(UIRenderEvent), true},
        {CANCELLABLE(HUDRenderEvent), true},
        {CANCELLABLE(PostCarnageReportRenderEvent), true},
        {CANCELLABLE(HUDElementBitmapRenderEvent), true},
        {CANCELLABLE(WidgetBackgroundRenderEvent), true},
        {CANCELLABLE(NavPointsRenderEvent), true},
        {CANCELLABLE(D3D9BeginSceneEvent), false},
        {CANCELLABLE(D3D9EndSceneEvent), false},
        {CANCELLABLE(D3D9DeviceResetEvent), false},
    };
#undef CANCELLABLE
    for(const auto &test : cases) {
        SCOPED_TRACE(test.type);
        EXPECT_EQ(test.cancellable(), test.expected);
    }
}

// ---------------------------------------------------------------------------------------------------
// Const listeners and subscription

TEST(EventListeners, ConstListenersReadWhatEarlierListenersWrote) {
    Listeners<ConsoleCommandEvent> listeners;
    std::vector<std::string> read;
    listeners.add_const("first", EVENT_PRIORITY_DEFAULT,
                        [&](const ConsoleCommandEvent &event) { read.push_back(event.args.command); });
    // Placed between the two const listeners at the same priority, so the order of adding decides
    // what each reads: "typed" before the change and "rewritten" after it. It is subscribed
    // outside the helper, so it does not show in the recorded names and has to be removed by hand
    // below.
    const auto rewriter = ConsoleCommandEvent::subscribe(
        [&](ConsoleCommandEvent &event) { event.args.command = "rewritten"; }, EVENT_PRIORITY_DEFAULT);
    listeners.add_const("second", EVENT_PRIORITY_DEFAULT,
                        [&](const ConsoleCommandEvent &event) { read.push_back(event.args.command); });
    ConsoleCommandEvent event(EVENT_TIME_BEFORE, {"typed"});
    EXPECT_EQ(listeners.dispatch(event), (Calls{"first", "second"}));
    EXPECT_EQ(read, (std::vector<std::string>{"typed", "rewritten"}));
    EXPECT_EQ(event.args.command, "rewritten");
    EventHandler<ConsoleCommandEvent>::remove_listener(rewriter.handle);
}

// ---------------------------------------------------------------------------------------------------
// Handles

TEST(EventHandles, OneCounterPerTypeFromZeroNeverReused) {
    // Rcon message and HUD render are this test's own types; tick is shared with the others.
    const auto rcon = EventHandler<RconMessageEvent>::add_listener({}, EVENT_PRIORITY_DEFAULT);
    // Holds only while no other test of this process registers a listener for this type, since the
    // counter is shared by all of them and does not start again.
    EXPECT_EQ(rcon, 0U) << "the first handle of a type";
    const auto hud = EventHandler<HUDRenderEvent>::add_listener_const({}, EVENT_PRIORITY_DEFAULT);
    EXPECT_EQ(hud, 0U) << "independent of the other types";

    const auto tick = EventHandler<TickEvent>::add_listener_const({}, EVENT_PRIORITY_DEFAULT);
    const auto subscribed = TickEvent::subscribe({}, EVENT_PRIORITY_DEFAULT);
    // The tick counter has been used by other tests, so its numbers are compared with each other
    // and not with fixed values. Both ways of registering draw from that one counter.
    EXPECT_EQ(subscribed.handle, tick + 1);
    EXPECT_EQ(EventHandler<RconMessageEvent>::add_listener({}, EVENT_PRIORITY_DEFAULT), 1U);

    // These listeners were registered with empty functions, so they must be gone before the
    // dispatch below, which would otherwise throw when it called them.
    for(const auto handle : {tick, subscribed.handle}) {
        EventHandler<TickEvent>::remove_listener(handle);
    }
    TickEvent event(EVENT_TIME_BEFORE, {});
    EventHandler<TickEvent>::dispatch(event);
    // The two handles before it are free again by now, yet the counter goes on. An old handle can
    // therefore not come to mean a later listener.
    EXPECT_EQ(EventHandler<TickEvent>::add_listener({}, EVENT_PRIORITY_DEFAULT), tick + 2) << "never reused";
    EventHandler<TickEvent>::remove_listener(tick + 2);
    EventHandler<TickEvent>::dispatch(event);
}

// ---------------------------------------------------------------------------------------------------
// Text forms

TEST(EventTexts, Priorities) {
    // Covers each valid value and one step beyond either end, where the text form gives "unknown"
    // and does not fail.
    const std::pair<int, const char *> to_text[] = {
        {0, "lowest"}, {1, "default"}, {2, "above_default"}, {3, "highest"}, {4, "unknown"}, {-1, "unknown"},
    };
    for(const auto &[value, text] : to_text) {
        SCOPED_TRACE(value);
        EXPECT_EQ(event_priority_to_string(static_cast<EventPriority>(value)), text);
        // Only the valid values make the way back: "unknown" is an output for bad values and is
        // not accepted as an input.
        if(value >= 0 && value <= 3) {
            EXPECT_EQ(event_priority_from_string(text), value);
        }
    }
    // Parsing is exact. Other letter case, a hyphen for the underscore, a space at either end and
    // the bare number are all refused, and so is the empty text.
    for(const char *text : {"", "unknown", "Default", "HIGHEST", "above-default", " lowest", "lowest ", "3"}) {
        SCOPED_TRACE(text);
        try {
            event_priority_from_string(text);
            ADD_FAILURE() << "no error";
        }
        catch(const std::invalid_argument &error) {
            EXPECT_STREQ(error.what(), "Invalid event priority.");
        }
    }
}

TEST(EventTexts, Times) {
    // Follows the same pattern as the priorities, with two valid values.
    const std::pair<int, const char *> to_text[] = {{0, "before"}, {1, "after"}, {2, "unknown"}, {-1, "unknown"}};
    for(const auto &[value, text] : to_text) {
        SCOPED_TRACE(value);
        EXPECT_EQ(event_time_to_string(static_cast<EventTime>(value)), text);
        if(value == 0 || value == 1) {
            EXPECT_EQ(event_time_from_string(text), value);
        }
    }
    for(const char *text : {"", "unknown", "Before", "AFTER", "0", "after "}) {
        SCOPED_TRACE(text);
        try {
            event_time_from_string(text);
            ADD_FAILURE() << "no error";
        }
        catch(const std::runtime_error &error) {
            EXPECT_STREQ(error.what(), "Invalid event time.");
        }
    }
}

} // namespace
