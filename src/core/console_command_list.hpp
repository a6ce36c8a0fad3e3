// The registry's commands in the game's console command list: its help command, its command entry
// lookup and its tab completion see a copy of the game's list with an entry for each registered
// command, for as long as a console line or a tab completion lasts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <vornelt/event/console_command.hpp>

#include "engine/hsc_function_entry.hpp"

namespace Vornelt {

/// One splice of the game's command list: the game's count and list address, found at operands of
/// the game's code, are pointed at a copy of the list that ends with an entry for each command of
/// the registry, and later put back.
class CommandListSplice {
public:
    /// Where the game's code holds the count (16 or 32 bits wide) and the list's address (the first
    /// location is also where the list is read from).
    void set_locations(std::byte *count_location, std::size_t count_width, std::vector<std::byte *> address_locations);

    /// Points the game at a fresh copy of its list and the registry's entries, built from the
    /// registry as it is now. A splice still in place (its line was cancelled and got no "after")
    /// is restored first, so the game's own count and address are never lost. Nothing happens
    /// before the locations are set.
    void splice();

    /// Puts the game's count and address back and releases the copy's entries.
    void restore();

    bool spliced() const noexcept { return spliced_; }

    /// The list that the game sees while spliced.
    const std::vector<Engine::HscFunctionEntry *> &list_copy() const noexcept { return list_copy_; }

private:
    /// An entry with copies of its texts, so that a command removed from the registry while the
    /// game still reads the copy leaves nothing dangling.
    struct OwnedEntry {
        Engine::HscFunctionEntry entry{};
        std::string name;
        std::string help;
        std::optional<std::string> parameters;
    };

    void write_count(std::uint32_t count);
    void write_address(const void *address);

    std::byte *count_location_ = nullptr;
    std::size_t count_width_ = 0;
    std::vector<std::byte *> address_locations_;

    bool spliced_ = false;
    std::uint32_t game_count_ = 0;
    const void *game_list_ = nullptr;
    std::vector<Engine::HscFunctionEntry *> list_copy_;
    std::vector<std::unique_ptr<OwnedEntry>> entries_;
};

/// The splice of the game's help command and command entry lookup; done at the "before" time of
/// each console line and undone at its "after" time.
CommandListSplice &help_command_list();

/// The splice of the game's tab completion; done and undone around each call of it.
CommandListSplice &tab_completion_command_list();

/// Finds the help command's and entry lookup's operands and adds `on_console_command_help`; warns
/// and does nothing else when one of them is missing.
void set_up_commands_help();

/// Hooks the game's call of its tab completion (inside another mod's patch when a jump stands at the
/// site). Throws std::runtime_error when the signatures are missing or the hook fails.
void set_up_commands_tab_completion();

/// The console command listener of the help splice (at the priority default, after the command
/// listener): splices before a line, restores after it.
void on_console_command_help(Event::ConsoleCommandEvent &event);

/// The tab-completion hook's calls around the game's tab completion.
void splice_tab_completion_command_list() noexcept;
void restore_tab_completion_command_list() noexcept;

} // namespace Vornelt
