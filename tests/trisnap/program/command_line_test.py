"""trisnap's command line, its texts, file names and exit statuses, run on the built program.

Usage: command_line_test.py TRISNAP

Each case runs the program in a fresh folder with the built-in scene, no
window, and keys on standard input, and compares its whole output, its exit
status and the files it leaves; the settings of the environment are checked
the same way, with what they write on standard error, and a traced run is
read back.
"""

import concurrent.futures
import os
import resource
import select
import signal
import subprocess
import sys
import tempfile
import time

# The shared helpers of the run tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from run_helpers import Failures, program_argument

TITLE = "Digitize and Display Gray Scale Images in Many Resolutions\n\n"
INVALID_SWITCH = "Error - invalid cmd line switch encountered\n"
SINGLE_NAME = "Error - single filename required for PCX files\n"
USAGE = ("\nThis program digitizes, displays and optionally\n"
         "saves in PCX format a single digitized image in\n"
         "three different resolutions. Its usage is as follows:\n\n"
         "trisnap [-o] filename <cr>\n"
         "  -o creates output PCX files\n"
         "  filename is name given to the PCX file(s). Do not\n"
         "  specify a file extension, it will be provided.\n\n")
INSTRUCTIONS = ("Use focus window to focus camera. Then press\n"
                "any key to start the digitization process.\n"
                "Image resolutions are: 320x200, 640x200 and 640x480\n\n")
NO_FILES = "PCX files will not be generated\n"
CLOSING = "\nPress any key after third image to terminate program.\n\n"
HELP = (USAGE +
        "trisnap --help     shows this text\n"
        "trisnap --version  shows the program's version\n\n"
        "Settings from the environment: TRISNAP_SCENE, TRISNAP_DISPLAY,\n"
        "TRISNAP_SCREENDUMP, TRISNAP_REALTIME, TRISNAP_MEMORY, TRISNAP_VGA,\n"
        "TRISNAP_DIGITIZER, TRISNAP_TRACE, TRISNAP_PORT, TRISNAP_FORMAT,\n"
        "TRISNAP_PROBE;\n"
        "see trisnap(1).\n")
# The project's version, which the test is given by the build.
VERSION = "trisnap %s\n" % os.environ["PROJECT_VERSION"]


def names(lr, mr, hr):
    return ("Image filenames will be:\n\n"
            "  %s for the low  resolution 320x200 image\n"
            "  %s for the mid  resolution 640x200 image\n"
            "  %s for the high resolution 640x480 image\n" % (lr, mr, hr))


def saved(base):
    return TITLE + INSTRUCTIONS + names(base + "LR.PCX", base + "MR.PCX", base + "HR.PCX") + CLOSING


def files(base):
    return [base + "HR.PCX", base + "LR.PCX", base + "MR.PCX"]


UNSAVED = TITLE + INSTRUCTIONS + NO_FILES + CLOSING

