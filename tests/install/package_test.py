"""The Debian packages, unpacked and run.

Usage: package_test.py BUILD SOURCE VERSION   (with a Python that has Pillow)

Makes the packages of BUILD with scripts/package (which fails on a lintian
error), prints lintian's findings and requires each warning's tag to be
named in the README with its reason; reads each package's fields with
dpkg-deb -I: unvok depends on libc6 alone, trisnap recommends SDL2, and
trisnap-media depends on the package of every FFmpeg library its module
links, as dpkg -S names it; then unpacks every package with dpkg-deb -x into
one fresh folder and makes there the checks of installed_programs.py with
BUILD and SOURCE made unreachable.
"""

import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "trisnap", "support"))
from install_test import hidden_folders  # noqa: E402
from installed_programs import Installed, References, check_tree  # noqa: E402
from run_helpers import Failures  # noqa: E402


def fields(deb):
    info = subprocess.run(["dpkg-deb", "-I", deb], stdout=subprocess.PIPE, check=True,
                          timeout=60).stdout.decode()
    print(info)
    found = {}
    for line in info.splitlines():
        match = re.match(r" ([A-Za-z-]+): (.*)", line)
        if match:
            found[match.group(1)] = match.group(2)
    return found


def names(relation):
    """The package names of a Depends or Recommends field."""
    return [part.split()[0] for part in relation.split(",") if part.strip()]


def media_library_packages(module):
    """The Debian packages of the FFmpeg libraries the module names as needed."""
    dynamic = subprocess.run(["readelf", "-d", module], stdout=subprocess.PIPE, check=True,
                             timeout=60).stdout.decode()
    needed = set(re.findall(r"\(NEEDED\)\s+Shared library: \[(lib(?:av|sw)[a-z]*\.so\.\d+)\]",
                            dynamic))
    ldd = subprocess.run(["ldd", module], stdout=subprocess.PIPE, check=True,
                         timeout=60).stdout.decode()
    paths = [path for name, path in re.findall(r"(\S+) => (\S+)", ldd) if name in needed]
    packages = set()
    for path in paths:
        owner = subprocess.run(["dpkg", "-S", os.path.realpath(path)], stdout=subprocess.PIPE,
                               check=True, timeout=60).stdout.decode()
        packages.add(owner.split(":")[0])
    return packages


def main():
    build, source = (os.path.realpath(p) for p in sys.argv[1:3])
    version = sys.argv[3]
    failures = Failures()
    check = failures.check
    with tempfile.TemporaryDirectory(prefix="package-test-") as work:
        refs = References(os.path.join(build, "bin"), os.path.join(source, "samples", "sample.vok"),
                          work)
        out = os.path.join(work, "debs")
        made = subprocess.run([os.path.join(source, "scripts", "package"), "-b", build, "-o", out],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
        text = made.stdout.decode()
        print(text)
        check(made.returncode == 0, "scripts/package: status %d" % made.returncode)
        with open(os.path.join(source, "README.md")) as f:
            readme = f.read()
        for tag in re.findall(r"^W: \S+: (\S+)", text, re.M):
            check(tag in readme, "lintian warning %s is not listed in the README" % tag)

        arch = subprocess.run(["dpkg", "--print-architecture"], stdout=subprocess.PIPE,
                              check=True).stdout.decode().strip()
        debs = {package: os.path.join(out, "%s_%s_%s.deb" % (package, version, arch))
                for package in ("unvok", "trisnap", "trisnap-media")}
        info = {package: fields(deb) for package, deb in debs.items() if os.path.exists(deb)}
        check(sorted(info) == sorted(debs), "packages made: %r" % sorted(info))
        if sorted(info) != sorted(debs):
            return failures.report("package_test")
        for package, found in info.items():
            check(found.get("Version") == version, "%s: version %r" % (package, found))
        check(names(info["unvok"].get("Depends", "")) == ["libc6"],
              "unvok depends on %r" % info["unvok"].get("Depends"))
        check("libsdl2-2.0-0" in names(info["trisnap"].get("Recommends", "")) and
              not any("sdl" in n for n in names(info["trisnap"].get("Depends", ""))),
              "trisnap: %r" % info["trisnap"])
        media_depends = names(info["trisnap-media"].get("Depends", ""))
        wanted = media_library_packages(os.path.join(build, "bin", "trisnap_media.so"))
        check(len(wanted) >= 4 and wanted <= set(media_depends) and "trisnap" in media_depends,
              "trisnap-media depends on %r, its libraries are in %r" % (media_depends, wanted))

        root = os.path.join(work, "unpacked")
        os.mkdir(root)
        for deb in debs.values():
            subprocess.run(["dpkg-deb", "-x", deb, root], check=True, timeout=60)
        installed = Installed(os.path.join(root, "usr"), hidden_folders(build, source), failures)
        check_tree(installed, refs, version, work)
    return failures.report("package_test")


if __name__ == "__main__":
    sys.exit(main())
