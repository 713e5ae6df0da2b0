"""pcxshow, the PCX viewer, run on the built program and checked against Pillow.

Usage: pcxshow_test.py PCXSHOW   (run with a Python that has Pillow)

Pillow writes a 320 x 200 'P' and an 'L' picture; the three 16-colour planar
kinds are built here from an annotated header. Each file is shown by pcxshow
with the screen dumped, and the dump must equal the picture and palette that
Pillow decodes from the same file, pixel for pixel (the display holds 6-bit
colour values, so a file component c shows as c >> 2, dumped as 8 bits).
`pcxshow -c` of each kind must write a file that Pillow decodes to the same
colour numbers. Then the failure statuses, the header listing and the usage
text, each with the program's whole output.
"""

import os
import resource
import subprocess
import sys
import tempfile

from PIL import Image

PCXSHOW = os.path.abspath(sys.argv[1])

# What every refusal of a kind of picture ends with: the kinds that are shown.
KINDS_SHOWN = (" (shown: 320x200 with 8 bits per pixel, 24 bits as gray, 4 bits packed or 1 bit"
               " in 1 to 4 planes; 640x200, 640x350 or 640x480 with 1 bit in planes or 4 bits"
               " packed)\n")

USAGE = ("Usage: pcxshow [-v] FILE      show a PCX file (-v lists its header first)\n"
         "       pcxshow -c FILE OUT    show a PCX file and save it again as OUT\n")

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)


def le16(value):
    return bytes([value & 0xFF, value >> 8])


def header(x2=639, y2=199, planes=4, bytes_per_line=80, bits=1, version=5, encode=1,
           x1=0, y1=0, hres=None, vres=None, palette=None, vmode=0):
    """The 128-byte header, field by field."""
    palette = palette if palette is not None else PLANAR_PALETTE
    out = (bytes([10])                            # HEADER: file marker
           + bytes([version])                     # VERSION
           + bytes([encode])                      # ENCODE
           + bytes([bits])                        # BITPERPIX
           + le16(x1) + le16(y1)                  # X1, Y1
           + le16(x2) + le16(y2)                  # X2, Y2
           + le16(hres if hres is not None else x2 + 1)   # HRES
           + le16(vres if vres is not None else y2 + 1)   # VRES
           + bytes(palette)                       # PALETTE: 16 x red, green, blue
           + bytes([vmode])                       # VMODE
           + bytes([planes])                      # NUMOFPLANES
           + le16(bytes_per_line)                 # BYTESPERLINE
           + bytes(60))                           # UNUSED
    assert len(out) == 128
    return out


# 16 distinct colours whose components are not all multiples of 4.
PLANAR_PALETTE = [0, 0, 0, 3, 7, 11, 169, 0, 0, 0, 171, 0, 0, 0, 174, 255, 254, 253,
                  16, 32, 48, 65, 82, 99, 116, 133, 150, 167, 184, 201, 218, 235, 252,
                  13, 30, 47, 128, 128, 128, 192, 193, 194, 63, 127, 191, 252, 252, 252]


def encode_line(line):
    """Run-length code of one scan line: runs of at most 63, never past the line."""
    out = bytearray()
    i = 0
    while i < len(line):
        run = 1
        while i + run < len(line) and line[i + run] == line[i] and run < 63:
            run += 1
        if run > 1 or line[i] >= 0xC0:
            out.append(0xC0 + run)
        out.append(line[i])
        i += run
    return bytes(out)