# (what, arguments, expected output, status, files left, folders made first, environment)
CASES = [
    ("no arguments run the sequence without saving", [], UNSAVED, 0, [], [], {}),
    ("-o and a name", ["-o", "scene"], saved("SCENE"), 0, files("SCENE"), [], {}),
    ("-o twice", ["-o", "-o", "scene"], saved("SCENE"), 0, files("SCENE"), [], {}),
    ("-o after the name", ["scene", "-o"], saved("SCENE"), 0, files("SCENE"), [], {}),
    ("-O and characters after it", ["-Ofoo", "scene"], saved("SCENE"), 0, files("SCENE"), [], {}),
    ("name cut at its dot", ["-o", "landscape.tif"], saved("LANDSC"), 0, files("LANDSC"), [], {}),
    ("name cut at six characters", ["-o", "abcdefgh"], saved("ABCDEF"), 0, files("ABCDEF"), [], {}),
    ("name of six characters", ["-o", "abcdef"], saved("ABCDEF"), 0, files("ABCDEF"), [], {}),
    ("name that is only a dot part", ["-o", ".x"], saved(""), 0, files(""), [], {}),
    ("the folder part is kept as given", ["-o", "sub/pic"], saved("sub/PIC"), 0,
     files("sub/PIC"), ["sub"], {}),
    ("a long folder part is not cut", ["-o", "longdirectory/abcdefgh"],
     saved("longdirectory/ABCDEF"), 0, files("longdirectory/ABCDEF"), ["longdirectory"], {}),
    ("a dot in the folder part is no end of the name", ["-o", "d.dir/pic.tif"],
     saved("d.dir/PIC"), 0, files("d.dir/PIC"), ["d.dir"], {}),
    ("folders of folders", ["-o", "a/b/scene"], saved("a/b/SCENE"), 0, files("a/b/SCENE"),
     ["a", "a/b"], {}),
    ("a name that is only a folder", ["-o", "sub/"], saved("sub/"), 0, files("sub/"), ["sub"], {}),
    ("two names without -o are ignored", ["one", "two"], UNSAVED, 0, [], [], {}),
    ("a third name word", ["one", "two", "three"], TITLE + USAGE, 1, [], [], {}),
    ("a third name word with -o", ["-o", "one", "two", "three"], TITLE + USAGE, 1, [], [], {}),
    ("-x", ["-x", "scene"], TITLE + INVALID_SWITCH + USAGE, 1, [], [], {}),
    ("a lone -", ["-"], TITLE + INVALID_SWITCH + USAGE, 1, [], [], {}),
    ("-? is a switch", ["-?"], TITLE + INVALID_SWITCH + USAGE, 1, [], [], {}),
    ("? alone", ["?"], TITLE + USAGE, 1, [], [], {}),
    ("? after valid words", ["-o", "scene", "?x"], TITLE + USAGE, 1, [], [], {}),
    ("-o without a name", ["-o"], TITLE + SINGLE_NAME + USAGE, 1, [], [], {}),
    ("-o with two names", ["-o", "one", "two"], TITLE + SINGLE_NAME + USAGE, 1, [], [], {}),
    ("switch error comes first", ["-x", "?"], TITLE + INVALID_SWITCH + USAGE, 1, [], [], {}),
    ("no memory for the pixel buffer", ["-o", "scene"],
     saved("SCENE") + "Digitize - Not enough memory\n", 245, [], [], {"TRISNAP_MEMORY": "100"}),
    ("no graphics adapter, before the command line", ["?"],
     "Initgraph error: %s.\n", 246, [], [], {"TRISNAP_VGA": "absent"}),
    ("--help alone", ["--help"], HELP, 0, [], [], {}),
    ("--version alone", ["--version"], VERSION, 0, [], [], {}),
    ("--help needs no emulated PC", ["--help"], HELP, 0, [], [], {"TRISNAP_VGA": "absent"}),
    ("--version needs no memory", ["--version"], VERSION, 0, [], [], {"TRISNAP_MEMORY": "1"}),
    ("--help with a name is a switch", ["--help", "scene"], TITLE + INVALID_SWITCH + USAGE, 1,
     [], [], {}),
    ("--version after -o is a switch", ["-o", "--version"], TITLE + INVALID_SWITCH + USAGE, 1,
     [], [], {}),
    ("--HELP is a switch", ["--HELP"], TITLE + INVALID_SWITCH + USAGE, 1, [], [], {}),
    ("--help= is a switch", ["--help="], TITLE + INVALID_SWITCH + USAGE, 1, [], [], {}),
]


SETTINGS = ("TRISNAP_SCENE", "TRISNAP_SCREENDUMP", "TRISNAP_MEMORY", "TRISNAP_VGA",
            "TRISNAP_DIGITIZER", "TRISNAP_REALTIME", "TRISNAP_TRACE")


def run(trisnap, work, args, env_extra, preexec_fn=None, stderr=None):
    env = dict(os.environ, TRISNAP_DISPLAY="none", **env_extra)
    for name in SETTINGS:
        if name not in env_extra:
            env.pop(name, None)
    return subprocess.run([trisnap] + args, cwd=work, env=env, input=b"ab",
                          stdout=subprocess.PIPE, stderr=stderr, timeout=300,
                          preexec_fn=preexec_fn)


