#!/usr/bin/env python3
"""Writes the PDF files of the hostile-document checks (tests/cli, bench, docs/RELIABILITY.md).

Usage: bench/make_hostile_pdf.py FOLDER [MEGABYTES]

FOLDER/hostile.pdf: one page whose Flate-compressed content stream unpacks to MEGABYTES (100) MB
of text operators: eight-point words on a grid one point apart, each layer of the grid with other
words, so a reader that keeps every glyph of a page needs gigabytes. The file is a few hundred KB.
FOLDER/plain.pdf: one page that shows "the needle is here".
"""
import os
import sys
import zlib


def pdf(content: bytes, flate: bool) -> bytes:
    data = zlib.compress(content, 9) if flate else content
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [5 0 R] /Count 1 >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Length %d%s >>\nstream\n" % (len(data), b" /Filter /FlateDecode" if flate else b"")
        + data + b"\nendstream",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
        b"<< /Font << /F1 3 0 R >> >> /Contents 4 0 R >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    return bytes(out)


def hostile_content(megabytes: int) -> bytes:
    target = megabytes * 1024 * 1024
    parts = [b"BT /F1 8 Tf 10 780 Td\n"]
    size = len(parts[0])
    layer = 0
    while size < target:
        column = (b"(Hostile words %d) Tj 0 -1 Td\n" % layer) * 750 + b"1 750 Td\n"
        for _ in range(580):
            if size >= target:
                break
            parts.append(column)
            size += len(column)
        parts.append(b"-580 0 Td\n")
        layer += 1
    parts.append(b"ET")
    return b"".join(parts)


def main() -> None:
    folder = sys.argv[1]
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "hostile.pdf"), "wb") as f:
        f.write(pdf(hostile_content(megabytes), True))
    with open(os.path.join(folder, "plain.pdf"), "wb") as f:
        f.write(pdf(b"BT /F1 12 Tf 72 720 Td (the needle is here) Tj ET", False))


if __name__ == "__main__":
    main()
