#!/usr/bin/env python3
"""scripts/run plays a scenario on the stand-in's client or dedicated server and shows what happened; a
game that crashes or hangs ends the run within its timeout, with a clear message and what the game did
so far.

    run_script_test.py BUILD_FOLDER

Needs an X display (the tests run under scripts/with-display), so that the script starts no display and
no wineserver of its own beside the other tests."""
import os
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(sys.argv.pop(1)).resolve() if len(sys.argv) > 1 else ROOT / "build"
RUNS = BUILD / "test-runs" / "run_script_test"
# Long enough for a slow machine to get through the scenarios; the runs here end long before it.
GENEROUS = 600


def fresh(name):
    folder = RUNS / name
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    return folder


def run(*arguments):
    """scripts/run with the build as it is; its exit status, standard output and standard error."""
    environment = dict(os.environ, VORNELT_BUILD_DIR=str(BUILD))
    done = subprocess.run([str(ROOT / "scripts" / "run"), "--no-build", *arguments], env=environment,
                          capture_output=True, text=True, errors="replace", timeout=2 * GENEROUS)
    return done.returncode, done.stdout, done.stderr


class ScriptsRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.environ.get("DISPLAY"):
            raise AssertionError("needs the tests' X display: run it under scripts/with-display")

    def test_a_crash_in_a_plugin_ends_the_run_at_once_with_what_the_game_did(self):
        folder = fresh("crash")
        plugins = folder / "own-plugins"
        plugins.mkdir()
        shutil.copy(BUILD / "bin" / "fixture_crasher.dll", plugins)
        scenario = folder / "crash.txt"
        scenario.write_text("tick\nconsole echo before the crash\nconsole crasher_crash\ntick\nquit\n")
        status, output, errors = run("--game", str(folder / "game"), "--plugins", str(plugins),
                                     "--timeout", str(GENEROUS), str(scenario))
        self.assertNotEqual(status, 0)
        self.assertRegex(errors, r"run: the game crashed \(page fault on write access to 0x00000000 at "
                                 r"0x[0-9A-F]{8} in fixture_crasher\.dll\+0x[0-9A-F]+\)")
        self.assertNotIn("did not end within", errors)
        self.assertIn("console a=1.00 r=1.00 g=1.00 b=1.00: before the crash", output)
        self.assertIn("Initializing plugin fixture_crasher.dll", output)  # the framework's log
        self.assertNotIn("game tick 2", output)

    def test_a_game_that_does_not_end_is_stopped_after_the_timeout(self):
        folder = fresh("timeout")
        scenario = folder / "slow.txt"
        # Each read of the map takes a minute: however far the game got before the timeout, it ends there
        # and shows what it did until then.
        scenario.write_text("tick\nconsole echo waiting\nmap_read_delay 60000\nmap bloodgulch\nquit\n")
        status, output, errors = run("--game", str(folder / "game"), "--timeout", "3", str(scenario))
        self.assertEqual(status, 124)
        self.assertIn("run: the game did not end within 3 s and was stopped", errors)
        transcript = folder / "game" / "transcript.txt"
        done = transcript.read_text(errors="replace") if transcript.exists() else ""
        shown = output.split("== transcript of the stand-in game (" + str(transcript) + ")\n", 1)
        self.assertEqual(len(shown), 2, output)
        self.assertTrue(shown[1].startswith(done if done else "(none)"), output)
        self.assertNotIn("map bloodgulch loaded", output)

    def test_the_server_plays_its_own_scenario(self):
        folder = fresh("server")
        status, output, errors = run("--server", "--game", str(folder / "game"), "--timeout", str(GENEROUS))
        self.assertEqual(status, 0, errors)
        self.assertIn("playing " + str(ROOT / "examples" / "scenarios" / "server.txt") + " on the stand-in's server",
                      output)
        self.assertIn("game start bloodgulch (dedicated server)", output)
        self.assertIn("chat shown: Hello from a player", output)
        self.assertIn("loading dedicated server...", output)  # the framework's log
        self.assertIn("Refused the console line \"frobnicate\"", output)  # Console Guard's
        self.assertIn("== the game exited with code 0", output)


if __name__ == "__main__":
    unittest.main()