# (what, environment, expected output, status, what standard error holds)
SETTING_CASES = [
    ("no digitizer: the first capture gives up and ends the run, no file",
     {"TRISNAP_DIGITIZER": "absent"},
     saved("SCENE") + "Digitize - Digitizer not responding\n", 243, ""),
    ("memory size that is not one falls back to the default", {"TRISNAP_MEMORY": "12k"},
     saved("SCENE"), 0, "trisnap: TRISNAP_MEMORY=12k is not a size in kilobytes; using 16384\n"),
    ("missing scene file", {"TRISNAP_SCENE": "no-such.pgm"},
     "", 1, "trisnap: scene file no-such.pgm: cannot be opened\n"),
    ("trace file that cannot be created", {"TRISNAP_TRACE": "no/such/dir/trace"},
     "", 1, "trisnap: trace file no/such/dir/trace: cannot be created\n"),
]


def run_setting_case(trisnap, case):
    """Runs one row of SETTING_CASES; returns its failures."""
    what, env_extra, output, status, errors = case
    failures = []
    with tempfile.TemporaryDirectory() as work:
        result = run(trisnap, work, ["-o", "scene"], env_extra, stderr=subprocess.PIPE)
        if result.stdout.decode() != output:
            failures.append("%s: output %r" % (what, result.stdout.decode()))
        if result.stderr.decode() != errors:
            failures.append("%s: standard error %r" % (what, result.stderr.decode()))
        if result.returncode != status:
            failures.append("%s: status %d, expected %d" % (what, result.returncode, status))
        if listing(work) != (files("SCENE") if status == 0 else []):
            failures.append("%s: files %s" % (what, listing(work)))
    return failures


def check_trace(trisnap):
    """A run with a trace file: one line per access, the VGA's DAC ports among
    the printer port's and the timer's, times never going back."""
    failures = []
    with tempfile.TemporaryDirectory() as work:
        result = run(trisnap, work, [], {"TRISNAP_TRACE": "trace.txt"})
        if result.returncode != 0:
            return ["trace: status %d" % result.returncode]
        counts = {}
        last = 0
        path = os.path.join(work, "trace.txt")
        if not os.path.exists(path):
            return ["trace: no trace file written"]
        with open(path) as trace:
            for line in trace:
                kind, port, value, time = line.split()
                if kind not in ("in", "out", "mask", "unmask") or int(value, 16) > 255:
                    failures.append("trace: bad line %r" % line)
                    break
                if int(time) < last:
                    failures.append("trace: time goes back at %r" % line)
                    break
                last = int(time)
                counts[port] = counts.get(port, 0) + 1
        # The graphics start and its return to text, the 256-colour mode set
        # over graphics mode 0, the two 16-colour mode sets and the final
        # return to text load 256 registers each.
        if counts.get("3c8", 0) < 7 or counts.get("3c9", 0) < 7 * 768:
            failures.append("trace: DAC accesses %s" % {p: counts.get(p) for p in ("3c7", "3c8", "3c9")})
        for port in ("3bc", "3bd", "3be", "42", "43", "61", "62"):
            if counts.get(port, 0) == 0:
                failures.append("trace: no access to port %s" % port)
    return failures


def noise_scene(path):
    """A still scene of gray levels that differ only below the 16-level step:
    its 320x200 file codes to about a byte a pixel, the 16-colour files to
    long runs, so a file-size limit can let every scan line of the first file
    through and still refuse its palette, and the other files fit."""
    import random
    rng = random.Random(15)
    width, height = 320, 240
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (width, height))
        f.write(bytes(128 + rng.randrange(4) * 4 + 1 for _ in range(width * height)))


