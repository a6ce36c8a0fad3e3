#!/usr/bin/env python3
"""scripts/run plays a scenario on the stand-in's client or dedicated server and shows what happened; a
game that crashes or hangs ends the run within its timeout, with a clear message and what the game did
so far; a game ended from outside says so; a run that its user stops ends at once and leaves nothing;
only the logs that the run wrote are shown. Each run has a
Wine of its own (scripts/with-display): two runs at once, and a run beside a CTest run, leave each other
alone, and a run leaves nothing in the user's home.

    run_script_test.py BUILD_FOLDER

Needs an X display (the tests run under scripts/with-display); the runs side by side start displays of
their own, as runs from a shell do."""
import fcntl
import os
import pwd
import signal
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import script_processes
from script_processes import alive, children, descendants, end_all, environment_of, game_process, \
    processes_of, wine_server

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(sys.argv.pop(1)).resolve() if len(sys.argv) > 1 else ROOT / "build"
RUNS = BUILD / "test-runs" / "run_script_test"
# Long enough for a slow machine to get through the scenarios; the runs here end long before it.
GENEROUS = 600
# Long enough for a slow machine to end a run that was told to stop, and far shorter than its timeout.
STOPPING = 60


def fresh(name):
    folder = RUNS / name
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    return folder


def environment(own_display=False, **changes):
    """The tests' environment for a script, with `changes` (None: without that variable); with
    `own_display`, without the tests' display, as in a shell that has none (the script then starts an Xvfb
    of its own)."""
    variables = dict(os.environ, VORNELT_BUILD_DIR=str(BUILD))
    for name, value in changes.items():
        if value is None:
            variables.pop(name, None)
        else:
            variables[name] = value
    if own_display:
        variables.pop("DISPLAY", None)
    return variables


class Started:
    """scripts/run started in the background; with `own_session`, as from a terminal in a session of its
    own (a shell's job or a CI job), whose process group is its alone. Its output goes into files, not
    pipes: a program that the run left behind would hold a pipe open."""

    def __init__(self, *arguments, own_session=False, **environment_changes):
        self.out = tempfile.TemporaryFile("w+", errors="replace")
        self.err = tempfile.TemporaryFile("w+", errors="replace")
        self.process = subprocess.Popen([str(ROOT / "scripts" / "run"), "--no-build", *arguments],
                                        env=environment(**environment_changes), stdin=subprocess.DEVNULL,
                                        stdout=self.out, stderr=self.err, start_new_session=own_session,
                                        preexec_fn=script_processes.as_from_a_terminal if own_session else None)

    def finish(self):
        """Its exit status, standard output and standard error, once it has ended."""
        status = self.process.wait(timeout=2 * GENEROUS)
        for stream in (self.out, self.err):
            stream.seek(0)
        output, errors = self.out.read(), self.err.read()
        self.out.close()
        self.err.close()
        return status, output, errors


def run(*arguments, **environment_changes):
    """scripts/run with the build as it is; its exit status, standard output and standard error."""
    return Started(*arguments, **environment_changes).finish()


def wait_for(condition, what, process=None, seconds=GENEROUS):
    """Waits until `condition()` holds, for as long as a slow machine might need."""
    script_processes.wait_for(condition, what, seconds, process)


def waiting_scenario(folder, name):
    """A scenario whose game waits, once it has said NAME waits, until the test makes the file `go` in its
    game folder."""
    scenario = folder / f"{name}.txt"
    scenario.write_text(f"tick\nconsole echo {name} waits\nwait_for_file go\nconsole echo {name} goes on\n"
                        "tick\nquit\n")
    return scenario


def waits(game, name):
    transcript = game / "transcript.txt"
    return transcript.exists() and f"b=1.00: {name} waits" in transcript.read_text(errors="replace") and \
        "waiting for the file go" in transcript.read_text(errors="replace")