def planar_line(row, planes=4, bytes_per_line=80):
    line = bytearray(planes * bytes_per_line)
    for x, colour in enumerate(row):
        for k in range(planes):
            if colour >> k & 1:
                line[k * bytes_per_line + x // 8] |= 0x80 >> (x % 8)
    return bytes(line)


def planar_pixels(height):
    return [[(y // 11 + x // 40) & 15 if x < 320 else (x * 5 + y * 3 + x * y % 7) & 15
             for x in range(640)] for y in range(height)]


def planar_file(height, **fields):
    data = bytearray(header(y2=height - 1, **fields))
    for row in planar_pixels(height):
        data += encode_line(planar_line(row))
    return bytes(data)


def pillow_p_picture(path):
    im = Image.new("P", (320, 200))
    im.putdata([((x ^ (y * 3)) + x * y % 5) & 0xFF if y >= 50 else (x // 20) * 16 + y % 16
                for y in range(200) for x in range(320)])
    table = [0] * 768
    for i in range(256):
        table[3 * i] = (i * 5 + 1) & 0xFF
        table[3 * i + 1] = 255 - i
        table[3 * i + 2] = (i * 3 + 2) & 0xFF
    im.putpalette(table)
    im.save(path, format="PCX")


def pillow_l_picture(path):
    im = Image.new("L", (320, 200))
    im.putdata([(x + 2 * y) & 0xFF for y in range(200) for x in range(320)])
    im.save(path, format="PCX")


def run(args, cwd, dump=None, file_size_limit=None):
    env = dict(os.environ, TRISNAP_DISPLAY="none")
    env.pop("TRISNAP_SCREENDUMP", None)
    if dump is not None:
        env["TRISNAP_SCREENDUMP"] = dump

    def limit():
        # The signal a write beyond the limit raises keeps its default action:
        # the program must survive it on its own.
        if file_size_limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))

    proc = subprocess.run([PCXSHOW] + args, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120,
                          preexec_fn=limit)
    return proc.returncode, proc.stdout.decode("latin-1")


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    assert fields[0] == b"P6" and fields[3] == b"255", path
    return int(fields[1]), int(fields[2]), data[pos + 1:]


def last_dump(folder):
    names = sorted(n for n in os.listdir(folder) if n.startswith("screen-"))
    return read_ppm(os.path.join(folder, names[-1])) if names else None


def shown(component):
    """How a file colour component appears in the dump: 6 bits, widened to 8."""
    v = component >> 2
    return (v << 2) | (v >> 4)


SHOWN = bytes(shown(c) for c in range(256))


def pillow_screen(path):
    """Size and the RGB bytes the display must show for the file, from Pillow."""
    im = Image.open(path)
    return im.size, im.convert("RGB").tobytes().translate(SHOWN)


def pillow_indices(path):
    im = Image.open(path)
    check(im.mode in ("P", "L"), "%s decodes to colour numbers (mode %s)" % (path, im.mode))
    return im.size, im.tobytes()


def pillow_palette(path, count):
    im = Image.open(path)
    if im.mode == "L":
        return [i for i in range(count) for _ in range(3)]
    return im.getpalette()[:3 * count]


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def test_shown_as_pillow_decodes(folder):
    kinds = [("pillow-p.pcx", 256), ("pillow-l.pcx", 256), ("planar200.pcx", 16),
             ("planar350.pcx", 16), ("planar480.pcx", 16)]
    for name, colours in kinds:
        path = os.path.join(folder, name)
        dump = os.path.join(folder, "dump-" + name)
        status, out = run([name], folder, dump)
        check(status == 0 and out == "", "%s: shown with status 0 and no output (%d, %r)"
              % (name, status, out))
        screen = last_dump(dump)
        (width, height), expected = pillow_screen(path)
        check(screen is not None and screen[:2] == (width, height),
              "%s: the dump is %dx%d" % (name, width, height))
        if screen is not None:
            check(screen[2] == expected, "%s: dump equals Pillow's picture (first difference "
                  "at byte %d)" % (name, first_difference(screen[2], expected)))

        # The copy: same colour numbers, the palette as the display held it.
        out_path = os.path.join(folder, "copy-" + name)
        copy_dump = os.path.join(folder, "copydump-" + name)
        status, out = run(["-c", name, "copy-" + name], folder, copy_dump)
        check(status == 0 and out == "", "%s: -c status 0 and no output (%d, %r)"
              % (name, status, out))
        screen = last_dump(copy_dump)
        check(screen is not None and screen[2] == expected,
              "%s: -c shows the picture before saving it" % name)
        if not os.path.exists(out_path):
            check(False, "%s: -c wrote %s" % (name, out_path))
            continue
        check(pillow_indices(out_path) == pillow_indices(path),
              "%s: Pillow decodes the copy to the source's colour numbers" % name)
        want = [(c >> 2) << 2 for c in pillow_palette(path, colours)]
        check(pillow_palette(out_path, colours) == want,
              "%s: the copy's palette is the source's in 6-bit steps" % name)


def patched_copy(folder, source, target, offset, value):
    """Writes target as a copy of source with the 16-bit header field at offset set to value."""
    with open(os.path.join(folder, source), "rb") as f:
        data = bytearray(f.read())
    data[offset:offset + 2] = le16(value)
    with open(os.path.join(folder, target), "wb") as f:
        f.write(data)


def test_copy_of_a_320_wide_file_with_another_y2(folder):
    # Read as 200 lines whatever Y2 says; the copy describes those 200 lines.
    im = Image.open(os.path.join(folder, "pillow-p.pcx"))
    patched_copy(folder, "pillow-p.pcx", "tall.pcx", 10, 479)
    status, out = run(["-c", "tall.pcx", "tallcopy.pcx"], folder)
    check(status == 0 and out == "", "Y2 479: -c status 0 (%d, %r)" % (status, out))
    if os.path.exists(os.path.join(folder, "tallcopy.pcx")):
        copy = Image.open(os.path.join(folder, "tallcopy.pcx"))
        check(copy.size == (320, 200) and copy.tobytes() == im.tobytes(),
              "Y2 479: the copy holds the 320 x 200 picture read")


def test_copy_of_a_640_wide_file_with_another_x2(folder):
    # Any X2 but 319 means 640 pixels a line; the copy describes 640.
    patched_copy(folder, "planar200.pcx", "wide.pcx", 8, 1000)
    status, out = run(["-c", "wide.pcx", "widecopy.pcx"], folder)
    check(status == 0 and out == "", "X2 1000: -c status 0 (%d, %r)" % (status, out))
    if os.path.exists(os.path.join(folder, "widecopy.pcx")):
        check(pillow_indices(os.path.join(folder, "widecopy.pcx")) ==
              pillow_indices(os.path.join(folder, "planar200.pcx")),
              "X2 1000: the copy holds the 640 x 200 picture read")


def complete_lines(data, line_length=320):
    """How many whole scan lines follow the header of a planar file."""
    pos = 128
    lines = 0
    while True:
        produced = 0
        while produced < line_length:
            if pos >= len(data):
                return lines
            b = data[pos]
            pos += 1
            if b >= 0xC0:
                if pos >= len(data):
                    return lines
                produced += b & 0x3F
                pos += 1
            else:
                produced += 1
        lines += 1


def test_failure_statuses(folder):
    good = planar_file(200)
    files = {
        "short.pcx": good[:100],
        "notpcx.pcx": b"\x0b" + good[1:],
        "origin.pcx": planar_file(200, x1=8),
        "cut.pcx": good[:128 + (len(good) - 128) // 2],
        "height300.pcx": header(y2=299) + good[128:],
        "toowide.pcx": header(bytes_per_line=81) + good[128:],
        # Whole files of kinds the reader does not show: 24-bit colour at
        # 640 x 480 (three planes of one byte a pixel) and a single pixel.
        "rgb24.pcx": header(x2=639, y2=479, planes=3, bytes_per_line=640, bits=8)
        + encode_line(bytes(1920)) * 480,
        "onepixel.pcx": header(x2=0, y2=0, planes=1, bytes_per_line=2, bits=8)
        + encode_line(bytes(2)),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    cases = [
        ("missing, extended name", ["nosuch"], 254, "PCX file: nosuch.pcx not found\n"),
        ("name of 76 characters", ["N" * 76], 254, "PCX file name too long: %s\n" % ("N" * 76)),
        ("header cut short", ["short.pcx"], 253, "Error reading PCX file header\n"),
        ("first byte 11", ["notpcx.pcx"], 252, "Error not a PCX file\n"),
        ("X1 8", ["origin.pcx"], 247, "Error PCC file not PCX file\n"),
        ("data cut in the middle", ["cut.pcx"], 251, "Scanline corrupt in PCX file\n"),
        ("640 wide, Y2 299", ["height300.pcx"], 251,
         "Error PCX picture kind not supported: 1 bits per pixel, 4 planes, 640x300" + KINDS_SHOWN),
        ("planes of 81 bytes", ["toowide.pcx"], 251,
         "Error PCX picture kind not supported: 1 bits per pixel, 4 planes, 640x200" + KINDS_SHOWN),
        ("24-bit colour", ["rgb24.pcx"], 251,
         "Error PCX picture kind not supported: 8 bits per pixel, 3 planes, 640x480" + KINDS_SHOWN),
        ("one pixel", ["onepixel.pcx"], 251,
         "Error PCX picture kind not supported: 8 bits per pixel, 1 planes, 1x1" + KINDS_SHOWN),
        ("-c of 24-bit colour", ["-c", "rgb24.pcx", "out.pcx"], 251,
         "Error PCX picture kind not supported: 8 bits per pixel, 3 planes, 640x480" + KINDS_SHOWN),
        ("-c of a missing file", ["-c", "nosuch", "out.pcx"], 254,
         "PCX file: nosuch.pcx not found\n"),
        ("-c of a cut file", ["-c", "cut.pcx", "out.pcx"], 251,
         "Error Scanline corrupt in PCX file\n"),
        ("-c into a missing folder", ["-c", "planar200.pcx", "nofolder/out.pcx"], 249,
         "Could not open output PCX file\n"),
    ]
    for what, args, status, message in cases:
        got_status, out = run(args, folder)
        check((got_status, out) == (status, message),
              "%s: status %d and %r (got %d and %r)" % (what, status, message, got_status, out))
    check(not os.path.exists(os.path.join(folder, "out.pcx")), "failed copies write no file")

    # A file-size limit: the header is the first thing refused, and the
    # writer's own status comes out instead of the process being killed.
    for limit in (0, 100):
        got_status, out = run(["-c", "planar200.pcx", "limited.pcx"], folder, file_size_limit=limit)
        check((got_status, out) == (250, "Error writing PCX file header\n"),
              "-c under a %d-byte limit: status 250 and the header message (got %d and %r)"
              % (limit, got_status, out))

    # The truncated picture stays on the screen as far as it was decoded, in
    # the mode's initial colours (the file's palette is never installed).
    dump = os.path.join(folder, "dump-cut")
    run(["cut.pcx"], folder, dump)
    screen = last_dump(dump)
    check(screen is not None and screen[:2] == (640, 200), "cut file: a 640 x 200 screen dump")
    if screen is not None:
        lines = complete_lines(files["cut.pcx"])
        default = [(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0),
                   (170, 0, 170), (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255),
                   (85, 255, 85), (85, 255, 255), (255, 85, 85), (255, 85, 255),
                   (255, 255, 85), (255, 255, 255)]
        pixels = planar_pixels(200)
        expected = bytearray()
        for y in range(200):
            for x in range(640):
                expected += bytes(default[pixels[y][x]] if y < lines else (0, 0, 0))
        check(lines > 50 and screen[2] == bytes(expected),
              "cut file: %d lines drawn in the default colours, the rest black" % lines)


def other_writers_pictures(folder):
    """Source pictures for the other writers, as PPM files: NAME -> (size, RGB bytes)."""
    def picture(name, size, colour):
        im = Image.new("RGB", size)
        im.putdata([colour(x, y) for y in range(size[1]) for x in range(size[0])])
        im.save(os.path.join(folder, name))
        return im.tobytes()

    sixteen = [((i * 73 + 11) & 0xFF, (i * 151 + 3) & 0xFF, (255 - i * 29) & 0xFF) for i in range(16)]
    four = sixteen[:4]
    return {
        "c16.ppm": ((320, 200), picture("c16.ppm", (320, 200),
                                        lambda x, y: sixteen[(x // 7 + y // 5 + x * y % 3) % 16])),
        "c16w.ppm": ((640, 350), picture("c16w.ppm", (640, 350),
                                         lambda x, y: sixteen[(x // 9 + y // 4 + x * y % 5) % 16])),
        "mono.ppm": ((320, 200), picture("mono.ppm", (320, 200),
                                         lambda x, y: (255,) * 3 if (x * y + x // 3) % 7 < 3 else (0,) * 3)),
        "monow.ppm": ((640, 480), picture("monow.ppm", (640, 480),
                                          lambda x, y: (255,) * 3 if (x ^ y) % 5 < 2 else (0,) * 3)),
        "rgb.ppm": ((320, 200), picture("rgb.ppm", (320, 200),
                                        lambda x, y: (x * 255 // 319, y * 255 // 199, (x * y) & 0xFF))),
        "rgbw.ppm": ((640, 480), picture("rgbw.ppm", (640, 480),
                                         lambda x, y: (x & 0xFF, y & 0xFF, (x + y) & 0xFF))),
        "c4.ppm": ((320, 200), picture("c4.ppm", (320, 200), lambda x, y: four[(x + y) % 4])),
    }


def gray_level(r, g, b):
    """The 6-bit gray level a 24-bit pixel is shown as: its rounded luminance's top six bits."""
    return ((299 * r + 587 * g + 114 * b + 500) // 1000) >> 2


def test_other_writers(folder):
    """Files that netpbm and ImageMagick write, made here: each is shown exactly
    (the screen dump holds the source picture's colours, and pcxtoppm, netpbm's
    own reader, agrees with the source), 24-bit pictures as the gray level of
    their luminance on the 64-gray palette, or refused by name with 251 before
    anything is drawn."""
    sources = other_writers_pictures(folder)
    colour = [
        ("netpbm-planar.pcx", ["ppmtopcx", "c16.ppm"], "c16.ppm"),
        ("netpbm-packed.pcx", ["ppmtopcx", "-packed", "c16.ppm"], "c16.ppm"),
        ("netpbm-mono.pcx", ["ppmtopcx", "mono.ppm"], "mono.ppm"),
        ("netpbm-planar-640x350.pcx", ["ppmtopcx", "c16w.ppm"], "c16w.ppm"),
        ("netpbm-packed-640x350.pcx", ["ppmtopcx", "-packed", "c16w.ppm"], "c16w.ppm"),
        ("netpbm-mono-640x480.pcx", ["ppmtopcx", "monow.ppm"], "monow.ppm"),
        ("magick-uncoded-8bit.pcx",
         ["convert", "c16.ppm", "-type", "Palette", "-compress", "None", "PCX:-"], "c16.ppm"),
    ]
    gray = [
        ("netpbm-24bit.pcx", ["ppmtopcx", "-24bit", "rgb.ppm"], "rgb.ppm"),
        ("magick-uncoded-24bit.pcx", ["convert", "rgb.ppm", "-compress", "None", "PCX:-"],
         "rgb.ppm"),
    ]
    refused = [
        ("netpbm-packed-2bit.pcx", ["ppmtopcx", "-packed", "c4.ppm"], "2 bits per pixel, 1 planes, 320x200"),
        ("netpbm-8bit-640x350.pcx", ["ppmtopcx", "-8bit", "c16w.ppm"], "8 bits per pixel, 1 planes, 640x350"),
        ("magick-24bit-640x480.pcx", ["convert", "rgbw.ppm", "PCX:-"], "8 bits per pixel, 3 planes, 640x480"),
    ]
    for name, command, _ in colour + gray + refused:
        proc = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=120)
        check(proc.returncode == 0 and proc.stdout[:1] == b"\x0a",
              "%s: %s writes a PCX file" % (name, command[0]))
        with open(os.path.join(folder, name), "wb") as f:
            f.write(proc.stdout)

    for name, _, source in colour:
        (size, rgb) = sources[source]
        expected = rgb.translate(SHOWN)
        netpbm = subprocess.run(["pcxtoppm", name], cwd=folder, stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, timeout=120).stdout
        if netpbm:
            with open(os.path.join(folder, name + ".ppm"), "wb") as f:
                f.write(netpbm)
            check(read_ppm(os.path.join(folder, name + ".ppm"))[2] == rgb,
                  "%s: pcxtoppm gives the source picture" % name)
        dump = os.path.join(folder, "dump-" + name)
        status, out = run([name], folder, dump)
        screen = last_dump(dump)
        check(status == 0 and out == "", "%s: shown with status 0 (%d, %r)" % (name, status, out))
        check(screen is not None and screen[:2] == size and screen[2] == expected,
              "%s: the screen shows the source picture (first difference at byte %d)"
              % (name, first_difference(screen[2], expected) if screen else -1))
        # The copy is the writer's own kind of that size, holding the same picture.
        status, out = run(["-c", name, "copy-" + name], folder)
        copy_path = os.path.join(folder, "copy-" + name)
        check(status == 0 and os.path.exists(copy_path), "%s: -c writes a copy" % name)
        if os.path.exists(copy_path):
            with open(copy_path, "rb") as f:
                head = f.read(128)
            # A black-and-white 640-wide picture is kept in its one plane.
            planes = 1 if "mono" in name else 4
            writer_kind = (8, 1, 320) if size[0] == 320 else (1, planes, 80)
            check((head[3], head[65], head[66] | head[67] << 8) == writer_kind,
                  "%s: the copy is %d bits, %d planes of %d bytes" % ((name,) + writer_kind))
            copy = Image.open(copy_path).convert("RGB").tobytes().translate(SHOWN)
            check(copy == expected, "%s: Pillow decodes the copy to the picture shown" % name)

    for name, _, source in gray:
        (size, rgb) = sources[source]
        levels = bytes(gray_level(*rgb[i:i + 3]) for i in range(0, len(rgb), 3))
        status, out = run(["-c", name, "copy-" + name], folder, os.path.join(folder, "dump-" + name))
        check(status == 0 and out == "", "%s: -c status 0 (%d, %r)" % (name, status, out))
        copy_path = os.path.join(folder, "copy-" + name)
        if not os.path.exists(copy_path):
            check(False, "%s: -c wrote a copy" % name)
            continue
        copy = Image.open(copy_path)
        check(copy.mode == "P" and copy.size == size and copy.tobytes() == levels,
              "%s: the copy holds each pixel's gray level" % name)
        palette = copy.getpalette()[:3 * 64]
        ramp = [palette[3 * i] for i in range(64)]
        check(all(palette[3 * i] == palette[3 * i + 1] == palette[3 * i + 2] for i in range(64))
              and ramp == sorted(ramp) and ramp[0] == 0 and ramp[63] == 252,
              "%s: the copy's palette is the 64-gray ramp (%r)" % (name, ramp))
        screen = last_dump(os.path.join(folder, "dump-" + name))
        expected = bytes(shown(palette[3 * level]) for level in levels for _ in range(3))
        check(screen is not None and screen[:2] == size and screen[2] == expected,
              "%s: the screen shows the gray levels on the 64-gray palette" % name)

    for name, _, kind in refused:
        dump = os.path.join(folder, "dump-" + name)
        status, out = run([name], folder, dump)
        check((status, out) == (251, "Error PCX picture kind not supported: " + kind + KINDS_SHOWN),
              "%s: refused by name with 251 (got %d, %r)" % (name, status, out))
        check(not os.path.isdir(dump) or last_dump(dump) is None, "%s: nothing is drawn" % name)


def listing(name, version, encode, bits, x1, y1, x2, y2, hres, vres, vmode, planes, bpl,
            palette):
    text = ("PCX Image Information for file: %s\n\n" % name
            + "\tVersion: %d\n" % version
            + "\tCompression: %s\n" % ("RLL" if encode else "None")
            + "\tBits Per Pixel: %d\n" % bits
            + "\tX1: %d\n\tY1: %d\n\tX2: %d\n\tY2: %d\n" % (x1, y1, x2, y2)
            + "\tHoriz Resolution: %d\n" % hres
            + "\tVert  Resolution: %d\n" % vres
            + "\tVMode: %d\n" % vmode
            + "\tNumber of Planes: %d\n" % planes
            + "\tBytes Per Scan Line One Plane: %d\n" % bpl
            + "\nHit any key to proceed\n"
            + "Color Register Values for PCX file: %s\n\n" % name)
    for i in range(16):
        text += "Palette Index: %2d  R = %2x G = %2x B = %2x\n" % (
            i, palette[3 * i], palette[3 * i + 1], palette[3 * i + 2])
    return text + "\nHit <Enter> to proceed - ^C to abort\n"


def test_listing(folder):
    # ENCODE 0 still decodes as run-length data; the listing says "None".
    data = bytearray(planar_file(350, encode=0, vmode=18, hres=96, vres=72))
    with open(os.path.join(folder, "LIST.pcx"), "wb") as f:
        f.write(data)
    status, out = run(["-v", "LIST"], folder, os.path.join(folder, "dump-list"))
    want = listing("LIST.pcx", 5, 0, 1, 0, 0, 639, 349, 96, 72, 18, 4, 80, PLANAR_PALETTE)
    check((status, out) == (0, want), "listing of LIST.pcx:\n%r\nwanted\n%r" % (out, want))
    screen = last_dump(os.path.join(folder, "dump-list"))
    (width, height), expected = pillow_screen(os.path.join(folder, "LIST.pcx"))
    check(screen is not None and screen[:2] == (640, 350) and screen[2] == expected,
          "ENCODE 0: the picture is shown in mode 1 as Pillow decodes it")

    # Arbitrary fields after the marker are listed; X1 then stops the display.
    odd_palette = [(i * 37 + 5) & 0xFF for i in range(48)]
    odd = header(version=2, encode=7, bits=3, x1=1, y1=2, x2=1000, y2=7, hres=4000, vres=9,
                 palette=odd_palette, vmode=200, planes=9, bytes_per_line=65535)
    with open(os.path.join(folder, "odd.pic"), "wb") as f:
        f.write(odd)
    status, out = run(["-v", "odd.pic"], folder)
    want = listing("odd.pic", 2, 7, 3, 1, 2, 1000, 7, 4000, 9, 200, 9, 65535, odd_palette)
    want += "Error PCC file not PCX file\n"
    check((status, out) == (247, want), "listing of odd.pic:\n%r\nwanted\n%r" % (out, want))


def test_usage(folder):
    for args in ([], ["-v"], ["-c", "a"], ["-c", "a", "b", "c"], ["-x", "a"], ["a", "b"],
                 ["-v", "a", "b"], ["-"], ["--help", "a"], ["--version", "a"], ["-c", "--help"],
                 ["--HELP"]):
        status, out = run(args, folder)
        check((status, out) == (1, USAGE), "usage for %r (got %d, %r)" % (args, status, out))
    # --help and --version as the only word, on standard output with status 0.
    help_text = USAGE + ("       pcxshow --help         show this text\n"
                         "       pcxshow --version      show the version\n")
    version = "pcxshow %s\n" % os.environ["PROJECT_VERSION"]
    for args, want in ((["--help"], help_text), (["--version"], version)):
        status, out = run(args, folder)
        check((status, out) == (0, want), "%r: got %d, %r" % (args, status, out))


def test_starts_without_window_or_media_libraries(folder):
    """A copy shows nothing and captures nothing: the dynamic loader must not
    bring in the window toolkit or the media libraries, even with a video
    named as the scene."""
    env = dict(os.environ, TRISNAP_DISPLAY="none", TRISNAP_SCENE="clip.mp4", LD_DEBUG="libs")
    with open(os.path.join(folder, "clip.mp4"), "wb") as f:
        f.write(b"\0\0\0\x18ftypmp42")
    proc = subprocess.run([PCXSHOW, "-c", "planar480.pcx", "copy.pcx"], cwd=folder, env=env,
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=120)
    loaded = [line for line in proc.stderr.decode("latin-1").splitlines()
              if "calling init:" in line]
    check(proc.returncode == 0, "copy with LD_DEBUG: status %d" % proc.returncode)
    check(any("libc.so" in line for line in loaded), "the loader's list is there: %r" % loaded)
    for library in ("libSDL2", "libavformat", "libavcodec", "libavdevice"):
        check(not any(library in line for line in loaded), "%s loaded for a copy" % library)


def main():
    with tempfile.TemporaryDirectory(prefix="pcxshow-") as folder:
        pillow_p_picture(os.path.join(folder, "pillow-p.pcx"))
        pillow_l_picture(os.path.join(folder, "pillow-l.pcx"))
        for height in (200, 350, 480):
            with open(os.path.join(folder, "planar%d.pcx" % height), "wb") as f:
                f.write(planar_file(height))
        test_shown_as_pillow_decodes(folder)
        test_copy_of_a_320_wide_file_with_another_y2(folder)
        test_copy_of_a_640_wide_file_with_another_x2(folder)
        test_failure_statuses(folder)
        test_other_writers(folder)
        test_listing(folder)
        test_usage(folder)
        test_starts_without_window_or_media_libraries(folder)
    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all pcxshow checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
