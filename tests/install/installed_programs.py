"""The checks the install test and the package test make of an installed tree
(the folder that holds bin/, lib/ and share/), against the programs of the
build they came from.

Before the build is hidden, the build's own programs make the reference
results: the sample archive extracted, the PCX files of a capture of the
built-in scene, the files of a capture of a PGM scene. Then each program of
the installed tree runs from its copy elsewhere, with the build and source
folders made unreachable for it (a fresh mount namespace with empty folders
mounted over them, where the system allows one):
  - unvok -l lists every file of the sample archive; an extraction gives the
    reference files;
  - trisnap -o on the built-in scene writes the reference PCX files;
  - a PNG scene, read through the installed media module, gives the files of
    the PGM scene of the same pixels (which the program reads itself); with
    the module taken out of the tree the PNG scene fails, naming
    lib/trisnap/ of the tree;
  - pcxshow -c copies a captured file to the same pixels (Pillow);
  - man -l renders each installed page with no warning from groff;
  - --help and --version of each program: status 0, on standard output;
  - each bash completion offers what it should in a prepared folder.
"""

import filecmp
import os
import shutil
import subprocess
import tempfile

from PIL import Image

PAGES = ("unvok", "trisnap", "pcxshow")


class Installed:
    def __init__(self, tree, hidden, failures):
        self.tree = tree              # the folder with bin/, lib/, share/
        self.hidden = hidden          # folders the programs must not reach
        self.failures = failures
        self.isolated = can_hide(hidden)

    def command(self, args):
        """args run with the hidden folders covered by empty ones, when that can be done."""
        if not self.isolated:
            return args
        mounts = " && ".join('mount -t tmpfs none "%s"' % folder for folder in self.hidden)
        return ["unshare", "-m", "sh", "-c", mounts + ' && exec "$0" "$@"'] + args

    def run(self, program, args, cwd, env=None, keys=b""):
        path = os.path.join(self.tree, "bin", program)
        full_env = dict(clean_environment(), **(env or {}))
        return subprocess.run(self.command([path] + args), cwd=cwd, env=full_env, input=keys,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)


