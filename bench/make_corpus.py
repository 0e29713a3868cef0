#!/usr/bin/env python3
"""Makes the deterministic benchmark corpora of bench/local_search.sh.

names/: about 200,000 small files in a nested tree (20 x 20 folders of 500 files).
text/:  about 1 GB of text in 1 MiB files, with a few needles, some across 32 KiB boundaries.
letters/: about 1 GB in 1 MiB files of letters and blanks, evenly spread (no byte of the
        needle is rare), with the same needles.
The same seed gives the same files, so runs on different days compare.
"""
import os
import random
import sys

root = sys.argv[1]
rng = random.Random(20261211)
extensions = ["txt", "log", "doc", "csv", "jpg", "dat", "ini", "xml"]

names = os.path.join(root, "names")
if not os.path.isdir(names):
    for a in range(20):
        for b in range(20):
            folder = os.path.join(names, f"dir{a:02d}", f"sub{b:02d}")
            os.makedirs(folder)
            for n in range(500):
                ext = extensions[rng.randrange(len(extensions))]
                with open(os.path.join(folder, f"file{n:04d}.{ext}"), "w") as f:
                    f.write("x\n")

text = os.path.join(root, "text")
if not os.path.isdir(text):
    words = ("network share file search report annual folder computer server office "
             "document budget meeting schedule printer backup").split()
    os.makedirs(text)
    needles = {17: 0, 333: 32768 - 3, 640: 5 * 32768 - 2, 1000: 700000}  # file -> offset
    for n in range(1024):
        parts, size = [], 0
        while size < 1 << 20:
            line = " ".join(rng.choice(words) for _ in range(12)) + "\n"
            parts.append(line)
            size += len(line)
        data = "".join(parts)[: 1 << 20]
        if n in needles:
            at = needles[n]
            data = data[:at] + "QuasarNeedle" + data[at + 12:]
        with open(os.path.join(text, f"part{n:04d}.txt"), "w") as f:
            f.write(data)
letters = os.path.join(root, "letters")
if not os.path.isdir(letters):
    os.makedirs(letters)
    # 26 letters and a blank, each byte value mapped to one of them: near-even frequencies.
    symbols = b"abcdefghijklmnopqrstuvwxyz "
    table = bytes(symbols[i % len(symbols)] for i in range(256))
    needles = {17: 0, 333: 32768 - 3, 640: 5 * 32768 - 2, 1000: 700000}
    for n in range(1024):
        data = bytearray(rng.randbytes(1 << 20).translate(table))
        if n in needles:
            at = needles[n]
            data[at:at + 12] = b"QuasarNeedle"
        with open(os.path.join(letters, f"part{n:04d}.txt"), "wb") as f:
            f.write(data)
print(root)
