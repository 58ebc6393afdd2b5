# A 1-sample, 1-pattern ProTracker module (1084 + 1024 + 8 bytes): the sample is 8 bytes of
# -128, looped; row 0 plays it at C-2 on channel 1 at full volume.
import struct
out = bytearray(b'negative'.ljust(20, b'\0'))
out += b'minus'.ljust(22, b'\0') + struct.pack('>HBBHH', 4, 0, 64, 0, 4)
out += bytes(30 * 30)
out += bytes([1, 127]) + bytes(128) + b'M.K.'
pattern = bytearray(64 * 16)
pattern[0:4] = bytes([0x01, 0xAC, 0x10, 0x00])   # sample 1, period 428, no effect
out += pattern + bytes([0x80] * 8)
open('Music.mod', 'wb').write(out)