def check_palette_refused(trisnap):
    """The 256-colour palette of the first file cannot be written: the
    message, the run goes on to write the other two files, and its status
    is the writer's (-12)."""
    failures = []
    with tempfile.TemporaryDirectory() as work:
        scene = os.path.join(work, "noise.pgm")
        noise_scene(scene)
        out = os.path.join(work, "out")
        os.mkdir(out)
        env = {"TRISNAP_SCENE": scene}
        whole = run(trisnap, out, ["-o", "scene"], env)
        sizes = {n: os.path.getsize(os.path.join(out, n)) for n in listing(out)}
        lines_end = sizes.get("SCENELR.PCX", 769) - 769
        if whole.returncode != 0 or max(sizes.get("SCENEMR.PCX", 0),
                                        sizes.get("SCENEHR.PCX", 0)) > lines_end:
            return ["palette refused: the scene does not make the files needed: %s" % sizes]
        for name in sizes:
            os.remove(os.path.join(out, name))
        result = run(trisnap, out, ["-o", "scene"], env, preexec_fn=lambda: resource.setrlimit(
            resource.RLIMIT_FSIZE, (lines_end, lines_end)))
        text = result.stdout.decode()
        if text != saved("SCENE") + "Error writing extended palette structure\n":
            failures.append("palette refused: output %r" % text)
        if result.returncode != 244:
            failures.append("palette refused: status %d, expected 244" % result.returncode)
        got = {n: os.path.getsize(os.path.join(out, n)) for n in listing(out)}
        expected = dict(sizes, **{"SCENELR.PCX": lines_end})
        if got != expected:
            failures.append("palette refused: files %s, expected %s" % (got, expected))
    return failures


# (arguments as bytes, the base the file names start with)
NAME_CASES = [
    ("a\u00e9\u00e9\u00e9".encode(), "A\u00e9\u00e9\u00e9".encode()),
    ("\u00e9" * 9, "\u00e9" * 6),
    ("ab\u20acd\U0001F600fgh.x", "AB\u20acD\U0001F600F"),
    (b"ab\xe9cdefgh", b"AB\xe9CDE"),          # not UTF-8: six bytes
    (("\u00e9" * 7).encode()[:-1], ("\u00e9" * 3).encode()),   # a cut character: bytes
]


def check_names_cut_by_characters(trisnap):
    """A name in UTF-8 is cut after six characters, never inside one; only
    the letters a to z are put in upper case."""
    failures = []
    for given, base in NAME_CASES:
        given = given if isinstance(given, bytes) else given.encode()
        base = base if isinstance(base, bytes) else base.encode()
        with tempfile.TemporaryDirectory() as work:
            result = run(trisnap, work.encode(), [given] + [b"-o"], {})
            want = [os.fsencode(n) for n in sorted(
                os.fsdecode(base + t) for t in (b"HR.PCX", b"LR.PCX", b"MR.PCX"))]
            got = sorted(os.listdir(work.encode()))
            if result.returncode != 0 or got != want:
                failures.append("name %r: status %d, files %r, expected %r"
                                % (given, result.returncode, got, want))
            if b"  " + base + b"LR.PCX for the low" not in result.stdout:
                failures.append("name %r: the instructions name %r" % (given, base + b"LR.PCX"))
    return failures


