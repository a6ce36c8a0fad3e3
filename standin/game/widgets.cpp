// The game's widgets: instances built from the loaded map's "DeLa" definitions in a fixed pool of
// widget memory, with their children, siblings and focus, and the game's widget functions
// (input_ui_code.S) that create, open, close and release them.
#include "widgets.hpp"

#include <cstring>
#include <string>

#include "../transcript.hpp"
#include "records.hpp"
#include "tags.hpp"
#include "widget_layout.hpp"

extern "C" {
// The game's widget globals (input_ui_code.S): the current root widget first.
extern std::uint8_t *game_widget_globals[8];
}

namespace Standin {

namespace {

// A widget definition ("DeLa"): its type at 0, its bounds (top, left, bottom, right) at 0x24, its child
// widgets block at 0x3E0 of 80-byte references (the child's definition as a dependency at 0, its
// vertical and horizontal offsets at 0x34 and 0x36).
constexpr std::uint32_t definition_class = tag_class("DeLa");
constexpr std::size_t definition_size = 1004;
constexpr std::size_t definition_type = 0x00;
constexpr std::size_t definition_bounds_top = 0x24;
constexpr std::size_t definition_bounds_left = 0x26;
constexpr std::size_t definition_children = 0x3E0;
constexpr std::size_t child_reference_size = 80;
constexpr std::size_t child_vertical_offset = 0x34;
constexpr std::size_t child_horizontal_offset = 0x36;

// Definitions that contain themselves are built no deeper than this.
constexpr int deepest_child = 8;

alignas(4) std::uint8_t widget_memory[widget_memory_slots][Widget::size];
bool widget_slot_used[widget_memory_slots];

std::uint8_t *widget_at(const std::uint8_t *record, std::size_t offset) {
    return get<std::uint8_t *>(record, offset);
}

void set_widget_at(std::uint8_t *record, std::size_t offset, const std::uint8_t *widget) {
    put(record, offset, widget);
}

/// The slot of a widget in the game's widget memory, or -1 for a widget that lies elsewhere.
int slot_of(const std::uint8_t *widget) {
    for(std::size_t slot = 0; slot < widget_memory_slots; slot++) {
        if(widget == widget_memory[slot]) {
            return static_cast<int>(slot);
        }
    }
    return -1;
}

std::uint8_t *allocate_widget() {
    for(std::size_t slot = 0; slot < widget_memory_slots; slot++) {
        if(!widget_slot_used[slot]) {
            widget_slot_used[slot] = true;
            std::memset(widget_memory[slot], 0, Widget::size);
            return widget_memory[slot];
        }
    }
    return nullptr;
}

/// Frees a widget and the widgets below it.
void release(std::uint8_t *widget) {
    for(std::uint8_t *child = widget_at(widget, Widget::first_child); child != nullptr;) {
        std::uint8_t *next = widget_at(child, Widget::next);
        release(child);
        child = next;
    }
    if(game_widget_globals[0] == widget) {
        game_widget_globals[0] = nullptr;
    }
    int slot = slot_of(widget);
    if(slot >= 0) {
        put<std::uint32_t>(widget, Widget::definition, no_tag);
        widget_slot_used[slot] = false;
    }
}

/// Takes a widget out of its parent's children.
void unlink(std::uint8_t *widget) {
    std::uint8_t *previous = widget_at(widget, Widget::previous);
    std::uint8_t *next = widget_at(widget, Widget::next);
    std::uint8_t *parent = widget_at(widget, Widget::parent);
    if(previous != nullptr) {
        set_widget_at(previous, Widget::next, next);
    }
    if(next != nullptr) {
        set_widget_at(next, Widget::previous, previous);
    }
    if(parent != nullptr) {
        if(widget_at(parent, Widget::first_child) == widget) {
            set_widget_at(parent, Widget::first_child, next);
        }
        if(widget_at(parent, Widget::focused_child) == widget) {
            set_widget_at(parent, Widget::focused_child, widget_at(parent, Widget::first_child));
        }
    }
    set_widget_at(widget, Widget::previous, nullptr);
    set_widget_at(widget, Widget::next, nullptr);
    set_widget_at(widget, Widget::parent, nullptr);
}

/// A widget of a definition with the widgets of its child references below it; null when the
/// definition is no "DeLa" tag of the map or the widget memory is full.
std::uint8_t *create(std::uint32_t definition_handle, std::uint8_t *parent, int depth) {
    const std::uint8_t *definition = game_tag_data(definition_handle, definition_class, definition_size);
    if(definition == nullptr) {
        return nullptr;
    }
    std::uint8_t *widget = allocate_widget();
    if(widget == nullptr) {
        transcript_printf("widget memory full: no widget of %s", game_tag_path(definition_handle));
        return nullptr;
    }
    put(widget, Widget::definition, definition_handle);
    put(widget, Widget::type, get<std::uint16_t>(definition, definition_type));
    put(widget, Widget::left, get<std::int16_t>(definition, definition_bounds_left));
    put(widget, Widget::top, get<std::int16_t>(definition, definition_bounds_top));
    set_widget_at(widget, Widget::parent, parent);

    const GameTagBlock children = game_tag_block(definition, definition_children, child_reference_size);
    std::uint8_t *last = nullptr;
    for(std::uint32_t index = 0; index < children.count && depth < deepest_child; index++) {
        const std::uint8_t *reference = children.element(index, child_reference_size);
        std::uint8_t *child = create(game_tag_dependency(reference, 0), widget, depth + 1);
        if(child == nullptr) {
            continue;
        }
        put(child, Widget::left,
            static_cast<std::int16_t>(get<std::int16_t>(child, Widget::left) +
                                      get<std::int16_t>(reference, child_horizontal_offset)));
        put(child, Widget::top,
            static_cast<std::int16_t>(get<std::int16_t>(child, Widget::top) +
                                      get<std::int16_t>(reference, child_vertical_offset)));
        if(last == nullptr) {
            set_widget_at(widget, Widget::first_child, child);
            set_widget_at(widget, Widget::focused_child, child);
        }
        else {
            set_widget_at(last, Widget::next, child);
            set_widget_at(child, Widget::previous, last);
        }
        last = child;
    }
    return widget;
}

void print_tree(const std::uint8_t *widget, int depth) {
    for(; widget != nullptr; widget = widget_at(widget, Widget::next)) {
        const std::uint8_t *parent = widget_at(widget, Widget::parent);
        const bool focused = parent != nullptr && widget_at(parent, Widget::focused_child) == widget;
        transcript_printf("%*s%s: type %u at %d, %d%s, bitmap %u", 2 * depth + 2, "",
                          game_tag_path(get<std::uint32_t>(widget, Widget::definition)),
                          get<std::uint16_t>(widget, Widget::type), get<std::int16_t>(widget, Widget::left),
                          get<std::int16_t>(widget, Widget::top), focused ? ", focused" : "",
                          get<std::uint16_t>(widget, Widget::bitmap_index));
        print_tree(widget_at(widget, Widget::first_child), depth + 1);
    }
}

} // namespace

void *game_root_widget() {
    return game_widget_globals[0];
}

bool game_open_widget(const char *path) {
    const std::uint32_t handle = game_tag_handle(definition_class, path);
    std::uint8_t *root = game_widget_globals[0];
    if(root != nullptr) {
        release(root);
    }
    std::uint8_t *widget = handle != no_tag ? create(handle, nullptr, 0) : nullptr;
    game_widget_globals[0] = widget;
    transcript_printf(widget != nullptr ? "widget %s opened" : "widget %s not opened: no such definition", path);
    return widget != nullptr;
}

void game_print_widgets() {
    const std::uint8_t *root = game_widget_globals[0];
    transcript_line(root != nullptr ? "widget tree:" : "widget tree: no widget open");
    print_tree(root, 0);
}

std::size_t game_widgets_in_use() {
    std::size_t used = 0;
    for(bool in_use : widget_slot_used) {
        used += in_use ? 1 : 0;
    }
    return used;
}

void game_free_all_widgets() {
    game_widget_globals[0] = nullptr;
    for(std::size_t slot = 0; slot < widget_memory_slots; slot++) {
        widget_slot_used[slot] = false;
        put<std::uint32_t>(widget_memory[slot], Widget::definition, no_tag);
    }
}

} // namespace Standin

