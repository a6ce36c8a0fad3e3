#!/usr/bin/env python3
"""Generates the Lua event list (C++) from src/plugins/lua/events/lua_event_table.def.

    generate_lua_event_table.py DEFINITIONS OUTPUT

The definition file holds one event a line: its Lua name, its event type, its argument count rule
and the fields of its `args` table (key:kind:source). For each event the generator writes the native
functions of its table in Vornelt.event (lua_event_<name>_subscribe, _remove_listener,
_remove_all_listeners), its cancel function (lua_event_<name>_cancel), the pusher of its arguments,
the body of its native listeners (lua_dispatch_<name>_event), its entry of the event list, and the
subscription of its four native listeners. Before writing anything it checks the rows against the
fixed list of events and the known kinds of argument. Errors name the file and line.
"""
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from generated_file import write_if_changed  # noqa: E402

# The fixed contract: the Lua names, in the order of their tables, and the event type of each.
EXPECTED_EVENTS = [
    ("tick", "TickEvent"),
    ("frame", "FrameEvent"),
    ("mapFileLoad", "MapFileLoadEvent"),
    ("serverConnect", "ServerConnectEvent"),
    ("camera", "CameraEvent"),
    ("gameInput", "GameInputEvent"),
    ("mapLoad", "MapLoadEvent"),
    ("uiRender", "UIRenderEvent"),
    ("hudRender", "HUDRenderEvent"),
    ("postCarnageReportRender", "PostCarnageReportRenderEvent"),
    ("hudElementBitmapRender", "HUDElementBitmapRenderEvent"),
    ("widgetBackgroundRender", "WidgetBackgroundRenderEvent"),
    ("navpointsRender", "NavPointsRenderEvent"),
]

# Kinds of argument: the pusher of lua_event_arguments.hpp that each one calls, and whether the value
# is a proxy of a record that lives only while the event is being dispatched.
KINDS = {
    "unsigned": ("push_unsigned", False),
    "boolean": ("push_boolean", False),
    "text": ("push_text", False),
    "ip_address": ("push_ip_address", False),
    "password": ("push_password", False),
    "input_device": ("push_input_device", False),
    "input_button": ("push_input_button", False),
    "camera_type": ("push_camera_type", False),
    "camera_data": ("push_camera_data", False),
    "widget": ("push_widget", False),
    "bitmap_data": ("push_bitmap_data", False),
    "render_vertices": ("push_render_vertices", True),
}

COUNT_RULES = {"exact": "false", "extra": "true"}

KEY = re.compile(r"[a-z][A-Za-z0-9]*$")
SOURCE = re.compile(r"args(\.[a-z_][a-z0-9_]*)?$")


class DefinitionError(Exception):
    pass


def snake_case(name):
    return re.sub(r"([A-Z])", r"_\1", name).lower()


def parse(path):
    events = []
    for number, line in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        text = line.split("#", 1)[0].split()
        if not text:
            continue
        where = f"{path}:{number}"
        if len(text) < 3:
            raise DefinitionError(f"{where}: expected a Lua name, an event type and a count rule")
        name, event_type, count, *fields = text
        if count not in COUNT_RULES:
            raise DefinitionError(f"{where}: count rule {count!r} is neither exact nor extra")
        arguments = []
        keys = set()
        for field in fields:
            parts = field.split(":")
            if len(parts) != 3:
                raise DefinitionError(f"{where}: field {field!r} is not key:kind:source")
            key, kind, source = parts
            if not KEY.match(key):
                raise DefinitionError(f"{where}: field key {key!r} is not a camelCase name")
            if key in keys:
                raise DefinitionError(f"{where}: field {key!r} appears twice")
            keys.add(key)
            if kind not in KINDS:
                raise DefinitionError(f"{where}: unknown kind {kind!r} (known: {', '.join(sorted(KINDS))})")
            if not SOURCE.match(source):
                raise DefinitionError(f"{where}: source {source!r} is not args or args.<member>")
            arguments.append((key, kind, source))
        events.append({"name": name, "type": event_type, "extra": COUNT_RULES[count],
                       "arguments": arguments, "where": where})

    found = [(event["name"], event["type"]) for event in events]
    if found != EXPECTED_EVENTS:
        for index, (expected, event) in enumerate(zip(EXPECTED_EVENTS, events + [None] * len(EXPECTED_EVENTS))):
            if event is None:
                raise DefinitionError(f"{path}: event {index + 1} ({expected[0]} {expected[1]}) is missing")
            if (event["name"], event["type"]) != expected:
                raise DefinitionError(f"{event['where']}: expected {expected[0]} {expected[1]}, found "
                                      f"{event['name']} {event['type']}")
        raise DefinitionError(f"{events[len(EXPECTED_EVENTS)]['where']}: no further event is known")
    return events


