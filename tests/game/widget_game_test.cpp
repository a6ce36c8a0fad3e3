// Widgets inside a stand-in game (built for each side) that has loaded the map "ui_test": the game builds
// widget trees from its "DeLa" definitions, and the framework finds, opens, replaces, reloads and
// focuses widgets through the game's own functions. Every link of a changed tree is checked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <vornelt/engine/network_game.hpp>
#include <vornelt/engine/user_interface.hpp>

#include "game/widgets.hpp"
#include "user_interface_test_support.hpp"

extern "C" {
extern std::uint16_t game_network_server_type;
extern void *game_widget_globals[8];
extern std::uint8_t game_widget_event_globals[];
extern std::uint8_t game_widget_cursor_globals[];
}

namespace {

using namespace Vornelt::Engine;
using namespace VorneltTest;

const std::string main_menu = "ui\\shell\\main_menu\\main_menu";
const std::string buttons = "ui\\shell\\main_menu\\buttons";
const std::string button = "ui\\shell\\main_menu\\button";
const std::string quit = "ui\\shell\\main_menu\\quit";
const std::string logo = "ui\\shell\\main_menu\\logo";
const std::string settings = "ui\\shell\\settings";
const std::string solo_pause_menu = "ui\\shell\\solo_game\\pause_menu\\pause_menu";
const std::string multiplayer_pause_menu = "ui\\shell\\multiplayer_game\\pause_menu\\pause_menu";

ResourceHandle definition(const std::string &path) {
    return loaded_tag(TAG_CLASS_UI_WIDGET_DEFINITION, path).handle;
}

Widget *root_widget() {
    return get_widget_globals()->root_widget;
}

/// The children of a widget, along its first child's next links.
std::vector<Widget *> children_of(const Widget *widget) {
    std::vector<Widget *> children;
    for(Widget *child = widget->child_widget; child != nullptr; child = child->next_widget) {
        children.push_back(child);
    }
    return children;
}

/// Checks that a widget's children are linked both ways, belong to it and have the given definitions.
void expect_children(const Widget *widget, const std::vector<std::string> &paths) {
    const std::vector<Widget *> children = children_of(widget);
    ASSERT_EQ(children.size(), paths.size());
    for(std::size_t i = 0; i < children.size(); i++) {
        SCOPED_TRACE(paths[i]);
        EXPECT_EQ(children[i]->definition_tag_handle, definition(paths[i]));
        EXPECT_EQ(children[i]->parent_widget, widget);
        EXPECT_EQ(children[i]->previous_widget, i == 0 ? nullptr : children[i - 1]);
    }
}

/// The widgets of the main menu as the game builds it.
struct MainMenu {
    Widget *root, *buttons, *logo, *first_button, *second_button, *quit, *quit_button, *logo_button;

    static MainMenu open() {
        Widget *root = open_widget(definition(main_menu), false);
        MainMenu menu{root};
        std::vector<Widget *> top = children_of(root);
        menu.buttons = top.at(0);
        menu.logo = top.at(1);
        std::vector<Widget *> list = children_of(menu.buttons);
        menu.first_button = list.at(0);
        menu.second_button = list.at(1);
        menu.quit = list.at(2);
        menu.quit_button = children_of(menu.quit).at(0);
        menu.logo_button = children_of(menu.logo).at(0);
        return menu;
    }
};

class Widgets : public testing::Test {
protected:
    static void SetUpTestSuite() { start_game_with_user_interface_map(); }

