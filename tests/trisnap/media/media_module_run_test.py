"""The media module on the built program: trisnap links none of FFmpeg's
libraries, and loads them through bin/trisnap_media.so only for a scene
that needs them, only from the folder the executable lies in.

Usage: media_module_run_test.py TRISNAP OTHER_BUILD_MODULE NEEDS_LIBRARY_MODULE

  - the program's libraries (ldd) include no libav* or libsw*, the module's
    do; a run on the built-in scene or a PGM loads none of them nor the
    module (LD_DEBUG=libs), a PNG scene loads them but libavdevice, which a
    camera scene loads;
  - a copy of the program in a folder of its own runs a PGM scene without
    any module; with none beside it, or one that cannot serve (no shared
    library, another build's, one whose library is not there), a PNG or
    camera scene ends the run with one line naming what is missing and
    status 1, nothing written, the terminal untouched; the real module
    beside the copy (or beside the file a link points to) serves it;
  - a module in the current folder or on LD_LIBRARY_PATH is never used.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

# The shared helpers of the run tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))

from run_helpers import Failures, program_argument, run_on_pty

MODULE = "trisnap_media.so"
MEDIA_LIBRARIES = ("libavformat", "libavcodec", "libswscale", "libavutil", "libavdevice")
NEEDS = "FFmpeg's libraries through the media module, which cannot be loaded: "


def clean_environment(**settings):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("TRISNAP_") and k not in ("LD_LIBRARY_PATH", "LD_PRELOAD")}
    env["TRISNAP_DISPLAY"] = "none"
    env.update(settings)
    return env


def run(trisnap, work, env):
    """trisnap -o shot in work; returns (status, stderr, names of the files it wrote)."""
    before = set(os.listdir(work))
    result = subprocess.run([trisnap, "-o", "shot"], cwd=work, env=env, input=b"ab",
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300)
    written = sorted(set(os.listdir(work)) - before)
    for name in written:
        os.remove(os.path.join(work, name))
    return result.returncode, result.stderr.decode(errors="replace"), written


def needed_libraries(path):
    return subprocess.run(["ldd", path], stdout=subprocess.PIPE, check=True).stdout.decode()


def loaded_libraries(trisnap, work, scene):
    """The status of a run on the scene and the libraries the loader started in it."""
    status, err, _ = run(trisnap, work, clean_environment(TRISNAP_SCENE=scene, LD_DEBUG="libs"))
    return status, [line for line in err.splitlines() if "calling init:" in line]


def check_libraries(trisnap, work, check):
    module = os.path.join(os.path.dirname(trisnap), MODULE)
    ours, theirs = needed_libraries(trisnap), needed_libraries(module)
    for library in MEDIA_LIBRARIES[:4]:
        check(library not in ours, "trisnap needs %s:\n%s" % (library, ours))
        check(library in theirs, "the module does not need %s:\n%s" % (library, theirs))
    for scene, media in (("", False), ("gray.pgm", False), ("colour.png", True)):
        status, loaded = loaded_libraries(trisnap, work, scene)
        check(status == 0, "scene %r with LD_DEBUG: status %d" % (scene, status))
        check(any("libc.so" in line for line in loaded), "the loader's list is there: %r" % loaded)
        for library in MEDIA_LIBRARIES[:4] + (MODULE,):
            got = any(library in line for line in loaded)
            check(got == media, "scene %r: %s %s" % (scene, library,
                                                     "loaded" if got else "not loaded"))
    # libavdevice, with its many libraries, only once a camera is opened.
    for scene, status_wanted, wanted in (("colour.png", 0, False),
                                         ("v4l2:/dev/no-such-camera", 1, True)):
        status, err, _ = run(trisnap, work, clean_environment(TRISNAP_SCENE=scene))
        if "which this build lacks" in err:
            continue
        status, loaded = loaded_libraries(trisnap, work, scene)
        got = any("libavdevice" in line for line in loaded)
        check((status, got) == (status_wanted, wanted),
              "scene %r: status %d, libavdevice %s" % (scene, status,
                                                      "loaded" if got else "not loaded"))


def check_copies(trisnap, other_build, needs_library, work, check):
    module = os.path.join(os.path.dirname(trisnap), MODULE)
    alone = os.path.join(work, "alone")
    path = re.escape(os.path.join(alone, MODULE))
    # (what lies beside the copy, the reason ending the message; None: it serves)
    cases = [
        (None, path + ": cannot open shared object file: No such file or directory"),
        ("junk", path + ": (file too short|invalid ELF header)"),
        (other_build, path + r" is of another build \(interface (\d+), this program's is (\d+)\)"),
        (needs_library, "libstand_in_library.so: cannot open shared object file: No such file"),
        (module, None),
    ]
    for beside, reason in cases:
        shutil.rmtree(alone, ignore_errors=True)
        os.mkdir(alone)
        copy = os.path.join(alone, "trisnap")
        shutil.copy2(trisnap, copy)
        if beside == "junk":
            with open(os.path.join(alone, MODULE), "w") as f:
                f.write("not a shared library\n")
        elif beside is not None:
            shutil.copy(beside, os.path.join(alone, MODULE))
        what = "beside the copy: %s" % (beside and os.path.basename(beside))

        status, err, written = run(copy, work, clean_environment(TRISNAP_SCENE="gray.pgm"))
        check((status, err, len(written)) == (0, "", 3),
              "%s, PGM scene: status %d, stderr %r, wrote %s" % (what, status, err, written))
        for scene, start in (("colour.png", "scene file colour.png: not a PGM or PPM image; "
                                            "other pictures and videos need "),
                             ("v4l2:/dev/no-such-camera",
                              "camera /dev/no-such-camera: cameras need ")):
            status, err, written = run(copy, work, clean_environment(TRISNAP_SCENE=scene))
            if reason is None:
                if scene == "colour.png":
                    check((status, err, len(written)) == (0, "", 3),
                          "%s, %s: status %d, stderr %r, wrote %s"
                          % (what, scene, status, err, written))
                continue
            line = re.escape("trisnap: " + start + NEEDS) + reason + ".*\n"
            found = re.fullmatch(line, err)
            check(status == 1 and not written and found is not None,
                  "%s, %s: status %d, wrote %s, stderr %r, wanted %r"
                  % (what, scene, status, written, err, line))
            if status != 1:
                continue  # the run went on: on a terminal it would wait for keys
            if found is not None and beside is other_build:
                check(int(found.group(1)) == int(found.group(2)) + 1,
                      "%s: versions %s and %s" % (what, found.group(1), found.group(2)))
            env = clean_environment(TRISNAP_SCENE=scene, TRISNAP_DISPLAY="term",
                                    TERM="xterm-256color")
            status, out = run_on_pty(copy, ["-o", "shot"], env, work, b"")
            shown = out.decode(errors="replace").replace("\r\n", "\n")
            check(status == 1 and shown == err,
                  "%s, %s on a terminal: status %d, shown %r" % (what, scene, status, shown))
            for name in os.listdir(work):
                if name.endswith(".PCX"):
                    os.remove(os.path.join(work, name))

    # Through a link in another folder the module is looked for beside the
    # file the link names.
    linked = os.path.join(work, "linked")
    os.mkdir(linked)
    os.symlink(os.path.join(alone, "trisnap"), os.path.join(linked, "trisnap"))
    status, err, written = run(os.path.join(linked, "trisnap"), work,
                               clean_environment(TRISNAP_SCENE="colour.png"))
    check((status, err, len(written)) == (0, "", 3),
          "through a link: status %d, stderr %r, wrote %s" % (status, err, written))

    # The real module in the current folder and on LD_LIBRARY_PATH, none
    # beside the program: it is not found.
    os.remove(os.path.join(alone, MODULE))
    shutil.copy(module, os.path.join(work, MODULE))
    env = clean_environment(TRISNAP_SCENE="colour.png", LD_LIBRARY_PATH=work)
    status, err, written = run(os.path.join(alone, "trisnap"), work, env)
    check(status == 1 and not written and os.path.join(alone, MODULE) in err,
          "module only in the current folder: status %d, stderr %r, wrote %s"
          % (status, err, written))
    os.remove(os.path.join(work, MODULE))


def main():
    trisnap = program_argument()
    other_build, needs_library = (os.path.abspath(path) for path in sys.argv[2:4])
    failures = Failures()
    with tempfile.TemporaryDirectory() as work:
        Image.new("L", (4, 3), 90).save(os.path.join(work, "gray.pgm"))
        Image.new("RGB", (4, 3), (200, 30, 60)).save(os.path.join(work, "colour.png"))
        check_libraries(trisnap, work, failures.check)
        check_copies(trisnap, other_build, needs_library, work, failures.check)
    return failures.report("media_module_run")


if __name__ == "__main__":
    sys.exit(main())
