"""A small VOK archive writer and reader for the Windows tests.

Writes stored (method 2) file entries, directory begin and end entries,
information entries with a description record, passed-over entries and raw
bytes; lists the file entries of an archive with their dates, so a test can
compare the extracted files' times with what the archive holds.

A header is 29 bytes: marker 0x1A, method, 13-byte NUL-padded name,
compressed size (32-bit), DOS date, DOS time, CRC-16, uncompressed size
(32-bit), all little-endian. End of archive and end of directory are only
the marker and the method.
"""
import struct

MARKER = 0x1A


def crc16(data):
    """CRC-16 with the reflected polynomial 0xA001, initial value 0."""
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def dos_date(year, month, day):
    return ((year - 1980) << 9) | (month << 5) | day


def dos_time(hours, minutes, seconds):
    return (hours << 11) | (minutes << 5) | (seconds // 2)


DEFAULT_DATE = dos_date(2010, 1, 1)
DEFAULT_TIME = dos_time(12, 30, 0)


def header(method, name, size, date=DEFAULT_DATE, time=DEFAULT_TIME, crc=0, original_size=None):
    name_field = name.encode("latin-1") if isinstance(name, str) else bytes(name)
    if len(name_field) < 13:
        name_field = name_field + bytes(13 - len(name_field))
    return struct.pack("<BB13sIHHHI", MARKER, method, name_field[:13], size, date, time, crc,
                       size if original_size is None else original_size)


class Archive:
    def __init__(self):
        self.data = bytearray()

    def stored(self, name, contents, date=DEFAULT_DATE, time=DEFAULT_TIME, crc=None):
        contents = bytes(contents)
        self.data += header(2, name, len(contents), date, time,
                            crc16(contents) if crc is None else crc)
        self.data += contents
        return self

    def directory(self, name):
        self.data += header(30, name, 0)
        return self

    def end_directory(self):
        self.data += bytes([MARKER, 31])
        return self

    def info(self, method, text):
        """An information entry (20: archive, 21: file) whose one record is the
        NUL-terminated description."""
        payload = text.encode("latin-1") + b"\0"
        record = struct.pack("<HB", len(payload) + 3, 0) + payload
        self.data += header(method, "", len(record))
        self.data += record
        return self

    def passed_over(self, method, contents):
        self.data += header(method, "SKIPPED", len(contents))
        self.data += bytes(contents)
        return self

    def raw(self, contents):
        self.data += bytes(contents)
        return self

    def end(self):
        self.data += bytes([MARKER, 0])
        return self

    def bytes(self):
        return bytes(self.data)


def file_dates(archive):
    """(path, date, time) of every file entry of an archive (methods 2 to 10),
    the path with '/' between directory levels."""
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
        _, _, name, size, date, time, _, _ = struct.unpack_from("<BB13sIHHHI", archive, at)
        name = name.split(b"\0")[0].decode("latin-1")
        if method == 30:
            levels.append(name)
        elif 2 <= method <= 10:
            found.append(("/".join(levels + [name]), date, time))
        at += 29 + size
    return found