def clean_environment():
    env = {name: value for name, value in os.environ.items() if not name.startswith("TRISNAP_")}
    env.update(TRISNAP_DISPLAY="none", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    env.pop("LD_LIBRARY_PATH", None)
    return env


def can_hide(folders):
    probe = ["unshare", "-m", "sh", "-c",
             " && ".join('mount -t tmpfs none "%s"' % f for f in folders) +
             ' && ! ls -A "%s" | grep -q .' % folders[0]]
    try:
        return subprocess.run(probe, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0
    except OSError:
        return False


def capture(trisnap, folder, scene=None, runner=None):
    """A whole run of trisnap -o scene in folder; returns the completed process.
    Its two keys wait in a file from the start, so the focus window ends at
    its first look and the moving scene is caught at the same moments in
    every run."""
    env = dict(clean_environment())
    if scene is not None:
        env["TRISNAP_SCENE"] = scene
    args = [trisnap, "-o", "scene"]
    with tempfile.TemporaryFile() as keys:
        keys.write(b"  ")
        keys.seek(0)
        return subprocess.run(runner(args) if runner else args, cwd=folder, env=env, stdin=keys,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)


PCX_FILES = ("SCENELR.PCX", "SCENEMR.PCX", "SCENEHR.PCX")


def same_files(a, b, names):
    return all(os.path.exists(os.path.join(a, n)) and os.path.exists(os.path.join(b, n)) and
               filecmp.cmp(os.path.join(a, n), os.path.join(b, n), shallow=False)
               for n in names)


def tree_files(folder):
    found = []
    for root, _, names in os.walk(folder):
        found += [os.path.relpath(os.path.join(root, n), folder) for n in names]
    return sorted(found)


class References:
    """What the build's own programs give, made before the build is hidden."""

    def __init__(self, build_bin, sample, work):
        self.sample = os.path.join(work, "sample.vok")
        shutil.copy(sample, self.sample)
        self.extracted = os.path.join(work, "ref-extracted")
        os.mkdir(self.extracted)
        subprocess.run([os.path.join(build_bin, "unvok"), self.sample, self.extracted, "-q"],
                       check=True, timeout=60)
        self.builtin = os.path.join(work, "ref-builtin")
        os.mkdir(self.builtin)
        capture(os.path.join(build_bin, "trisnap"), self.builtin).check_returncode()
        # A colour picture as PNG and as the PPM of the same pixels.
        picture = Image.new("RGB", (64, 48))
        picture.putdata([((x * 4) % 256, (y * 5) % 256, (x * y) % 256)
                         for y in range(48) for x in range(64)])
        self.png = os.path.join(work, "scene.png")
        self.ppm = os.path.join(work, "scene.ppm")
        picture.save(self.png)
        picture.save(self.ppm)
        self.still = os.path.join(work, "ref-still")
        os.mkdir(self.still)
        capture(os.path.join(build_bin, "trisnap"), self.still, self.ppm).check_returncode()


def check_tree(installed, refs, version, work):
    check = installed.failures.check
    tree = installed.tree
    if not installed.isolated:
        print("note: no mount namespace here; the tree runs from its copy with the build in place")

    # unvok: the listing names every file, the extraction gives the reference.
    listing = installed.run("unvok", [refs.sample, "-l"], work)
    text = listing.stdout.decode("utf-8", "replace")
    names = tree_files(refs.extracted)
    check(listing.returncode == 0 and names and
          all(os.path.basename(n) in text for n in names),
          "unvok -l: status %d, output %r, files %r" % (listing.returncode, text, names))
    out = os.path.join(work, "extracted")
    os.mkdir(out)
    extraction = installed.run("unvok", [refs.sample, out], work)
    check(extraction.returncode == 0 and tree_files(out) == names and
          same_files(out, refs.extracted, names),
          "unvok extraction: status %d, files %r, expected %r"
          % (extraction.returncode, tree_files(out), names))

    # trisnap on the built-in scene and on a PNG through the installed module.
    trisnap = os.path.join(tree, "bin", "trisnap")
    for what, scene, reference in (("built-in scene", None, refs.builtin),
                                   ("PNG scene", refs.png, refs.still)):
        folder = os.path.join(work, what.replace(" ", "-"))
        os.mkdir(folder)
        result = capture(trisnap, folder, scene, installed.command)
        check(result.returncode == 0 and same_files(folder, reference, PCX_FILES),
              "trisnap -o, %s: status %d, files %r, stderr %r"
              % (what, result.returncode, os.listdir(folder), result.stderr))

    # Without the installed module the PNG scene names where it was looked for.
    module = os.path.join(tree, "lib", "trisnap", "trisnap_media.so")
    kept = module + ".away"
    os.rename(module, kept)
    try:
        folder = os.path.join(work, "no-module")
        os.mkdir(folder)
        result = capture(trisnap, folder, refs.png, installed.command)
        err = result.stderr.decode()
        check(result.returncode == 1 and not os.listdir(folder) and
              os.path.join(tree, "bin", "../lib/trisnap/trisnap_media.so") in err,
              "no module: status %d, stderr %r" % (result.returncode, err))
    finally:
        os.rename(kept, module)

    # pcxshow -c keeps the pixels.
    low = os.path.join(refs.builtin, "SCENELR.PCX")
    copy = os.path.join(work, "COPY.PCX")
    result = installed.run("pcxshow", ["-c", low, copy], work, keys=b" ")
    same = (result.returncode == 0 and os.path.exists(copy) and
            list(Image.open(copy).getdata()) == list(Image.open(low).getdata()))
    check(same, "pcxshow -c: status %d, stderr %r" % (result.returncode, result.stderr))

    # --help and --version.
    for program in PAGES:
        for switch in ("--help", "--version"):
            result = installed.run(program, [switch], work)
            out = result.stdout.decode()
            wanted = ("--help" in out and "--version" in out if switch == "--help"
                      else out.rstrip("\r\n") == "%s %s" % (program, version))
            check(result.returncode == 0 and wanted and not result.stderr,
                  "%s %s: status %d, output %r" % (program, switch, result.returncode, out))

    # The manual pages render without a warning.
    for page in PAGES:
        found = [os.path.join(tree, "share", "man", "man1", page + ".1" + ending)
                 for ending in ("", ".gz")]
        found = [path for path in found if os.path.exists(path)]
        check(len(found) == 1, "manual page %s: %r" % (page, found))
        for path in found:
            env = dict(clean_environment(), MANWIDTH="80", MAN_KEEP_FORMATTING="")
            result = subprocess.run(installed.command(["man", "--warnings=w", "-l", path]),
                                    env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    timeout=60)
            shown = result.stdout.decode()
            check(result.returncode == 0 and "NAME" in shown and page in shown and
                  not result.stderr,
                  "man -l %s: status %d, stderr %r" % (path, result.returncode, result.stderr))

    check_completions(installed, work)


# (program, words before the one completed, the word, what is offered)
COMPLETIONS = [
    ("unvok", [], "", ["A.VOK", "b.vok", "sub/"]),
    ("unvok", [], "b", ["b.vok"]),
    ("unvok", [], "-", ["-o", "-q", "-l", "-t", "-n", "-p", "-j", "-c", "-i", "-e", "-g", "-r",
                        "--help", "--version"]),
    ("unvok", ["A.VOK"], "", ["sub/"]),
    ("unvok", ["A.VOK", "-o"], "-q", ["-q"]),
    ("trisnap", [], "-", ["-o", "--help", "--version"]),
    ("trisnap", ["-o"], "sc", ["scene.txt"]),
    ("pcxshow", [], "", ["P.PCX", "q.pcx", "sub/"]),
    ("pcxshow", [], "-", ["-v", "-c", "--help", "--version"]),
    ("pcxshow", ["-c", "P.PCX"], "n", ["notes.txt"]),
]


def check_completions(installed, work):
    folder = os.path.join(work, "completion")
    os.mkdir(folder)
    os.mkdir(os.path.join(folder, "sub"))
    for name in ("A.VOK", "b.vok", "c.txt", "P.PCX", "q.pcx", "scene.txt", "notes.txt"):
        open(os.path.join(folder, name), "w").close()
    completions = os.path.join(installed.tree, "share", "bash-completion", "completions")
    for program, before, word, offered in COMPLETIONS:
        words = [program] + before + [word]
        script = ('source "%s/%s"; COMP_WORDS=(%s); COMP_CWORD=%d; _%s; '
                  'for w in "${COMPREPLY[@]}"; do [ -d "$w" ] && w=$w/; printf "%%s\\n" "$w"; done'
                  % (completions, program, " ".join("'%s'" % w for w in words),
                     len(words) - 1, program))
        result = subprocess.run(["bash", "-c", script], cwd=folder, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=60)
        got = sorted(result.stdout.decode().split())
        installed.failures.check(got == sorted(offered),
                                 "completion of %r: %r, expected %r" % (words, got, offered))
