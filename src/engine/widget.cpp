// The game's widgets: its widget globals, and finding, opening, closing, replacing, reloading and
// focusing widgets through the game's own functions.
#include <vornelt/engine/user_interface.hpp>

#include <vornelt/engine/network_game.hpp>
#include <vornelt/engine/tag.hpp>

#include "engine/signature_access.hpp"
#include "engine/user_interface_asm.hpp"

namespace Vornelt::Engine {

namespace {

Widget *current_root_widget() noexcept {
    WidgetGlobals *globals = get_widget_globals();
    return globals != nullptr ? globals->root_widget : nullptr;
}

/// Links `a` and `b` as neighbours: `b` follows `a`.
void link_siblings(Widget *a, Widget *b) noexcept {
    a->next_widget = b;
    b->previous_widget = a;
}

} // namespace

WidgetGlobals *get_widget_globals() noexcept {
    // The lookup runs once, on the first call, and its result is kept for later calls even when it
    // is null, so callers here check for null.
    static auto *globals = reinterpret_cast<WidgetGlobals *>(stored_address(Memory::get_signature("widget_globals")));
    return globals;
}

WidgetEventGlobals *get_widget_event_globals() noexcept {
    static auto *globals =
        reinterpret_cast<WidgetEventGlobals *>(stored_address(Memory::get_signature("widget_event_globals")));
    return globals;
}

WidgetCursorGlobals *get_widget_cursor_globals() noexcept {
    static auto *globals =
        reinterpret_cast<WidgetCursorGlobals *>(stored_address(Memory::get_signature("widget_cursor_globals")));
    return globals;
}

std::vector<Widget *> find_widgets(ResourceHandle definition_tag, bool first_only, Widget *root) {
    std::vector<Widget *> found;
    // A null root stands for the game's current root widget; when there is none either, the result
    // is empty.
    if(root == nullptr && (root = current_root_widget()) == nullptr) {
        return found;
    }
    // Depth first: a widget, then its children's subtree, then its later siblings. The stack holds
    // what is still to be visited, the next widget on top.
    std::vector<Widget *> pending = {root};
    while(!pending.empty() && !(first_only && !found.empty())) {
        Widget *widget = pending.back();
        pending.pop_back();
        if(widget->definition_tag_handle == definition_tag) {
            found.push_back(widget);
            continue;
        }
        // The sibling goes on the stack before the child, so the child is popped first: with no
        // match, A with child B and sibling C is visited as A, B, C.
        if(widget->next_widget != nullptr) {
            pending.push_back(widget->next_widget);
        }
        if(widget->child_widget != nullptr) {
            pending.push_back(widget->child_widget);
        }
    }
    return found;
}

Widget *find_widget(ResourceHandle definition_tag, Widget *root) {
    if(root == nullptr && (root = current_root_widget()) == nullptr) {
        return nullptr;
    }
    return find_widget_asm(root, definition_tag.handle);
}

Widget *open_widget(ResourceHandle definition_tag, bool keep) {
    Widget *root = current_root_widget();
    // Keeping needs a root to open the new widget from. Without one, or with `keep` false, the
    // widget is created without a parent, after any current root has been freed.
    if(root != nullptr && keep) {
        return open_widget_asm(root, definition_tag.handle);
    }
    if(root != nullptr) {
        free_widget_asm(root);
    }
    return create_widget_asm(definition_tag.handle, nullptr);
}

void close_widget() {
    if(Widget *root = current_root_widget()) {
        close_widget_asm(root);
    }
}

Widget *replace_widget(Widget *widget, ResourceHandle definition_tag) {
    if(widget == nullptr) {
        return nullptr;
    }
    // Created before any link changes, so a failed creation returns null and leaves the old widget
    // linked and not freed.
    Widget *replacement = create_widget_asm(definition_tag.handle, widget->parent_widget);
    if(replacement == nullptr) {
        return nullptr;
    }
    replacement->left_bound = widget->left_bound;
    replacement->top_bound = widget->top_bound;
    // These links are cleared and then filled only from the old widget's, so a link that the old
    // widget lacks is null in the replacement, whatever creation left there.
    replacement->parent_widget = nullptr;
    replacement->previous_widget = nullptr;
    replacement->next_widget = nullptr;
    replacement->focused_child = nullptr;

    // The parent's pointers are redirected only where they named the old widget; a child that is
    // neither first nor focused is reached through its siblings' links alone.
    if(Widget *parent = widget->parent_widget) {
        replacement->parent_widget = parent;
        if(parent->child_widget == widget) {
            parent->child_widget = replacement;
        }
        if(parent->focused_child == widget) {
            parent->focused_child = replacement;
        }
        widget->parent_widget = nullptr;
    }
    if(Widget *previous = widget->previous_widget) {
        link_siblings(previous, replacement);
        widget->previous_widget = nullptr;
    }
    if(Widget *next = widget->next_widget) {
        link_siblings(replacement, next);
        widget->next_widget = nullptr;
    }
    // Only a column list starts with its first child focused; for other types the focus stays null
    // here.
    if(replacement->type == UI_WIDGET_TYPE_COLUMN_LIST) {
        replacement->focused_child = replacement->child_widget;
    }
    // The root pointer has to move before the free below, or the globals would keep naming a freed
    // widget.
    WidgetGlobals *globals = get_widget_globals();
    if(globals != nullptr && globals->root_widget == widget) {
        globals->root_widget = replacement;
    }
    free_widget_asm(widget);
    return replacement;
}

Widget *reload_widget(Widget *widget) {
    if(widget == nullptr) {
        return nullptr;
    }
    Widget *focused = widget->focused_child;
    if(focused == nullptr) {
        return replace_widget(widget, widget->definition_tag_handle);
    }
    // Both values are read from the old focused child now, since replace_widget frees the widget
    // it belongs to.
    const std::uint16_t position = get_widget_list_item_index_asm(focused);
    const std::uint16_t bitmap_index = focused->bitmap_index;
    Widget *replacement = replace_widget(widget, widget->definition_tag_handle);
    if(replacement == nullptr) {
        return nullptr;
    }
    // The loop runs on past the position, since the full child count decides below what happens to
    // the focus.
    std::uint32_t child_count = 0;
    Widget *at_position = nullptr;
    for(Widget *child = replacement->child_widget; child != nullptr; child = child->next_widget) {
        if(child_count == position) {
            at_position = child;
        }
        child_count++;
    }
    // With 3 children, position 1 focuses the second child, position 3 equals the count and
    // returns here, and position 5 matches no child and falls back to the first.
    if(position == child_count) {
        return replacement; // the focus stays as the replacement left it
    }
    Widget *focus = at_position != nullptr ? at_position : replacement->child_widget;
    replacement->focused_child = focus;
    if(focus != nullptr) {
        focus->bitmap_index = bitmap_index;
    }
    return replacement;
}

void focus_widget(Widget *widget) {
    // Focus is set through the parent, so a widget without one is left alone, as is null.
    if(widget != nullptr && widget->parent_widget != nullptr) {
        focus_widget_asm(widget->parent_widget, widget);
    }
}

void open_pause_menu() {
    if(current_root_widget() != nullptr) {
        return;
    }
    static const char *singleplayer =
        reinterpret_cast<const char *>(stored_address(Memory::get_signature("singleplayer_pause_menu_tag_path")));
    static const char *multiplayer =
        reinterpret_cast<const char *>(stored_address(Memory::get_signature("multiplayer_pause_menu_tag_path")));
    // Any server type other than none selects the multiplayer menu.
    const char *path = network_game_get_server_type() != NETWORK_GAME_SERVER_NONE ? multiplayer : singleplayer;
    if(path == nullptr) {
        return;
    }
    if(const Tag *menu = get_tag(path, TAG_CLASS_UI_WIDGET_DEFINITION)) {
        create_widget_asm(menu->handle.handle, nullptr);
    }
}

} // namespace Vornelt::Engine