// Called from the game's widget code (input_ui_code.S).
extern "C" {

/// The definition of a widget's handle: the "DeLa" tag's data, or null.
const std::uint8_t *standin_widget_definition(std::uint32_t handle) noexcept {
    return Standin::game_tag_data(handle, Standin::definition_class, Standin::definition_size);
}

/// A new widget of a definition with its children below it, its parent set (the caller links it
/// among the parent's children); a widget without a parent becomes the root widget. Null when none
/// can be made.
std::uint8_t *standin_widget_create(std::uint32_t handle, std::uint8_t *parent) noexcept {
    std::uint8_t *widget = Standin::create(handle, parent, 0);
    if(widget != nullptr && parent == nullptr) {
        game_widget_globals[0] = widget;
    }
    return widget;
}

/// The widget that the game opened from the root: the root's last child, and the one it focuses.
void standin_widget_opened(std::uint8_t *root, std::uint8_t *widget) noexcept {
    using namespace Standin;
    if(root == nullptr || widget == nullptr) {
        return;
    }
    std::uint8_t *last = widget_at(root, Widget::first_child);
    while(last != nullptr && widget_at(last, Widget::next) != nullptr) {
        last = widget_at(last, Widget::next);
    }
    if(last == nullptr) {
        set_widget_at(root, Widget::first_child, widget);
    }
    else {
        set_widget_at(last, Widget::next, widget);
        set_widget_at(widget, Widget::previous, last);
    }
    set_widget_at(root, Widget::focused_child, widget);
}

/// Closes a widget: out of its parent's children, then freed.
void standin_widget_close(std::uint8_t *widget) noexcept {
    Standin::unlink(widget);
    Standin::release(widget);
}

/// Frees a widget's memory and the widgets below it.
void standin_widget_release(std::uint8_t *widget) noexcept {
    Standin::release(widget);
}

} // extern "C"