    void SetUp() override {
        close_widget();
        game_network_server_type = 0;
        ASSERT_EQ(root_widget(), nullptr);
        ASSERT_EQ(Standin::game_widgets_in_use(), 0U);
    }
};

TEST_F(Widgets, TheGlobalsAreTheGames) {
    EXPECT_EQ(static_cast<void *>(get_widget_globals()), static_cast<void *>(game_widget_globals));
    EXPECT_EQ(static_cast<void *>(get_widget_event_globals()), static_cast<void *>(game_widget_event_globals));
    EXPECT_EQ(static_cast<void *>(get_widget_cursor_globals()), static_cast<void *>(game_widget_cursor_globals));
}

TEST_F(Widgets, OpeningBuildsTheTreeOfTheDefinitions) {
    MainMenu menu = MainMenu::open();
    ASSERT_NE(menu.root, nullptr);
    EXPECT_EQ(root_widget(), menu.root);
    EXPECT_EQ(menu.root->parent_widget, nullptr);
    EXPECT_EQ(menu.root->definition_tag_handle, definition(main_menu));
    EXPECT_EQ(menu.root->left_bound, 20);
    EXPECT_EQ(menu.root->top_bound, 10);
    expect_children(menu.root, {buttons, logo});
    expect_children(menu.buttons, {button, button, quit});
    expect_children(menu.quit, {button});
    EXPECT_EQ(menu.buttons->type, UI_WIDGET_TYPE_COLUMN_LIST);
    EXPECT_EQ(menu.buttons->focused_child, menu.first_button);
    EXPECT_EQ(menu.second_button->top_bound, 30);
    EXPECT_EQ(Standin::game_widgets_in_use(), 8U);

    // Without keep the root goes, with all below it; a definition the map lacks opens nothing.
    Widget *settings_screen = open_widget(definition(settings), false);
    ASSERT_NE(settings_screen, nullptr);
    EXPECT_EQ(root_widget(), settings_screen);
    EXPECT_EQ(Standin::game_widgets_in_use(), 5U);
    EXPECT_EQ(open_widget(ResourceHandle{0x1234FFFF}, false), nullptr);
    EXPECT_EQ(root_widget(), nullptr);
    EXPECT_EQ(Standin::game_widgets_in_use(), 0U);
}

TEST_F(Widgets, KeepOpensFromTheRoot) {
    // With no root widget, keep has nothing to keep: the widget stands alone.
    Widget *alone = open_widget(definition(settings), true);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(root_widget(), alone);
    EXPECT_EQ(alone->parent_widget, nullptr);

    Widget *kept = open_widget(definition(quit), true);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(root_widget(), alone);
    EXPECT_EQ(kept->parent_widget, alone);
    expect_children(alone, {button, button, quit, quit});
    EXPECT_EQ(children_of(alone).back(), kept);
    EXPECT_EQ(alone->focused_child, kept);
}

TEST_F(Widgets, FindWidgetsStopsAtAMatchAndItsLaterSiblings) {
    EXPECT_TRUE(find_widgets(definition(button), false).empty()); // no root widget
    EXPECT_EQ(find_widget(definition(button)), nullptr);
    MainMenu menu = MainMenu::open();
    struct Case {
        const char *name;
        const std::string &path;
        bool first_only;
        Widget *root;
        std::vector<Widget *> found;
    };
    const Case cases[] = {
        // The first button matches: its sibling of the same definition and the quit button's own button
        // are not visited; the logo, the next sibling of the list, is.
        {"all buttons", button, false, nullptr, {menu.first_button, menu.logo_button}},
        {"first button only", button, true, nullptr, {menu.first_button}},
        {"from the second button", button, false, menu.second_button, {menu.second_button}},
        {"from the quit button", button, false, menu.quit, {menu.quit_button}},
        {"from the logo", button, false, menu.logo, {menu.logo_button}},
        {"the list", buttons, false, nullptr, {menu.buttons}},
        {"quit", quit, false, nullptr, {menu.quit}},
        {"the root itself", main_menu, true, nullptr, {menu.root}},
        {"a definition not open", settings, false, nullptr, {}},
    };
    for(const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find_widgets(definition(c.path), c.first_only, c.root), c.found);
    }
    // The game's own search goes on past a match's siblings' subtrees in the same order.
    EXPECT_EQ(find_widget(definition(button)), menu.first_button);
    EXPECT_EQ(find_widget(definition(button), menu.quit), menu.quit_button);
    EXPECT_EQ(find_widget(definition(logo)), menu.logo);
    EXPECT_EQ(find_widget(definition(settings)), nullptr);
}