def lock_is_free(path):
    with open(path, "a") as file:
        try:
            fcntl.flock(file, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            return False
        fcntl.flock(file, fcntl.LOCK_UN)
        return True


def expect_green(case, result, name):
    status, output, errors = result
    case.assertEqual(status, 0, errors)
    case.assertIn(f"b=1.00: {name} goes on", output)
    case.assertIn("game quit", output)
    case.assertIn("== the game exited with code 0", output)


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

    def test_a_game_killed_as_it_ended_gives_its_own_code_and_the_runs_word_alone(self):
        # Wine kills a game that takes over half a second to tear down its libraries, after it has quit;
        # this one waits in a plugin's end until the test kills it there. What the run says of it is all
        # that is said: no line of the shell's about the kill stands above it.
        folder = fresh("killed_as_it_ended")
        game = folder / "game"
        plugins = folder / "own-plugins"
        plugins.mkdir()
        shutil.copy(BUILD / "bin" / "fixture_crasher.dll", plugins)
        scenario = folder / "hang_at_exit.txt"
        scenario.write_text("tick\nconsole crasher_hang_at_exit\nconsole echo quits\nquit\n")
        started = Started("--game", str(game), "--plugins", str(plugins), "--timeout", str(GENEROUS), str(scenario))
        transcript = game / "transcript.txt"
        wait_for(lambda: transcript.exists() and "game ends with code 0" in transcript.read_text(errors="replace")
                 and game_process(game), "the game has quit and is ending", started.process)
        os.kill(game_process(game), signal.SIGKILL)
        status, output, errors = started.finish()
        self.assertEqual(status, 0, errors)
        self.assertEqual(errors, "run: the game quit, then its process was killed while it ended (signal KILL)\n")
        self.assertIn("b=1.00: quits", output)
        self.assertIn("== the game exited with code 0", output)

    def test_a_game_that_does_not_end_is_stopped_after_the_timeout(self):
        folder = fresh("timeout")
        scenario = folder / "slow.txt"
        # Each read of the map takes a minute: however far the game got before the timeout, it ends there
        # and shows what it did until then.
        scenario.write_text("tick\nconsole echo waiting\nmap_read_delay 60000\nmap bloodgulch\nquit\n")
        status, output, errors = run("--game", str(folder / "game"), "--timeout", "3", str(scenario))
        self.assertEqual(status, 124, errors + output)
        self.assertIn("run: the game did not end within 3 s and was stopped", errors)
        transcript = folder / "game" / "transcript.txt"
        done = transcript.read_text(errors="replace") if transcript.exists() else ""
        shown = output.split("== transcript of the stand-in game (" + str(transcript) + ")\n", 1)
        self.assertEqual(len(shown), 2, output)
        self.assertTrue(shown[1].startswith(done if done else "(none)"), output)
        self.assertNotIn("map bloodgulch loaded", output)
        self.assertIsNone(game_process(folder / "game"), "the game has ended with the run")

    def test_a_game_ended_from_outside_says_so(self):
        folder = fresh("ended")
        game = folder / "game"
        started = Started("--game", str(game), "--timeout", str(GENEROUS), str(waiting_scenario(folder, "ended")))
        wait_for(lambda: waits(game, "ended") and game_process(game), "the game waits", started.process)
        os.kill(game_process(game), signal.SIGKILL)
        status, output, errors = started.finish()
        self.assertEqual(status, 137)
        self.assertIn("run: the game was ended from outside (signal KILL); above is what it did until then", errors)
        self.assertNotIn("did not end within", errors)
        self.assertIn("b=1.00: ended waits", output)

        # The Wine server of the run ends under it (and the game with it, as it next asks the server for
        # something): the run's Wine says so.
        (game / "transcript.txt").unlink()
        started = Started("--game", str(game), "--timeout", str(GENEROUS), str(waiting_scenario(folder, "ended")))
        wait_for(lambda: waits(game, "ended") and game_process(game), "the game waits", started.process)
        prefix = environment_of(game_process(game))["WINEPREFIX"]
        self.assertTrue(prefix.startswith(str(BUILD / "wine-runs")), "a prefix of the run's own")
        os.kill(wine_server(prefix), signal.SIGKILL)
        (game / "go").touch()
        status, output, errors = started.finish()
        self.assertNotEqual(status, 0)
        self.assertIn("with-display: the Wine server of this run ended before the run did", errors)

    def test_a_command_that_outlives_its_wine_server_fails_its_run(self):
        # The command itself ends well, after the run's Wine server was ended under it.
        folder = fresh("server_ended")
        prefix_file, go = folder / "prefix", folder / "go"
        command = (f'echo "$VORNELT_WINEPREFIX" > "{prefix_file}.part" && mv "{prefix_file}.part" "{prefix_file}" '
                   f'&& while [ ! -e "{go}" ]; do sleep 0.1; done')
        with tempfile.TemporaryFile("w+", errors="replace") as out:
            started = subprocess.Popen([str(ROOT / "scripts" / "with-display"), "bash", "-c", command],
                                       env=environment(), stdout=out, stderr=subprocess.STDOUT)
            wait_for(prefix_file.exists, "the command runs", started)
            server = wine_server(prefix_file.read_text().strip())
            os.kill(server, signal.SIGKILL)
            wait_for(lambda: not alive(server), "the Wine server is gone", started)
            go.touch()
            status = started.wait(timeout=GENEROUS)
            out.seek(0)
            output = out.read()
        self.assertEqual(status, 1, output)
        self.assertIn("with-display: the Wine server of this run ended before the run did", output)

    def test_two_runs_at_once_leave_each_other_alone(self):
        folder = fresh("two")
        first = folder / "first"
        waiting = Started("--game", str(first), "--timeout", str(GENEROUS), str(waiting_scenario(folder, "first")),
                          own_display=True)
        wait_for(lambda: waits(first, "first"), "the first game waits", waiting.process)
        # The second runs from start to end, its Wine's end included, while the first waits.
        second = folder / "second"
        scenario = folder / "second.txt"
        scenario.write_text("tick\nconsole echo second goes on\nquit\n")
        expect_green(self, run("--game", str(second), "--timeout", str(GENEROUS), str(scenario), own_display=True),
                     "second")
        (first / "go").touch()
        expect_green(self, waiting.finish(), "first")

    def test_a_run_beside_a_ctest_run_leaves_its_tests_alone(self):
        folder = fresh("beside_ctest")
        # A CTest project of its own, whose test is a game of the build that waits: a test that runs while
        # the scripts/run beside it starts and ends.
        tests = folder / "ctest"
        game = tests / "game"
        game.mkdir(parents=True)
        scenario = waiting_scenario(folder, "tested")
        (tests / "CTestTestfile.cmake").write_text(
            f'add_test(waiting_game "{BUILD}/wine-run" "{BUILD}/bin/standin-server.exe" -path "Z:{game}" '
            f'--script "Z:{scenario}" --transcript "Z:{game}/transcript.txt")\n'
            f'set_tests_properties(waiting_game PROPERTIES WORKING_DIRECTORY "{game}")\n')
        ctest = subprocess.Popen([str(ROOT / "scripts" / "with-display"), "ctest", "--test-dir", str(tests),
                                  "--output-on-failure"], env=environment(own_display=True),
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        wait_for(lambda: waits(game, "tested"), "the tested game waits", ctest)
        run_scenario = folder / "run.txt"
        run_scenario.write_text("tick\nconsole echo run goes on\nquit\n")
        expect_green(self, run("--game", str(folder / "run-game"), "--timeout", str(GENEROUS), str(run_scenario),
                               own_display=True), "run")
        (game / "go").touch()
        output, _ = ctest.communicate(timeout=2 * GENEROUS)
        self.assertEqual(ctest.returncode, 0, output)
        self.assertIn("100% tests passed", output)
        transcript = (game / "transcript.txt").read_text(errors="replace")
        self.assertIn("b=1.00: tested goes on", transcript, "the tested game went on to its end")
        self.assertIn("game quit", transcript)

    def test_a_run_ended_by_a_signal_leaves_nothing_behind(self):
        """However a run of scripts/with-display ends, its Xvfb, its Wine server, the session's services,
        the game and the prefix end with it: a KILL to its process group (a CI time limit) or to its
        script alone, once the next run has started; a TERM at once, the game frozen or not."""

        def freeze_then_term(run, game):
            os.kill(game, signal.SIGSTOP)
            os.kill(run.pid, signal.SIGTERM)

        cases = [("its process group killed", lambda run, game: os.killpg(run.pid, signal.SIGKILL)),
                 ("its script alone killed", lambda run, game: os.kill(run.pid, signal.SIGKILL)),
                 ("a TERM to its frozen game's run", freeze_then_term)]
        for number, (what, end) in enumerate(cases):
            with self.subTest(what):
                folder = fresh(f"ended_run_{number}")
                game = folder / "game"
                game.mkdir()
                scenario = waiting_scenario(folder, "ended")
                output = tempfile.TemporaryFile()
                self.addCleanup(output.close)
                # In a session of its own, as a CI job's: its process group is its alone.
                run = subprocess.Popen([str(ROOT / "scripts" / "with-display"), str(BUILD / "wine-run"),
                                        str(BUILD / "bin" / "standin-client.exe"), "-path", f"Z:{game}", "--script",
                                        f"Z:{scenario}", "--transcript", f"Z:{game / 'transcript.txt'}"],
                                       cwd=game, env=environment(own_display=True), stdin=subprocess.DEVNULL,
                                       stdout=output, stderr=output, start_new_session=True)
                wait_for(lambda: waits(game, "ended") and game_process(game), "the game waits", run)
                process = game_process(game)
                prefix = environment_of(process)["WINEPREFIX"]
                xvfb = [child for child in children(run.pid)
                        if Path(f"/proc/{child}/cmdline").read_bytes().startswith(b"Xvfb")]
                self.assertEqual(len(xvfb), 1, "the run's own Xvfb")
                left = processes_of(prefix) + xvfb
                self.addCleanup(end_all, left)
                end(run, process)
                run.wait(timeout=GENEROUS)
                if "TERM" not in what:
                    subprocess.run([str(ROOT / "scripts" / "with-display"), "true"], env=environment(own_display=True),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True,
                                   timeout=GENEROUS)
                # What is killed is gone at once; its parent, if it lives, takes a moment to notice.
                wait_for(lambda: not any(alive(process) for process in left) and not Path(prefix).exists(),
                         f"nothing left of the run: {[p for p in left if alive(p)]} alive, prefix "
                         f"{'there' if Path(prefix).exists() else 'gone'}", seconds=60)
                self.assertEqual(processes_of(prefix), [])

    def test_a_run_stopped_by_its_user_ends_at_once_and_leaves_nothing(self):
        """Ctrl-C in a terminal (an INT to the process group of scripts/run), a TERM to the script and a KILL
        to its process group (a job runner's time limit) end the game, frozen or not, its Wine and its Xvfb
        within moments, not at the run's timeout; the script, where it lives to, says what stopped it after
        what the game did."""

        def frozen(end):
            def freeze_then_end(run, game):
                os.kill(game, signal.SIGSTOP)
                end(run, game)
            return freeze_then_end

        def ctrl_c(run, game):
            os.killpg(run.pid, signal.SIGINT)

        def term(run, game):
            os.kill(run.pid, signal.SIGTERM)

        def kill_group(run, game):
            os.killpg(run.pid, signal.SIGKILL)

        # What stops it, and the script's status and line (none: the script is killed).
        cases = [("Ctrl-C", ctrl_c, 130, "INT"),
                 ("Ctrl-C, the game frozen", frozen(ctrl_c), 130, "INT"),
                 ("a TERM to the script", term, 143, "TERM"),
                 ("a TERM to the script, the game frozen", frozen(term), 143, "TERM"),
                 ("a KILL to its process group, the game frozen", frozen(kill_group), -signal.SIGKILL, None)]
        for number, (what, end, expected_status, signal_name) in enumerate(cases):
            with self.subTest(what):
                folder = fresh(f"stopped_{number}")
                game = folder / "game"
                started = Started("--game", str(game), "--timeout", str(GENEROUS),
                                  str(waiting_scenario(folder, "stopped")), own_display=True, own_session=True)
                wait_for(lambda: waits(game, "stopped") and game_process(game), "the game waits", started.process)
                process = game_process(game)
                prefix = environment_of(process)["WINEPREFIX"]
                xvfb = descendants(started.process.pid, b"Xvfb")
                self.assertEqual(len(xvfb), 1, "the run's own Xvfb")
                left = processes_of(prefix) + xvfb
                self.addCleanup(end_all, left)
                end(started.process, process)
                script_processes.wait_for(lambda: started.process.poll() is not None, "scripts/run has ended",
                                          STOPPING)
                status, output, errors = started.finish()
                self.assertEqual(status, expected_status, errors)
                if signal_name:
                    self.assertIn(f"run: the run was stopped (signal {signal_name}); above is what the game did "
                                  "until then", errors)
                    self.assertNotIn("Killed", errors)
                    self.assertIn("b=1.00: stopped waits", output)
                    self.assertNotIn("stopped goes on", output)
                script_processes.wait_for(
                    lambda: not any(alive(process) for process in left) and not Path(prefix).exists(),
                    f"nothing left of the run: {[p for p in left if alive(p)]} alive, prefix "
                    f"{'there' if Path(prefix).exists() else 'gone'}", STOPPING)
                self.assertEqual(processes_of(prefix), [])

    def test_a_second_run_in_the_default_game_folder_refuses_while_the_first_plays(self):
        """While a run's game plays in the default game folder, a second run without --game refuses and
        leaves the folder whole: while the first run's script waits for its game, and after a KILL of that
        script alone, as its game plays on."""
        folder = fresh("default_folder")
        game = BUILD / "demo-game"
        lock = BUILD / "demo-game.lock"
        scenario = folder / "second.txt"
        scenario.write_text("tick\nconsole echo second goes on\nquit\n")
        self.addCleanup(lambda: game.is_dir() and (game / "go").touch())
        for script_killed in (False, True):
            with self.subTest("its script killed" if script_killed else "its script waiting"):
                # No transcript of an earlier run there says that the first game waits before it does.
                shutil.rmtree(game, ignore_errors=True)
                first = Started("--timeout", str(GENEROUS), str(waiting_scenario(folder, "first")))
                wait_for(lambda: waits(game, "first") and game_process(game), "the first game waits", first.process)
                process = game_process(game)
                if script_killed:
                    first.process.kill()
                    first.finish()
                status, output, errors = run("--timeout", str(GENEROUS), str(scenario))
                self.assertEqual(status, 2, output)
                self.assertIn(f"run: another run is playing in the default game folder {game}; give this one a "
                              "folder of its own with --game DIR", errors)
                self.assertNotIn("second goes on", output)
                self.assertTrue(waits(game, "first"), "the first game's transcript is there")
                (game / "go").touch()
                if script_killed:
                    wait_for(lambda: not alive(process), "the first game has ended")
                    transcript = (game / "transcript.txt").read_text(errors="replace")
                    self.assertIn("b=1.00: first goes on", transcript)
                    self.assertIn("game ends with code 0", transcript)
                    self.assertTrue((game / "vornelt" / "vornelt.log").exists(), "the first run's folder was left whole")
                    # What is left of the first run ends after its game, and the folder is free again.
                    wait_for(lambda: lock_is_free(lock), "the default game folder is free")
                else:
                    status, output, errors = first.finish()
                    expect_green(self, (status, output, errors), "first")
                    self.assertIn("== vornelt.log", output, "the first run's folder was left whole")

    def test_with_display_says_when_no_display_can_be_started(self):
        folder = fresh("no_display")
        programs = folder / "bin"
        programs.mkdir()
        # An Xvfb that cannot open a display ends without giving its number.
        (programs / "Xvfb").write_text("#!/bin/sh\necho 'cannot open a display' >&2\nexit 1\n")
        (programs / "Xvfb").chmod(0o755)
        done = subprocess.run([str(ROOT / "scripts" / "with-display"), "sh", "-c", 'echo "display $DISPLAY"'],
                              env=environment(own_display=True, PATH=f"{programs}:{os.environ['PATH']}"),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=GENEROUS)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("with-display: the X display could not be started: Xvfb gave no display number and ended",
                      done.stderr)
        self.assertNotIn("display", done.stdout, "the command did not run")

    def test_help_shows_the_usage_block_whole(self):
        done = subprocess.run([str(ROOT / "scripts" / "run"), "--help"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 2)
        lines = done.stderr.splitlines()
        self.assertTrue(lines[0].lstrip().startswith("scripts/run [--server] "), done.stderr)
        options = [line.split()[0] for line in lines if line.startswith("  -")]
        self.assertEqual(options, ["--server", "--plugins", "--game", "--timeout", "--no-build"], done.stderr)
        self.assertTrue(lines[-1].startswith("  --no-build "), done.stderr)
        self.assertFalse(any(line.startswith("#") for line in lines), done.stderr)

    def test_only_the_logs_that_the_run_wrote_are_shown(self):
        folder = fresh("logs")
        game = folder / "game"
        scenario = folder / "short.txt"
        scenario.write_text("tick 2\nconsole greeter_greet world 1\nquit\n")
        status, output, errors = run("--game", str(game), "--timeout", str(GENEROUS), str(scenario))
        self.assertEqual(status, 0, errors)
        self.assertIn("== vornelt.log", output)
        self.assertIn("== plugin log ", output)
        # A settings file that does not parse ends the game before the framework writes its log: the logs
        # of the run before are not this run's.
        (game / "drovane.ini").write_text("[halo\n")
        status, output, errors = run("--game", str(game), "--timeout", str(GENEROUS), str(scenario))
        self.assertNotEqual(status, 0)
        self.assertIn("INI file error", output)
        self.assertNotIn("== vornelt.log", output)
        self.assertNotIn("== plugin log ", output)
        self.assertIn("== no log: neither the framework nor a plugin wrote one in this run", output)

    def test_a_run_leaves_nothing_in_the_users_home(self):
        folder = fresh("home")
        home = folder / "home"
        home.mkdir()
        game = folder / "game"
        scenario = folder / "draws.txt"
        scenario.write_text("tick\nframe 3\nconsole echo home waits\nwait_for_file go\nconsole echo home goes on\n"
                            "quit\n")
        started = Started("--game", str(game), "--timeout", str(GENEROUS), str(scenario), HOME=str(home),
                          XDG_CACHE_HOME=None)
        wait_for(lambda: waits(game, "home") and game_process(game), "the game waits, having drawn",
                 started.process)
        # Mesa's shader cache, which the game maps once it draws, lies in the build folder, not in the home
        # of the user's account (where Mesa looks, whatever HOME says).
        mapped = {line.split(None, 5)[5] for line in Path(f"/proc/{game_process(game)}/maps").read_text().splitlines()
                  if len(line.split(None, 5)) == 6}
        account_home = pwd.getpwuid(os.getuid()).pw_dir
        self.assertEqual([path for path in mapped if path.startswith(account_home + "/")], [])
        self.assertTrue(any(path.startswith(str(BUILD) + "/") and "shader_cache" in path for path in mapped), mapped)
        (game / "go").touch()
        status, output, errors = started.finish()
        self.assertEqual(status, 0, errors)
        self.assertIn("b=1.00: home goes on", output)
        self.assertEqual(sorted(path.name for path in home.rglob("*")), [], "nothing in HOME either")
        # The users' folders of the build's Wine prefix, of which every run's is a copy, are its own.
        links = [str(path) for path in (BUILD / "wineprefix" / "drive_c" / "users").glob("*/*") if path.is_symlink()]
        self.assertEqual(links, [])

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