def generate(events, definitions_name):
    out = [
        f"// Generated by tools/codegen/generate_lua_event_table.py from {definitions_name}; do not edit.",
        "#include <cstdint>",
        "#include <cstring>",
        "",
        "#include <vornelt/events.hpp>",
        "",
        '#include "plugins/lua/events/lua_event_arguments.hpp"',
        '#include "plugins/lua/events/lua_event_dispatch.hpp"',
        '#include "plugins/lua/events/lua_event_list.hpp"',
        '#include "plugins/lua/events/lua_listener_census.hpp"',
        '#include "plugins/lua/events/lua_event_subscription.hpp"',
        "",
        "namespace Vornelt::Plugins {",
        "",
        "namespace {",
        "",
    ]
    for event in events:
        snake = snake_case(event["name"])
        event["snake"] = snake
        for function in ("subscribe", "remove_listener", "remove_all_listeners", "cancel"):
            out.append(f"int lua_event_{snake}_{function}(lua_State *state);")
    out.append("")

    for index, event in enumerate(events):
        snake, name = event["snake"], event["name"]
        scoped = [key for key, kind, _ in event["arguments"] if KINDS[kind][1]]
        keys = "".join(f'"{key}", ' for key in scoped)
        out.append(f"constexpr const char *{snake}_scoped_arguments[] = {{{keys}nullptr}};")
        out.append(f'const LuaEvent lua_event_{snake}{{{index}, "{name}", {event["extra"]}, lua_event_{snake}_subscribe, '
                   f"lua_event_{snake}_remove_listener, lua_event_{snake}_remove_all_listeners, "
                   f"lua_event_{snake}_cancel, {snake}_scoped_arguments, "
                   f"Event::waiting_count<Event::{event['type']}>}};")
    out.append("")

    for event in events:
        snake, event_type = event["snake"], f"Event::{event['type']}"
        out += [
            f"// {event['name']}",
            f"int lua_event_{snake}_subscribe(lua_State *state) {{",
            f"    return lua_event_subscribe(state, lua_event_{snake});",
            "}",
            f"int lua_event_{snake}_remove_listener(lua_State *state) {{",
            f"    return lua_event_remove_listener(state, lua_event_{snake});",
            "}",
            f"int lua_event_{snake}_remove_all_listeners(lua_State *state) {{",
            f"    return lua_event_remove_all_listeners(state, lua_event_{snake});",
            "}",
            f"int lua_event_{snake}_cancel(lua_State *state) {{",
            f"    return lua_event_cancel<{event_type}>(state, lua_event_{snake});",
            "}",
            f"void push_{snake}_arguments(lua_State *state, [[maybe_unused]] const {event_type} &event) {{",
            f"    lua_createtable(state, 0, {len(event['arguments'])});",
        ]
        for key, kind, source in event["arguments"]:
            out.append(f"    {KINDS[kind][0]}(state, event.{source});")
            out.append(f'    lua_setfield(state, -2, "{key}");')
        out += [
            "}",
            f"void lua_dispatch_{snake}_event({event_type} &event, Event::EventPriority priority) {{",
            f"    dispatch_lua_event(event, priority, lua_event_{snake}, push_{snake}_arguments);",
            "}",
            "",
        ]

    out += [
        "/// Subscribes the four native listeners of event type T, from the highest priority to the lowest. A",
        "/// dispatch of T passes one over while no state waits for its event and priority (the census counts",
        "/// them in the event system's waiting count of T at that priority).",
        "template <typename T, void (*Dispatch)(T &, Event::EventPriority)>",
        "void subscribe_dispatchers() {",
        "    for(Event::EventPriority priority : {Event::EVENT_PRIORITY_HIGHEST, Event::EVENT_PRIORITY_ABOVE_DEFAULT,",
        "                                         Event::EVENT_PRIORITY_DEFAULT, Event::EVENT_PRIORITY_LOWEST}) {",
        "        Event::add_waiting_listener<T>([priority](T &event) { Dispatch(event, priority); }, priority);",
        "    }",
        "}",
        "",
        "} // namespace",
        "",
        "const LuaEvent *const lua_events[] = {",
    ]
    out += [f"    &lua_event_{event['snake']}," for event in events]
    out += [
        "};",
        f"const std::size_t lua_event_count = {len(events)};",
        f"static_assert(census_event_count == {len(events)});",
        "",
        "std::size_t lua_event_index(const char *name) noexcept {",
        "    std::size_t index = 0;",
        "    while(index < lua_event_count && std::strcmp(lua_events[index]->name, name) != 0) {",
        "        index++;",
        "    }",
        "    return index;",
        "}",
        "",
        "void subscribe_lua_event_dispatchers() {",
    ]
    out += [f"    subscribe_dispatchers<Event::{event['type']}, lua_dispatch_{event['snake']}_event>();"
            for event in events]
    out += ["}", "", "} // namespace Vornelt::Plugins", ""]
    return "\n".join(out)


def main(arguments):
    if len(arguments) != 3:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    definitions, output = arguments[1], Path(arguments[2])
    try:
        events = parse(definitions)
    except DefinitionError as error:
        print(f"error: {error}", file=sys.stderr)
        return 1
    text = generate(events, Path(definitions).name)
    write_if_changed(output, text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