TEST_F(Widgets, ReplacingTakesTheOldWidgetsPlace) {
    MainMenu menu = MainMenu::open();
    menu.second_button->left_bound = -7;
    menu.second_button->top_bound = 99;

    // A middle child: its neighbours and bounds pass to the replacement; the old one is freed.
    Widget *replacement = replace_widget(menu.second_button, definition(quit));
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(replacement->definition_tag_handle, definition(quit));
    EXPECT_EQ(replacement->parent_widget, menu.buttons);
    EXPECT_EQ(replacement->previous_widget, menu.first_button);
    EXPECT_EQ(replacement->next_widget, menu.quit);
    EXPECT_EQ(menu.first_button->next_widget, replacement);
    EXPECT_EQ(menu.quit->previous_widget, replacement);
    EXPECT_EQ(menu.buttons->child_widget, menu.first_button);
    EXPECT_EQ(menu.buttons->focused_child, menu.first_button);
    EXPECT_EQ(replacement->left_bound, -7);
    EXPECT_EQ(replacement->top_bound, 99);
    EXPECT_EQ(replacement->focused_child, nullptr); // not a column list
    expect_children(replacement, {button});
    EXPECT_EQ(menu.second_button->definition_tag_handle.handle, 0xFFFFFFFF);
    expect_children(menu.buttons, {button, quit, quit});

    // The first and focused child: the parent's first and focused child become the replacement.
    Widget *first = replace_widget(menu.first_button, definition(logo));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(menu.buttons->child_widget, first);
    EXPECT_EQ(menu.buttons->focused_child, first);
    EXPECT_EQ(first->previous_widget, nullptr);
    EXPECT_EQ(first->next_widget, replacement);
    EXPECT_EQ(replacement->previous_widget, first);

    // The root: a column list focuses its first child, and becomes the root.
    const std::size_t in_use = Standin::game_widgets_in_use();
    Widget *root = replace_widget(menu.root, definition(solo_pause_menu));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root_widget(), root);
    EXPECT_EQ(root->parent_widget, nullptr);
    EXPECT_EQ(root->previous_widget, nullptr);
    EXPECT_EQ(root->next_widget, nullptr);
    EXPECT_EQ(root->focused_child, root->child_widget);
    EXPECT_EQ(root->left_bound, 20);
    expect_children(root, {button, button});
    EXPECT_EQ(Standin::game_widgets_in_use(), in_use - 10 + 3);

    // Nothing to replace, or nothing to replace it with: nothing changes.
    EXPECT_EQ(replace_widget(nullptr, definition(quit)), nullptr);
    EXPECT_EQ(replace_widget(root, ResourceHandle{0xFFFFFFFF}), nullptr);
    EXPECT_EQ(root_widget(), root);
    expect_children(root, {button, button});
}

TEST_F(Widgets, ReloadingRestoresTheFocusByPosition) {
    // Position inside the children: the same position is focused again, with its bitmap index.
    MainMenu menu = MainMenu::open();
    focus_widget(menu.quit);
    ASSERT_EQ(menu.buttons->focused_child, menu.quit);
    menu.quit->bitmap_index = 7;
    Widget *list = reload_widget(menu.buttons);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(menu.root->child_widget, list);
    EXPECT_EQ(list->next_widget, menu.logo);
    EXPECT_EQ(menu.logo->previous_widget, list);
    expect_children(list, {button, button, quit});
    EXPECT_EQ(list->focused_child, children_of(list).at(2));
    EXPECT_EQ(list->focused_child->bitmap_index, 7);
    EXPECT_EQ(children_of(list).at(0)->bitmap_index, 0);

    // Position equal to the child count (the root had a widget more, opened from it): the focus stays
    // as the replacement left it; a container's replacement focuses nothing.
    Widget *extra = open_widget(definition(settings), true);
    ASSERT_EQ(menu.root->focused_child, extra);
    extra->bitmap_index = 5;
    Widget *root = reload_widget(menu.root);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root_widget(), root);
    expect_children(root, {buttons, logo});
    EXPECT_EQ(root->focused_child, nullptr);

    // Position beyond the child count: the first child is focused, with the bitmap index.
    open_widget(definition(settings), true);
    Widget *last = open_widget(definition(quit), true);
    ASSERT_EQ(root->focused_child, last);
    last->bitmap_index = 3;
    Widget *again = reload_widget(root);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->focused_child, again->child_widget);
    EXPECT_EQ(again->child_widget->bitmap_index, 3);

    // No focused child: replaced, nothing more.
    Widget *logo_widget = children_of(again).at(1);
    logo_widget->focused_child = nullptr;
    Widget *plain = reload_widget(logo_widget);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->focused_child, nullptr);
    expect_children(plain, {button});
    EXPECT_EQ(reload_widget(nullptr), nullptr);
}

TEST_F(Widgets, FocusAndThePauseMenu) {
    MainMenu menu = MainMenu::open();
    focus_widget(menu.second_button);
    EXPECT_EQ(menu.buttons->focused_child, menu.second_button);
    focus_widget(menu.root); // no parent: nothing
    EXPECT_EQ(menu.root->focused_child, menu.buttons);
    focus_widget(nullptr);

    // The pause menu opens only when no widget is open.
    open_pause_menu();
    EXPECT_EQ(root_widget(), menu.root);
    close_widget();
    EXPECT_EQ(root_widget(), nullptr);
    EXPECT_EQ(Standin::game_widgets_in_use(), 0U);

    struct Case {
        std::uint16_t server_type;
        const std::string &menu;
    };
    const Case cases[] = {{0, solo_pause_menu}, {1, multiplayer_pause_menu}, {2, multiplayer_pause_menu}};
    for(const Case &c : cases) {
        SCOPED_TRACE(c.server_type);
        game_network_server_type = c.server_type;
        open_pause_menu();
        ASSERT_NE(root_widget(), nullptr);
        EXPECT_EQ(root_widget()->definition_tag_handle, definition(c.menu));
        EXPECT_EQ(root_widget()->parent_widget, nullptr);
        close_widget();
    }
}

} // namespace
