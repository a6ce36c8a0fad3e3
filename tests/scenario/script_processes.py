"""What the scripts' tests ask of the processes that a run starts: waiting for a condition for as long as a
slow machine might need, whether a process lives, its children and descendants, the game and the Wine of a
run, and ending them all."""
import os
import signal
import time
from pathlib import Path


def wait_for(condition, what, seconds, process=None):
    """Waits until `condition()` holds, for at most `seconds`, and no longer than the run that is to make it
    hold (a subprocess.Popen), where one is given, lives."""
    deadline = time.monotonic() + seconds
    while not condition():
        if process is not None and process.poll() is not None:
            raise AssertionError(f"the run ended with {process.returncode} before this held: {what}")
        if time.monotonic() > deadline:
            raise AssertionError(f"not within {seconds} s: {what}")
        time.sleep(0.1)


def as_from_a_terminal():
    """Gives Ctrl-C's INT and QUIT back what they do in a terminal, in a program about to start (a
    subprocess.Popen's preexec_fn): the tests run in the background of a script (scripts/with-display),
    where a program starts with them ignored, and so would every program that it starts."""
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGQUIT, signal.SIG_DFL)


def alive(process):
    """Whether the process `process` runs (a zombie, which only waits for its parent, does not)."""
    try:
        return Path(f"/proc/{process}/stat").read_text().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def processes_where(matches):
    """The processes for which `matches(folder)` holds, given each one's folder in /proc; a process that
    ends while it is looked at (its files are gone) does not match."""
    found = []
    for entry in Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and matches(entry):
                found.append(int(entry.name))
        except (OSError, IndexError, ValueError):
            continue
    return found


def parent(entry):
    return int((entry / "stat").read_text().rsplit(")", 1)[1].split()[1])


def command_line(process):
    """The command line of the process `process` (its words, each ended by a NUL byte); empty once it is gone."""
    try:
        return Path(f"/proc/{process}/cmdline").read_bytes()
    except OSError:
        return b""


def children(process, command=None):
    """The children of the process `process`; with `command` (bytes), only those with that command line."""
    return processes_where(lambda entry: parent(entry) == process and
                           (command is None or (entry / "cmdline").read_bytes() == command))


def descendants(process, command_start):
    """The descendants of the process `process` whose command lines begin with `command_start` (bytes)."""
    found, generation = [], {process}
    while generation:
        parents = generation
        generation = set(processes_where(lambda entry: parent(entry) in parents))
        found += [child for child in generation if command_line(child).startswith(command_start)]
    return found


def environment_of(process):
    variables = Path(f"/proc/{process}/environ").read_bytes().split(b"\0")
    return dict(os.fsdecode(variable).split("=", 1) for variable in variables if b"=" in variable)


def game_process(game):
    """The process of the stand-in game that plays in the folder `game` (its Windows command line, as Wine
    shows it, begins with the game's executable); None while there is none."""
    transcript = ("Z:" + str(Path(game) / "transcript.txt")).encode()

    def plays_there(entry):
        words = (entry / "cmdline").read_bytes().split(b"\0")
        return words[0].endswith((b"standin-client.exe", b"standin-server.exe")) and transcript in words

    found = processes_where(plays_there)
    return found[0] if found else None


def processes_of(prefix):
    """The processes whose Windows programs run in the Wine prefix `prefix` (its server among them)."""
    return processes_where(lambda entry: environment_of(entry.name).get("WINEPREFIX") == prefix)


def wine_server(prefix):
    """The process of the Wine server of `prefix`."""
    found = processes_where(lambda entry: (entry / "cmdline").read_bytes().startswith(b"/usr/lib/wine/wineserver") and
                            environment_of(entry.name).get("WINEPREFIX") == prefix)
    if not found:
        raise AssertionError(f"no Wine server of {prefix}")
    return found[0]


def end_all(processes):
    for process in processes:
        try:
            os.kill(process, signal.SIGKILL)
        except OSError:
            pass
