#!/usr/bin/env python3
"""scripts/test on a build folder of its own whose one CTest test waits: the busy processes of
--under-load end as soon as the script is gone, a KILL included; Ctrl-C and a TERM end the tests at
once; and a second run on the same build refuses to start rather than take the first's results.

    test_script_test.py BUILD_FOLDER

Needs an X display (the tests run under scripts/with-display); the runs here start displays of their own."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import script_processes
from script_processes import alive, children, end_all

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(sys.argv.pop(1)).resolve() if len(sys.argv) > 1 else ROOT / "build"
FOLDER = BUILD / "test-runs" / "test_script_test"
# Long enough for a slow machine to start a run's Wine; the runs here end long before it.
GENEROUS = 600
# Long enough for a slow machine to end a run that was told to stop.
STOPPING = 60


def waiting_build(name):
    """A build folder whose one test says it has started (a file started.PID) and waits for the file go;
    its Windows programs are the build's (its wine-run)."""
    build = FOLDER / name
    shutil.rmtree(build, ignore_errors=True)
    build.mkdir(parents=True)
    (build / "wine-run").symlink_to(BUILD / "wine-run")
    (build / "CTestTestfile.cmake").write_text(
        'add_test(waits sh -c "touch started.$$; while [ ! -e go ]; do sleep 0.1; done")\n'
        f'set_tests_properties(waits PROPERTIES WORKING_DIRECTORY "{build}")\n')
    return build


class Started:
    """scripts/test --no-build on `build`, in the background, and with `own_session` as from a terminal in a
    session of its own (a shell's job or a CI job); its output goes into a file."""

    def __init__(self, build, *arguments, own_session=False):
        self.output = tempfile.TemporaryFile("w+", errors="replace")
        variables = dict(os.environ, VORNELT_BUILD_DIR=str(build))
        variables.pop("DISPLAY", None)
        self.process = subprocess.Popen([str(ROOT / "scripts" / "test"), "--no-build", *arguments], env=variables,
                                        stdin=subprocess.DEVNULL, stdout=self.output, stderr=subprocess.STDOUT,
                                        start_new_session=own_session,
                                        preexec_fn=script_processes.as_from_a_terminal if own_session else None)

    def text(self):
        self.output.seek(0)
        return self.output.read()

    def finish(self):
        status = self.process.wait(timeout=2 * GENEROUS)
        text = self.text()
        self.output.close()
        return status, text


def wait_for(condition, what, seconds=GENEROUS):
    script_processes.wait_for(condition, what, seconds)


def started_tests(build):
    return sorted(build.glob("started.*"))


def subshells_of(process):
    """The subshells of the script `process`: its children with its own command line."""
    return children(process, Path(f"/proc/{process}/cmdline").read_bytes())


class ScriptsTest(unittest.TestCase):
    def test_the_busy_processes_end_when_the_script_is_killed(self):
        build = waiting_build("killed_under_load")
        run = Started(build, "--under-load")
        self.addCleanup(run.output.close)
        wait_for(lambda: started_tests(build) or run.process.poll() is not None, "the test has started")
        self.assertIsNone(run.process.poll(), run.text())
        busy = subshells_of(run.process.pid)
        self.addCleanup(end_all, busy)
        self.assertGreaterEqual(len(busy), 2 * os.cpu_count(), run.text())
        run.process.kill()
        run.process.wait()
        # Each looks for the script between two turns of its loop.
        wait_for(lambda: not any(alive(process) for process in busy), "the busy processes have ended", 60)
        (build / "go").touch()

    def test_a_run_stopped_by_its_user_ends_its_tests_at_once(self):
        """Ctrl-C in a terminal (an INT to the script's process group) and a TERM to the script end the tests
        that run, and the script says so."""
        cases = [("Ctrl-C", lambda run: os.killpg(run.pid, signal.SIGINT), 130, "INT"),
                 ("a TERM to the script", lambda run: os.kill(run.pid, signal.SIGTERM), 143, "TERM")]
        for number, (what, end, expected_status, signal_name) in enumerate(cases):
            with self.subTest(what):
                build = waiting_build(f"stopped_{number}")
                run = Started(build, own_session=True)
                self.addCleanup(run.output.close)
                wait_for(lambda: started_tests(build) or run.process.poll() is not None, "the test has started")
                self.assertIsNone(run.process.poll(), run.text())
                test = int(started_tests(build)[0].suffix[1:])
                self.addCleanup(end_all, [test])
                end(run.process)
                wait_for(lambda: run.process.poll() is not None, "scripts/test has ended", STOPPING)
                self.assertEqual(run.process.returncode, expected_status, run.text())
                self.assertIn(f"test: the run was stopped (signal {signal_name}) before its tests had ended",
                              run.text())
                wait_for(lambda: not alive(test), "the test has ended", STOPPING)

    def test_a_second_run_on_the_same_build_refuses_and_leaves_the_first_its_results(self):
        build = waiting_build("two_runs")
        first = Started(build)
        wait_for(lambda: started_tests(build) or first.process.poll() is not None, "the first run's test has started")
        self.assertIsNone(first.process.poll(), first.text())
        second = Started(build)
        # The second either refuses at once or, as the first's did, starts the test.
        wait_for(lambda: second.process.poll() is not None or len(started_tests(build)) > 1,
                 "the second run has refused or started its test")
        (build / "go").touch()
        status, text = second.finish()
        self.assertEqual(status, 2, text)
        self.assertIn(f"test: another run of scripts/test is testing {build}", text)
        self.assertEqual(len(started_tests(build)), 1, "the second run ran no test")
        status, text = first.finish()
        self.assertEqual(status, 0, text)
        self.assertEqual(text.splitlines()[-1], "1 passed, 0 failed, 0 skipped", text)


if __name__ == "__main__":
    unittest.main()