def check_out_of_memory(trisnap):
    """Memory the host cannot give ends the run with the memory message and
    245, not with an uncaught exception or a signal. Below some address-space
    limit the program never starts: the system's loader or the start-up of
    the shared libraries fails (127, or a crash before the program's first
    line). The lowest limit at which the program itself runs (0 or 245) is
    found by halving; from there up every run must end complete or with the
    message and 245, and some of them must run out of memory. (A sanitizer
    build reserves more address space than such limits allow; it is not run.)"""
    libraries = subprocess.run(["ldd", trisnap], stdout=subprocess.PIPE).stdout
    if b"libasan" in libraries:
        return []

    def run_limited(kbytes):
        with tempfile.TemporaryDirectory() as work:
            limit = kbytes * 1024
            return run(trisnap, work, ["-o", "scene"], {}, stderr=subprocess.PIPE,
                       preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))

    def program_ran(result):
        return result.returncode == 0 or (result.returncode == 245
                                          and result.stdout.endswith(b"Not enough memory\n"))

    low, high = 4096, 8 * 1024 * 1024   # KiB: nothing starts at low, the run fits in high
    if run_limited(high).returncode != 0:
        return ["out of memory: no run within %d KiB of address space" % high]
    while high - low > 64:
        middle = (low + high) // 2
        if program_ran(run_limited(middle)):
            high = middle
        else:
            low = middle
    failures = []
    out_of_memory = 0
    limits = [high + 256 * step for step in range(12)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        for kbytes, result in zip(limits, pool.map(run_limited, limits)):
            if result.returncode == 245 and result.stdout.endswith(b"Not enough memory\n"):
                out_of_memory += 1
            elif not program_ran(result):
                failures.append("address space of %d KiB: status %d, output ends %r, errors %r"
                                % (kbytes, result.returncode, result.stdout[-60:],
                                   result.stderr[-200:]))
    if out_of_memory == 0:
        failures.append("no address-space limit from %d KiB up ran out of memory inside the "
                        "program" % high)
    return failures


def check_output_before_waits(trisnap):
    """Instructions written to a pipe arrive before the program waits: they
    are all there while no key has been given yet."""
    env = dict(os.environ, TRISNAP_DISPLAY="none")
    for name in SETTINGS:
        env.pop(name, None)
    with tempfile.TemporaryDirectory() as work:
        proc = subprocess.Popen([trisnap, "-o", "scene"], cwd=work, env=env,
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        seen = b""
        while CLOSING.encode() not in seen:
            ready, _, _ = select.select([proc.stdout], [], [], 30)
            if not ready:
                break
            chunk = os.read(proc.stdout.fileno(), 4096)
            if not chunk:
                break
            seen += chunk
        proc.stdin.write(b"ab")
        proc.stdin.close()
        rest = proc.stdout.read()
        proc.wait(timeout=120)
    if seen != saved("SCENE").encode():
        return ["pipe: before any key only %r arrived" % seen]
    if rest != b"" or proc.returncode != 0:
        return ["pipe: status %d, then %r" % (proc.returncode, rest)]
    return []


def listing(work):
    found = []
    for root, _, names in os.walk(work):
        for n in names:
            found.append(os.path.relpath(os.path.join(root, n), work))
    return sorted(found)


def run_case(trisnap, case):
    """Runs one row of CASES; returns its failures."""
    what, args, output, status, left, folders, env_extra = case
    failures = []
    with tempfile.TemporaryDirectory() as work:
        for d in folders:
            os.mkdir(os.path.join(work, d))
        result = run(trisnap, work, args, env_extra)
        text = result.stdout.decode()
        if "%s" in output:
            # The library's text for the failure is its own; the frame is ours.
            head, tail = output.split("%s")
            ok = text.startswith(head) and text.endswith(tail) and len(text) > len(output) - 2
        else:
            ok = text == output
        if not ok:
            failures.append("%s: output %r" % (what, text))
        if result.returncode != status:
            failures.append("%s: status %d, expected %d" % (what, result.returncode, status))
        if listing(work) != sorted(left):
            failures.append("%s: files %s, expected %s" % (what, listing(work), sorted(left)))
    return failures


def main():
    trisnap = program_argument()
    failures = Failures()
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for found in pool.map(lambda case: run_case(trisnap, case), CASES):
            failures.extend(found)
        for found in pool.map(lambda case: run_setting_case(trisnap, case), SETTING_CASES):
            failures.extend(found)
    failures.extend(check_trace(trisnap))

    # A full disk for the 640x480 file: the first two files are whole, the
    # third's header is refused and ends the program after its message.
    with tempfile.TemporaryDirectory() as work:
        os.symlink("/dev/full", os.path.join(work, "SCENEHR.PCX"))
        result = run(trisnap, work, ["-o", "scene"], {})
        text = result.stdout.decode()
        if text != saved("SCENE") + "Error writing PCX file header\n":
            failures.append("full disk: output %r" % text)
        if result.returncode != 250:
            failures.append("full disk: status %d, expected 250" % result.returncode)
        for kind, size_floor in (("LR", 128 + 200 + 769), ("MR", 128 + 200)):
            size = os.path.getsize(os.path.join(work, "SCENE%s.PCX" % kind))
            if size < size_floor:
                failures.append("full disk: SCENE%s.PCX has only %d bytes" % (kind, size))

    # A disk that refuses only the bytes the stream still holds at the end of
    # the 320x200 file: the program ends there too, instead of going on with
    # a cut file.
    with tempfile.TemporaryDirectory() as work:
        whole = run(trisnap, work, ["-o", "scene"], {})
        lines_end = os.path.getsize(os.path.join(work, "SCENELR.PCX")) - 769
        block = os.stat(work).st_blksize or 8192
        for name in files("SCENE"):
            os.remove(os.path.join(work, name))
        limit = (lines_end - 1) // block * block

        def cap():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        result = run(trisnap, work, ["-o", "scene"], {}, preexec_fn=cap)
        text = result.stdout.decode()
        if whole.returncode != 0 or limit == 0:
            failures.append("tail refused: the unlimited run gave status %d, limit %d"
                            % (whole.returncode, limit))
        if text != saved("SCENE") + "Error writing a compressed scan line\n" or result.returncode != 248:
            failures.append("tail refused: status %d, output %r" % (result.returncode, text))
        if listing(work) != ["SCENELR.PCX"]:
            failures.append("tail refused: files %s" % listing(work))

    # A file-size limit of 0 bytes, its signal left at its default action:
    # the program ignores it, and the first header ends the run with 250.
    with tempfile.TemporaryDirectory() as work:
        result = run(trisnap, work, ["-o", "scene"], {},
                     preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (0, 0)))
        text = result.stdout.decode()
        if text != saved("SCENE") + "Error writing PCX file header\n" or result.returncode != 250:
            failures.append("no room at all: status %d, output %r" % (result.returncode, text))
        if listing(work) != ["SCENELR.PCX"] or os.path.getsize(os.path.join(work, "SCENELR.PCX")):
            failures.append("no room at all: files %s" % listing(work))

    failures.extend(check_palette_refused(trisnap))
    failures.extend(check_names_cut_by_characters(trisnap))
    failures.extend(check_out_of_memory(trisnap))
    failures.extend(check_output_before_waits(trisnap))

    # A file that cannot be created (a folder holds its name) ends the
    # program with -7.
    with tempfile.TemporaryDirectory() as work:
        os.mkdir(os.path.join(work, "PICLR.PCX"))
        result = run(trisnap, work, ["-o", "pic"], {})
        text = result.stdout.decode()
        if text != saved("PIC") + "Could not open output PCX file\n" or result.returncode != 249:
            failures.append("file not created: status %d, output %r" % (result.returncode, text))

    # Keys that come while the focus window runs: every focus picture and
    # capture is taken in time on the emulated PC, so nothing is said of
    # samples taken again, however many focus pictures the wait took.
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, TRISNAP_DISPLAY="none")
        for name in SETTINGS:
            env.pop(name, None)
        proc = subprocess.Popen([trisnap, "-o", "scene"], cwd=work, env=env,
                                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)
        # The instructions' wait is 4000 ms of emulated time; the keys come
        # after the program has started on its focus pictures.
        time.sleep(0.3)
        _, errors = proc.communicate(b"ab", timeout=300)
        if (proc.returncode, errors.decode()) != (0, ""):
            failures.append("keys during the focus window: status %d, standard error %r"
                            % (proc.returncode, errors.decode()))

    # A folder that is not there is named before anything is captured.
    with tempfile.TemporaryDirectory() as work:
        result = run(trisnap, work, ["-o", "nodir/pic"], {}, stderr=subprocess.PIPE)
        note = "trisnap: -o nodir/pic: there is no folder nodir/; nothing was captured\n"
        if (result.returncode, result.stdout.decode(), result.stderr.decode()) != (1, TITLE, note):
            failures.append("no folder: status %d, output %r, standard error %r"
                            % (result.returncode, result.stdout.decode(), result.stderr.decode()))

    return failures.report("command_line")


if __name__ == "__main__":
    sys.exit(main())
