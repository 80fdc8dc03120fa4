#!/usr/bin/env python3
"""Writes the malformed image files that every reader must refuse cleanly.

Each file is named after what is wrong with it. Rerun to regenerate; files
found by fuzzing are added by hand next to these.
"""
import struct
from pathlib import Path

here = Path(__file__).parent


def bmp(header_size, w, h, bits, compression, clr_used=0, tail=b"", offset=None):
    info = struct.pack("<IiiHHIIiiII", header_size, w, h, 1, bits, compression, 0, 2835, 2835, clr_used, 0)
    info += b"\0" * (header_size - 40)
    off = 14 + len(info) if offset is None else offset
    body = info + tail
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, off) + body


def pcx(xmax, ymax, bits, planes, per_line, data=b"", info=1):
    head = struct.pack("<BBBBHHHHHH", 10, 5, 1, bits, 0, 0, xmax, ymax, 72, 72) + b"\0" * 48
    head += struct.pack("<BBHHHH", 0, planes, per_line, info, 640, 480) + b"\0" * 54
    return head + data


def gif(w, h, table_bits, body):
    flags = 0x80 | (7 << 4) | (table_bits - 1) if table_bits else 0x70
    head = b"GIF89a" + struct.pack("<HHBBB", w, h, flags, 0, 0)
    if table_bits:
        head += bytes(3 * (1 << table_bits))
    return head + body


def image_descriptor(w, h, flags=0):
    return b"\x2c" + struct.pack("<HHHHB", 0, 0, w, h, flags)


def tga(map_type, kind, map_len, map_bits, w, h, depth, desc=0, tail=b""):
    return struct.pack("<BBBHHBHHHHBB", 0, map_type, kind, 0, map_len, map_bits, 0, 0, w, h, depth, desc) + tail


cases = {
    "bmp-huge-dimensions.bmp": bmp(40, 0x7FFFFFFF, 0x7FFFFFFF, 24, 0),
    "bmp-negative-width.bmp": bmp(40, -5, 5, 24, 0, tail=bytes(100)),
    "bmp-height-int-min.bmp": bmp(40, 4, -0x80000000, 8, 0, tail=bytes(2000)),
    "bmp-rows-missing.bmp": bmp(40, 16, 16, 24, 0, tail=bytes(15 * 48)),
    "bmp-palette-past-end.bmp": bmp(40, 4, 4, 8, 0, clr_used=256, tail=bytes(40)),
    "bmp-rle-without-end.bmp": bmp(40, 8, 8, 8, 1, tail=bytes(1024) + b"\x08\x01" * 3),
    "bmp-rle-absolute-past-end.bmp": bmp(40, 200, 2, 8, 1, tail=bytes(1024) + b"\x00\xc8\x01\x02"),
    "bmp-rle-top-down.bmp": bmp(40, 4, -4, 8, 1, tail=bytes(1024) + b"\x00\x01"),
    "bmp-rle4-with-8-bits.bmp": bmp(40, 4, 4, 8, 2, tail=bytes(1024) + b"\x00\x01"),
    "bmp-unknown-header.bmp": bmp(64, 4, 4, 8, 0, tail=bytes(2000)),
    "bmp-bitfields-truncated.bmp": bmp(40, 4, 4, 32, 3)[:60],
    "bmp-bad-depth.bmp": bmp(40, 4, 4, 7, 0, tail=bytes(200)),
    "os2-zero-width.bmp": b"BM" + struct.pack("<IHHIIHHHH", 40, 0, 0, 26, 12, 0, 4, 1, 24) + bytes(20),
    "os2-bad-depth.bmp": b"BM" + struct.pack("<IHHIIHHHH", 40, 0, 0, 26, 12, 4, 4, 1, 16) + bytes(40),
    "pcx-huge-dimensions.pcx": pcx(65535, 65535, 8, 1, 65535, b"\xc1\x00" * 8),
    "pcx-line-too-short.pcx": pcx(99, 3, 8, 1, 10, bytes(400)),
    "pcx-data-ends-early.pcx": pcx(15, 15, 8, 1, 16, b"\xff\x01" * 3),
    "pcx-missing-palette.pcx": pcx(3, 3, 8, 1, 4, bytes(16)),
    "pcx-unknown-planes.pcx": pcx(3, 3, 8, 2, 4, bytes(100)),
    "pcx-max-below-min.pcx": pcx(3, 3, 8, 1, 4, bytes(100))[:4] + struct.pack("<HH", 5, 0) + pcx(3, 3, 8, 1, 4, bytes(100))[8:],
    "gif-huge-dimensions.gif": gif(65535, 65535, 1, image_descriptor(65535, 65535) + b"\x02\x02\x4c\x01\x00\x3b"),
    "gif-code-past-table.gif": gif(4, 4, 1, image_descriptor(4, 4) + b"\x02\x02\x44\x0f\x00\x3b"),
    "gif-table-past-end.gif": gif(4, 4, 8, b"")[:200],
    "gif-no-image.gif": gif(4, 4, 1, b"\x3b"),
    "gif-stray-byte.gif": gif(4, 4, 1, b"\x99" + image_descriptor(4, 4)),
    "gif-extension-unterminated.gif": gif(4, 4, 1, b"\x21\xfe\x40abc"),
    "gif-code-size-12.gif": gif(4, 4, 1, image_descriptor(4, 4) + b"\x0c\x02\x44\x01\x00\x3b"),
    "gif-zero-width.gif": gif(0, 4, 1, image_descriptor(0, 4) + b"\x02\x02\x44\x01\x00\x3b"),
    "tga-huge-raw.tga": tga(0, 2, 0, 0, 65535, 65535, 24, tail=bytes(300)),
    "tga-huge-rle.tga": tga(0, 10, 0, 0, 65535, 65535, 24, tail=b"\xff\x00\x00\x00"),
    "tga-mapped-without-map.tga": tga(0, 1, 0, 0, 4, 4, 8, tail=bytes(16)),
    "tga-bad-depth.tga": tga(0, 2, 0, 0, 4, 4, 12, tail=bytes(100)),
    "tga-map-past-end.tga": tga(1, 1, 256, 24, 4, 4, 8, tail=bytes(30)),
    "tga-unknown-type.tga": tga(0, 4, 0, 0, 4, 4, 8, tail=bytes(30)),
    "tga-raw-truncated.tga": tga(0, 3, 0, 0, 16, 16, 8, tail=bytes(255)),
}

for name, data in cases.items():
    (here / name).write_bytes(data)
