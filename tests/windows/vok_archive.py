"""VOK archives for the Windows tests, written by the test-side archive
builder that the extractor's own tests use (the make_archive tool of the
POSIX build, MAKE_ARCHIVE in the environment), so the tests of both builds
share one writer and one CRC-16; and a reader of the file entries' dates of
an archive, so a test can compare the extracted files' times with what the
archive holds.

A header is 29 bytes: marker 0x1A, method, 13-byte NUL-padded name,
compressed size (32-bit), DOS date, DOS time, CRC-16, uncompressed size
(32-bit), all little-endian. End of archive and end of directory are only
the marker and the method.
"""
import struct
import subprocess

from wine_run import setting


def dos_date(year, month, day):
    return ((year - 1980) << 9) | (month << 5) | day


def dos_time(hours, minutes, seconds):
    return (hours << 11) | (minutes << 5) | (seconds // 2)


DEFAULT_DATE = dos_date(2010, 1, 1)
DEFAULT_TIME = dos_time(12, 30, 0)


def _as_bytes(value):
    return value.encode("latin-1") if isinstance(value, str) else bytes(value)


class Archive:
    """The entries in order, as make_archive's commands; bytes() runs it."""

    def __init__(self):
        self.commands = bytearray()

    def _command(self, words, *parts):
        self.commands += " ".join(str(w) for w in words).encode("ascii") + b"\n"
        for part in parts:
            self.commands += part
        return self

    def stored(self, name, contents, date=DEFAULT_DATE, time=DEFAULT_TIME):
        name, contents = _as_bytes(name), bytes(contents)
        return self._command(["stored", date, time, len(name), len(contents)], name, contents)

    def directory(self, name):
        name = _as_bytes(name)
        return self._command(["directory", len(name)], name)

    def end_directory(self):
        return self._command(["end_directory"])

    def info(self, method, text):
        """An information entry (20: archive, 21: file) whose one record is the
        NUL-terminated description."""
        text = _as_bytes(text)
        return self._command(["info", method, len(text)], text)

    def passed_over(self, method, contents):
        contents = bytes(contents)
        return self._command(["skip", method, len(contents)], contents)

    def raw(self, contents):
        contents = bytes(contents)
        return self._command(["raw", len(contents)], contents)

    def end(self):
        return self._command(["end"])

    def bytes(self):
        completed = subprocess.run([setting("MAKE_ARCHIVE")], input=bytes(self.commands),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
        if completed.returncode != 0:
            raise RuntimeError("make_archive failed: " + completed.stderr.decode("latin-1"))
        return completed.stdout


def entries(archive):
    """(path, method, stored size, date, time, crc, size) of every file entry
    (methods 2 to 10) and directory entry (30) of an archive, the path with
    '/' between directory levels."""
    found = []
    levels = []
    at = 0
    while at + 2 <= len(archive):
        method = archive[at + 1]
        if method == 0:
            break
        if method == 31:
            levels.pop()
            at += 2
            continue
        _, _, name, stored, date, time, crc, size = struct.unpack_from("<BB13sIHHHI", archive, at)
        name = name.split(b"\0")[0].decode("latin-1")
        if method == 30:
            found.append(("/".join(levels + [name]), method, stored, date, time, crc, size))
            levels.append(name)
        elif 2 <= method <= 10:
            found.append(("/".join(levels + [name]), method, stored, date, time, crc, size))
        at += 29 + stored
    return found


def file_dates(archive):
    """(path, date, time) of every file entry of an archive (methods 2 to 10),
    the path with '/' between directory levels."""
    return [(path, date, time) for path, method, _, date, time, _, _ in entries(archive)
            if method != 30]
