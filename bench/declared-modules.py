#!/usr/bin/env python3
"""Modules whose headers declare far more than their bytes hold: the crafted files behind the
table of what a load may allocate (docs/music-player.md), measured with quill_load_peak.

    bench/declared-modules.py FOLDER

writes into FOLDER:
  xm-256-patterns.xm       256 patterns of 256 rows and 64 channels, no pattern data
  it-1-long-pattern.it     one pattern of 65,535 rows with one event, in channel 64
  it-255-long-patterns.it  255 patterns, each that one
  mmd3-256-blocks.med      256 blocks of 64 tracks and 9,999 lines, one header with no data
                           (tests/fixtures/modules/mmd3-blocks-without-data.med)
  mmd3-65535-blocks.med    65,535 such blocks
"""
import os
import struct
import sys


def be16(v):
    return struct.pack('>H', v)


def be32(v):
    return struct.pack('>I', v)


def le16(v):
    return struct.pack('<H', v)


def le32(v):
    return struct.pack('<I', v)


def xm(patterns, rows, channels):
    head = b'Extended Module: ' + b'big'.ljust(20, b'\0') + b'\x1a' + b'FastTracker v2.00   '
    head += le16(0x0104) + le32(276) + le16(1) + le16(0) + le16(channels) + le16(patterns)
    head += le16(0) + le16(1) + le16(6) + le16(125) + bytes(256)
    # Each pattern: its header's length, packing, rows, and 0 bytes of data.
    return head + b''.join(le32(9) + bytes([0]) + le16(rows) + le16(0) for _ in range(patterns))


def it(patterns, rows):
    head = b'IMPM' + b'big'.ljust(26, b'\0') + bytes(2) + le16(1) + le16(0) + le16(0) + le16(patterns)
    head += le16(0x214) + le16(0x214) + le16(0x09) + le16(0) + bytes([128, 48, 6, 125, 128, 0])
    head += le16(0) + le32(0) + le32(0) + bytes([32] * 64) + bytes([64] * 64)
    head += bytes([0])  # the one order
    pattern = len(head) + 4 * patterns
    head += b''.join(le32(pattern) for _ in range(patterns))
    # One byte of data: channel 64 named, nothing in it.
    return head + le16(1) + le16(rows) + bytes(4) + bytes([0x40])


def mmd3(blocks, tracks, lines):
    song_offset = 52
    song = b''.join(be16(0) + be16(0) + bytes([0, 0, 64, 0]) for _ in range(63))
    song_length = len(song) + 37 + 223 + 24
    sequence_table = song_offset + song_length
    play_sequence = sequence_table + 4
    block_array = play_sequence + 44
    block = block_array + 4 * blocks
    song += be16(blocks) + be16(1) + be32(sequence_table) + be32(0) + be32(0) + be16(tracks) + be16(1)
    song += be32(0) + be32(0) + be16(0) + be16(tracks) + bytes(4) + bytes([0]) + bytes(223)
    song += be16(6) + bytes([0, 0x20, 0x27, 6]) + bytes(16) + bytes([64, 0])
    head = b'MMD3' + be32(0) + be32(song_offset) + be32(0) + be32(block_array) + bytes(20) + bytes(12)
    body = head + song + be32(play_sequence) + bytes(32) + be32(0) + be32(0) + be16(1) + be16(0)
    body += b''.join(be32(block) for _ in range(blocks))
    return body + be16(tracks) + be16(lines - 1) + be32(0)


FILES = {
    'xm-256-patterns.xm': lambda: xm(256, 256, 64),
    'it-1-long-pattern.it': lambda: it(1, 65535),
    'it-255-long-patterns.it': lambda: it(255, 65535),
    'mmd3-256-blocks.med': lambda: mmd3(256, 64, 9999),
    'mmd3-65535-blocks.med': lambda: mmd3(65535, 64, 9999),
}

if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, make in FILES.items():
        with open(os.path.join(sys.argv[1], name), 'wb') as out:
            out.write(make())
