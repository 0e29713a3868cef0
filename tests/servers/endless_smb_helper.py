#!/usr/bin/python3
"""A stand-in for ferrisk-smb in tests: it answers a folder listing with entries without end.

It takes the helper's arguments and speaks its protocol on standard input and output (one
socket). Credentials are taken; a folder listing is answered with messages of 1000 entries
("f000000001.txt", ...) until the client goes away, or, with FERRISK_TEST_ENTRIES=N in the
environment, with N entries and a successful end. Every other request fails with ENOSYS.
"""
import os
import struct
import sys

SET_CREDENTIALS, LIST_FOLDER, ENTRIES, DONE = 1, 5, 64, 66
ENOSYS = 38


def frame(op, payload):
    return struct.pack("<IB", len(payload) + 1, op) + payload


def text(value):
    data = value.encode("utf8")
    return struct.pack("<I", len(data)) + data


def done(error=0):
    return frame(DONE, struct.pack("<I", error) + text("") + struct.pack("<q", 0))


def entries(first, count):
    body = b"".join(text("f%09d.txt" % n) + struct.pack("<Hqq I", 0x20, 1, 1700000000, 0)
                    for n in range(first, first + count))
    return frame(ENTRIES, struct.pack("<I", count) + body)


def read_exactly(stream, size):
    data = b""
    while len(data) < size:
        piece = stream.read(size - len(data))
        if not piece:
            sys.exit(0)
        data += piece
    return data


def main():
    limit = os.environ.get("FERRISK_TEST_ENTRIES")
    out = sys.stdout.buffer
    while True:
        (length,) = struct.unpack("<I", read_exactly(sys.stdin.buffer, 4))
        op = read_exactly(sys.stdin.buffer, length)[0]
        try:
            if op == SET_CREDENTIALS:
                out.write(done())
            elif op == LIST_FOLDER:
                sent = 0
                while limit is None or sent < int(limit):
                    count = 1000 if limit is None else min(1000, int(limit) - sent)
                    out.write(entries(sent, count))
                    sent += count
                out.write(done())
            else:
                out.write(done(ENOSYS))
            out.flush()
        except (BrokenPipeError, ConnectionResetError):
            return 0


if __name__ == "__main__":
    sys.exit(main())
