#!/usr/bin/env python3
"""Packs indexed PNG pictures (8 bits a pixel, as quill_icon writes them) into one Windows .ico
file, each as a 32-bit bitmap entry, which every version of Windows reads:
    make-ico.py OUT.ico IN.png...     (each PNG square, at most 256 pixels)"""
import struct
import sys
import zlib


def chunks(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG file")
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def unfilter(raw, width, height):
    rows, previous, at = [], bytearray(width), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + width])
        at += 1 + width
        for i in range(width):
            left = line[i - 1] if i else 0
            up, corner = previous[i], previous[i - 1] if i else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(line)
        previous = line
    return rows


def indexed_picture(data):
    header, palette, compressed = None, b"", b""
    for kind, body in chunks(data):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            compressed += body
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 3 or interlace or width != height or width > 256:
        raise SystemExit("wanted a square indexed 8-bit PNG of at most 256 pixels")
    return width, palette, unfilter(zlib.decompress(compressed), width, height)


def bitmap_entry(width, palette, rows):
    info = struct.pack("<IiiHHIIiiII", 40, width, 2 * width, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for line in reversed(rows):
        for index in line:
            red, green, blue = palette[3 * index:3 * index + 3]
            pixels += bytes((blue, green, red, 255))
    mask = bytes(((width + 31) // 32) * 4 * width)
    return info + bytes(pixels) + mask


def main(out, inputs):
    entries = []
    for name in inputs:
        width, palette, rows = indexed_picture(open(name, "rb").read())
        entries.append((width, bitmap_entry(width, palette, rows)))
    offset = 6 + 16 * len(entries)
    directory = struct.pack("<HHH", 0, 1, len(entries))
    for width, body in entries:
        directory += struct.pack("<BBBBHHII", width % 256, width % 256, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    with open(out, "wb") as file:
        file.write(directory + b"".join(body for _, body in entries))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    main(sys.argv[1], sys.argv[2:])
