#!/usr/bin/env python3
"""scripts/summarize-tests adds up a run's CTest entries and their GoogleTest reports into the line
"N passed, N failed, N skipped", reading each case's own outcome.

    summarize_tests_test.py BUILD_FOLDER"""
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(sys.argv.pop(1)).resolve() if len(sys.argv) > 1 else ROOT / "build"
FOLDER = BUILD / "test-runs" / "summarize_tests_test"

# As GoogleTest 1.12 writes them: the counts on the root and on the suites say nothing of the skipped.
REPORTS = {
    "server_variant": """<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="4" failures="1" disabled="0" errors="0" time="0.1" name="AllTests">
  <testsuite name="Game" tests="4" failures="1" disabled="0" skipped="2" errors="0" time="0.1">
    <testcase name="Passes" status="run" result="completed" time="0" classname="Game" />
    <testcase name="OnTheClientOnly" status="run" result="skipped" time="0" classname="Game">
      <skipped message="the client's alone" />
    </testcase>
    <testcase name="AlsoOnTheClientOnly" status="run" result="skipped" time="0" classname="Game">
      <skipped message="the client's alone" />
    </testcase>
    <testcase name="Fails" status="run" result="completed" time="0" classname="Game">
      <failure message="expected 1" type="" />
    </testcase>
  </testsuite>
</testsuites>
""",
    "with_a_disabled_case": """<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="3" failures="0" disabled="1" errors="0" time="0.1" name="AllTests">
  <testsuite name="Unit" tests="3" failures="0" disabled="1" skipped="0" errors="0" time="0.1">
    <testcase name="One" status="run" result="completed" time="0" classname="Unit" />
    <testcase name="Two" status="run" result="completed" time="0" classname="Unit" />
    <testcase name="DISABLED_Three" status="notrun" result="suppressed" time="0" classname="Unit" />
  </testsuite>
</testsuites>
""",
    "crashed": """<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="1" failures="0" disabled="0" errors="0" time="0.1" name="AllTests">
  <testsuite name="Unit" tests="1" failures="0" disabled="0" skipped="0" errors="0" time="0.1">
    <testcase name="BeforeTheCrash" status="run" result="completed" time="0" classname="Unit" />
  </testsuite>
</testsuites>
""",
}


def ctest_report(entries):
    """CTest's JUnit report of entries (name, status)."""
    inside = {"fail": '<failure message="Failed"/>', "notrun": '<skipped message="Not Run"/>',
              "disabled": '<skipped message="Disabled"/>'}
    cases = "".join(f'  <testcase name="{name}" classname="{name}" time="1" status="{status}">'
                    + inside.get(status, "") + "</testcase>\n" for name, status in entries)
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="Vornelt" tests="{len(entries)}">\n{cases}</testsuite>\n'


def summarize(entries, reports):
    shutil.rmtree(FOLDER, ignore_errors=True)
    results = FOLDER / "test-results"
    results.mkdir(parents=True)
    for name in reports:
        (results / f"{name}.xml").write_text(REPORTS[name])
    (FOLDER / "ctest-results.xml").write_text(ctest_report(entries))
    done = subprocess.run([sys.executable, str(ROOT / "scripts" / "summarize-tests"), str(FOLDER / "ctest-results.xml"),
                           str(results)], capture_output=True, text=True)
    return done.returncode, done.stdout.splitlines()


class SummarizeTests(unittest.TestCase):
    def test_skipped_cases_are_counted_apart_from_the_passed_ones(self):
        status, lines = summarize([("server_variant", "fail"), ("with_a_disabled_case", "pass"),
                                   ("host_check", "pass")], ["server_variant", "with_a_disabled_case"])
        # Passed: one case of the server variant, two of the other report, the host check without a report.
        self.assertEqual(lines[-1], "4 passed, 1 failed, 3 skipped")
        self.assertEqual(status, 1)

    def test_an_entry_that_failed_without_a_failing_case_is_one_failure(self):
        status, lines = summarize([("crashed", "fail"), ("no_report", "fail"), ("with_a_disabled_case", "pass")],
                                  ["crashed", "with_a_disabled_case"])
        self.assertEqual(lines, ["crashed: failed without a failing case (crash or time-out)", "no_report: failed",
                                 "3 passed, 2 failed, 1 skipped"])
        self.assertEqual(status, 1)

    def test_an_entry_that_was_not_run_or_is_disabled_is_one_skipped(self):
        # As CTest reports them: "notrun" for an entry whose executable is missing or whose fixture failed,
        # "disabled" for one with the DISABLED property; neither has a report of its own.
        for status in ("notrun", "disabled"):
            with self.subTest(status=status):
                result, lines = summarize([("with_a_disabled_case", "pass"), ("left_out", status)],
                                          ["with_a_disabled_case"])
                self.assertEqual(lines, ["2 passed, 0 failed, 2 skipped"])
                self.assertEqual(result, 0)

    def test_a_run_without_failures_exits_with_0(self):
        status, lines = summarize([("with_a_disabled_case", "pass")], ["with_a_disabled_case"])
        self.assertEqual(lines, ["2 passed, 0 failed, 1 skipped"])
        self.assertEqual(status, 0)


if __name__ == "__main__":
    unittest.main()
