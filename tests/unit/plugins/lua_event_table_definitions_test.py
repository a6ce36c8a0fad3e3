#!/usr/bin/env python3
"""The Lua event list generator refuses definition files that break the list's fixed contract."""
import sys
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[3]
GENERATOR = ROOT / "tools" / "codegen" / "generate_lua_event_table.py"
sys.path.insert(0, str(ROOT / "tools" / "codegen"))
from run_generator import run_generator  # noqa: E402
DEFINITIONS = (ROOT / "src" / "plugins" / "lua" / "events" / "lua_event_table.def").read_text(encoding="utf-8")


def generate(text):
    return run_generator(GENERATOR, "lua_event_table.def", text)


def line_number(text, start):
    return next(number for number, line in enumerate(text.splitlines(), 1) if line.startswith(start))


class LuaEventTableDefinitions(unittest.TestCase):
    def test_the_committed_file_generates_every_event(self):
        code, errors, output = generate(DEFINITIONS)
        self.assertEqual(code, 0, errors)
        self.assertIn("int lua_event_map_file_load_subscribe(lua_State *state) {", output)
        self.assertIn("int lua_event_navpoints_render_remove_all_listeners(lua_State *state) {", output)
        self.assertIn("void lua_dispatch_post_carnage_report_render_event(Event::PostCarnageReportRenderEvent &event,",
                      output)
        self.assertIn('const LuaEvent lua_event_game_input{5, "gameInput", true,', output)
        self.assertIn('widget_background_render_scoped_arguments[] = {"vertices", nullptr};', output)
        self.assertIn("push_input_button(state, event.args);", output)
        self.assertIn("const std::size_t lua_event_count = 13;", output)

    def test_broken_rows_are_refused_with_their_line(self):
        tick = line_number(DEFINITIONS, "tick ")
        camera = line_number(DEFINITIONS, "camera ")
        cases = [
            (DEFINITIONS.replace("tickCount:unsigned:", "tickCount:number:"), f":{tick}: unknown kind 'number'"),
            (DEFINITIONS.replace("tickCount:unsigned:", "TickCount:unsigned:"), f":{tick}: field key 'TickCount'"),
            (DEFINITIONS.replace("deltaTimeMs:unsigned:args.delta_time_ms", "tickCount:unsigned:args.delta_time_ms"),
             f":{tick}: field 'tickCount' appears twice"),
            (DEFINITIONS.replace("args.tick_count", "tick_count"), f":{tick}: source 'tick_count'"),
            (DEFINITIONS.replace("gameInput                GameInputEvent                 extra",
                                 "gameInput                GameInputEvent                 some"),
             "count rule 'some'"),
            (DEFINITIONS.replace("CameraEvent   ", "CameraEvents  "), f":{camera}: expected camera CameraEvent"),
            (DEFINITIONS.replace("navpointsRender", "# navpointsRender"), "event 13 (navpointsRender"),
            (DEFINITIONS + "extraEvent  ExtraEvent  exact\n", "no further event is known"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                code, errors, output = generate(text)
                self.assertEqual(code, 1)
                self.assertIn(message, errors)
                self.assertEqual(output, "")


if __name__ == "__main__":
    unittest.main()
