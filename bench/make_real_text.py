#!/usr/bin/env python3
"""Makes the real-text corpus of bench/real_text.sh: the machine's own manual pages and package
documents, decompressed, in one folder.

Every regular file below /usr/share/man and /usr/share/doc (links are left out) is copied to
DEST/man/... and DEST/doc/...; a file ending in ".gz" that gzip can read is written decompressed
under its name without ".gz", any other file as it is. The files are visited in sorted order, so
the same installed packages give the same corpus. Prints the number of files and bytes.
Usage: bench/make_real_text.py DEST
"""
import gzip
import os
import shutil
import sys
import zlib

dest = sys.argv[1]
if os.path.isdir(dest):
    sys.exit(f"{dest} exists; remove it to make the corpus again")
files = total = 0
for source, part in (("/usr/share/man", "man"), ("/usr/share/doc", "doc")):
    for folder, subfolders, names in os.walk(source):
        subfolders.sort()
        out_folder = os.path.join(dest, part, os.path.relpath(folder, source))
        os.makedirs(out_folder, exist_ok=True)
        for name in sorted(names):
            path = os.path.join(folder, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            target = os.path.join(out_folder, name)
            data = None
            if name.endswith(".gz"):
                try:
                    with gzip.open(path, "rb") as f:
                        data = f.read()
                    target = target[:-3]
                except (OSError, EOFError, zlib.error):
                    data = None
            if data is None:
                with open(path, "rb") as f:
                    data = f.read()
            if os.path.exists(target):  # "x" and "x.gz" side by side: keep both
                target += ".1"
            with open(target, "wb") as f:
                f.write(data)
            files += 1
            total += len(data)
print(f"{dest}: {files} files, {total} bytes")
