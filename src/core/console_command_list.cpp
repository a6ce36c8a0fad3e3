#include "core/console_command_list.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include <vornelt/command.hpp>
#include <vornelt/logger.hpp>
#include <vornelt/memory/code_write.hpp>
#include <vornelt/memory/hook.hpp>
#include <vornelt/memory/signature.hpp>

#include "engine/signature_access.hpp"
#include "event/game_dispatch.hpp"
#include "event/installer.hpp"
#include "memory/protected_write.hpp"

namespace Vornelt {

namespace {

// The values of every registry entry that the game's console reads besides the texts.
constexpr std::uint16_t entry_return_type = 4;
constexpr std::uint16_t entry_game_field = 21;

// When another mod's jump stands at the tab-completion site, the hook lies this far into its patch.
constexpr std::ptrdiff_t other_mod_hook_distance = 9;
// The tab completion's count lies this far after its list address.
constexpr std::ptrdiff_t tab_completion_count_distance = 5;

std::uint32_t read_count(const std::byte *location, std::size_t width) {
    if(width == sizeof(std::uint16_t)) {
        std::uint16_t count;
        std::memcpy(&count, location, sizeof(count));
        return count;
    }
    std::uint32_t count;
    std::memcpy(&count, location, sizeof(count));
    return count;
}

} // namespace

void CommandListSplice::set_locations(std::byte *count_location, std::size_t count_width,
                                      std::vector<std::byte *> address_locations) {
    if(count_width != sizeof(std::uint16_t) && count_width != sizeof(std::uint32_t)) {
        throw std::invalid_argument("a command list count is 16 or 32 bits wide");
    }
    count_location_ = count_location;
    count_width_ = count_width;
    address_locations_ = std::move(address_locations);
}

void CommandListSplice::write_count(std::uint32_t count) {
    if(count_width_ == sizeof(std::uint16_t)) {
        const auto narrow = static_cast<std::uint16_t>(std::min<std::uint32_t>(count, 0xFFFF));
        Memory::write_protected(count_location_, &narrow, sizeof(narrow));
    }
    else {
        Memory::write_protected(count_location_, &count, sizeof(count));
    }
}

void CommandListSplice::write_address(const void *address) {
    const auto value = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address));
    for(std::byte *location : address_locations_) {
        Memory::write_protected(location, &value, sizeof(value));
    }
}

void CommandListSplice::splice() {
    if(count_location_ == nullptr || address_locations_.empty()) {
        return;
    }
    restore();

    // Built aside first: until the writes below the game keeps its own list.
    const std::uint32_t game_count = read_count(count_location_, count_width_);
    const auto *game_list =
        reinterpret_cast<Engine::HscFunctionEntry *const *>(Engine::read_address(address_locations_.front()));
    std::vector<Engine::HscFunctionEntry *> list_copy(game_list, game_list + game_count);
    std::vector<std::unique_ptr<OwnedEntry>> entries;
    list_copy.reserve(game_count + commands.size());
    entries.reserve(commands.size());
    for(const auto &command : commands) {
        auto owned = std::make_unique<OwnedEntry>();
        owned->name = command->full_name.value(); // every registered command has its full name
        owned->help = command->help;
        owned->parameters = command->params;
        owned->entry.return_type = entry_return_type;
        owned->entry.name = owned->name.c_str();
        owned->entry.help = owned->help.c_str();
        owned->entry.parameters = owned->parameters ? owned->parameters->c_str() : nullptr;
        owned->entry.game_field = entry_game_field;
        list_copy.push_back(&owned->entry);
        entries.push_back(std::move(owned));
    }

    game_count_ = game_count;
    game_list_ = game_list;
    list_copy_ = std::move(list_copy);
    entries_ = std::move(entries);
    spliced_ = true;
    // The address first and the count last: should a write fail, the game never reads a count
    // larger than the list that its address leads to. restore() puts back whatever was written.
    try {
        write_address(list_copy_.data());
        write_count(static_cast<std::uint32_t>(list_copy_.size()));
    }
    catch(...) {
        try {
            restore();
        }
        catch(...) {
        }
        throw;
    }
}

void CommandListSplice::restore() {
    if(!spliced_) {
        return;
    }
    // The count first, so that the game never reads past its own list. Should a write fail, the
    // copy stays alive for as long as the game may still point at it.
    write_count(game_count_);
    write_address(game_list_);
    spliced_ = false;
    list_copy_.clear();
    entries_.clear();
}

CommandListSplice &help_command_list() {
    static CommandListSplice splice;
    return splice;
}

CommandListSplice &tab_completion_command_list() {
    static CommandListSplice splice;
    return splice;
}

void set_up_commands_help() {
    const auto *lookup_address = Memory::get_signature("find_console_command_entry_function_command_list_address");
    const auto *lookup_count = Memory::get_signature("find_console_command_entry_function_command_list_count");
    const auto *help_address_1 = Memory::get_signature("help_command_function_command_list_address_1");
    const auto *help_address_2 = Memory::get_signature("help_command_function_command_list_address_2");
    if(lookup_address == nullptr || lookup_count == nullptr || help_address_1 == nullptr || help_address_2 == nullptr) {
        logger.warning.logger_stream_print_line("failed to set up commands help: could not find signatures");
        return;
    }
    help_command_list().set_locations(lookup_count->data(), sizeof(std::uint16_t),
                                      {lookup_address->data(), help_address_1->data(), help_address_2->data()});
    Event::EventHandler<Event::ConsoleCommandEvent>::add_listener(on_console_command_help,
                                                                  Event::EVENT_PRIORITY_DEFAULT);
}

void set_up_commands_tab_completion() {
    const auto *call = Memory::get_signature("console_tab_completion_function_call");
    const auto *list_address = Memory::get_signature("command_list_address_custom_edition");
    if(call == nullptr || list_address == nullptr) {
        throw std::runtime_error("Could not find signature for tab completion");
    }
    tab_completion_command_list().set_locations(list_address->data() + tab_completion_count_distance,
                                                sizeof(std::uint32_t), {list_address->data()});
    std::byte *place = call->data();
    if(Memory::already_hooked(place)) {
        place = Event::follow_call_or_jump(place) + other_mod_hook_distance;
    }
    try {
        Memory::hook_function(place,
                              Memory::HookBeforeFunction(std::function<void()>(splice_tab_completion_command_list)),
                              std::function<void()>(restore_tab_completion_command_list), Event::cave_keeps_registers);
    }
    catch(const std::runtime_error &error) {
        throw std::runtime_error(std::string("Could not hook tab completion function: ") + error.what());
    }
}

void on_console_command_help(Event::ConsoleCommandEvent &event) {
    // Whether or not the line was cancelled: a cancelled line gets no "after", and the next
    // splice restores first.
    if(event.time == Event::EVENT_TIME_BEFORE) {
        help_command_list().splice();
    }
    else {
        help_command_list().restore();
    }
}

void splice_tab_completion_command_list() noexcept {
    Event::run_in_game_hook("Could not add the commands to tab completion: ",
                            [] { tab_completion_command_list().splice(); });
}

void restore_tab_completion_command_list() noexcept {
    Event::run_in_game_hook("Could not restore the game's tab completion list: ",
                            [] { tab_completion_command_list().restore(); });
}

} // namespace Vornelt
