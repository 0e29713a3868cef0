#!/usr/bin/env bash
# Times a content search over a folder of 2,000 mixed documents (500 each of .docx, .odt, .pdf and
# .zip archives of three text files) with ferrisk-cli beside ugrep -z (which opens the archives and
# the ZIP containers of Office and OpenDocument files; it reads PDFs only through filter programs,
# so it finds nothing in them). One document in ten holds the word searched for. Prints the median
# of RUNS runs of each command and the number of files each found. With OTHER_BUILD_DIR, its
# ferrisk-cli is timed too, in the same interleaved runs (a build before a change beside after).
# Usage: bench/documents.sh [BUILD_DIR] [RUNS] [OTHER_BUILD_DIR]   (needs hyperfine and ugrep)
set -euo pipefail
build=${1:-build}
runs=${2:-5}
cli=$(realpath "$build/ferrisk-cli")
for tool in hyperfine ugrep; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install $tool)"; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME=$work/data
other=()
if [[ -n ${3:-} ]]; then
    other=(-n "$3/ferrisk-cli" "$(realpath "$3/ferrisk-cli") -q -m '*' -t zanzibar $work/docs")
fi

python3 - "$work/docs" <<'PY'
import os, random, sys, textwrap, zipfile, zlib

root = sys.argv[1]
os.makedirs(root)
rng = random.Random(2024)
WORDS = ("harbour office census ledger quay tide ferry pier cargo manifest warden island "
         "budget minutes committee report schedule lighthouse keeper notice").split()
DATE = (2024, 5, 17, 10, 30, 0)

def text(n, marked):
    words = [rng.choice(WORDS) for _ in range(n)]
    if marked:
        words[rng.randrange(n)] = "zanzibar"
    return " ".join(words)

def container(path, parts, mimetype=None):
    with zipfile.ZipFile(path, "w") as z:
        if mimetype:
            z.writestr(zipfile.ZipInfo("mimetype", DATE), mimetype, zipfile.ZIP_STORED)
        for name, body in parts.items():
            z.writestr(zipfile.ZipInfo(name, DATE), body, zipfile.ZIP_DEFLATED)

def docx(path, body):
    paras = "".join(f"<w:p><w:r><w:t>{body[i:i + 400]}</w:t></w:r></w:p>" for i in range(0, len(body), 400))
    container(path, {"[Content_Types].xml": "<Types/>",
                     "word/document.xml": '<w:document xmlns:w="http://schemas.openxmlformats.org/'
                                          f'wordprocessingml/2006/main"><w:body>{paras}</w:body></w:document>'})

def odt(path, body):
    container(path, {"content.xml": '<office:document-content xmlns:office="urn:oasis:names:tc:'
                                    'opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:'
                                    'opendocument:xmlns:text:1.0"><office:body><office:text>'
                                    f"<text:p>{body}</text:p></office:text></office:body>"
                                    "</office:document-content>"},
              "application/vnd.oasis.opendocument.text")

def pdf(path, body):
    lines = textwrap.wrap(body, 90)  # whole words on each line, as a PDF writer sets them
    pages = [lines[i:i + 60] for i in range(0, len(lines), 60)]  # 60 lines fit on a page
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    kids = []
    for page in pages:
        stream = zlib.compress(("BT /F1 10 Tf 40 800 Td 12 TL " +
                                " ".join(f"({line}) '" for line in page) + " ET").encode())
        objects.append(b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(stream) + stream +
                       b"\nendstream")
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 842] /Contents %d 0 R "
                       b"/Resources << /Font << /F1 3 0 R >> >> >>" % (len(objects)))
        kids.append(b"%d 0 R" % len(objects))
    objects[1] = b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count %d >>" % len(kids)
    out, offsets = b"%PDF-1.4\n", []
    for number, obj in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + obj + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)

def archive(path, body):
    third = len(body) // 3
    container(path, {f"notes/part{i}.txt": body[i * third:(i + 1) * third] for i in range(3)})

makers = [("docx", docx), ("odt", odt), ("pdf", pdf), ("zip", archive)]
for n in range(2000):
    ext, make = makers[n % 4]
    folder = os.path.join(root, "folder%02d" % (n // 100))
    os.makedirs(folder, exist_ok=True)
    make(os.path.join(folder, "doc%04d.%s" % (n, ext)), text(1500, (n // 4) % 10 == 3))
PY
echo "documents: $(find "$work/docs" -type f | wc -l) files, $(du -sh "$work/docs" | cut -f1)"
echo "found by ferrisk-cli: $("$cli" -q -m '*' -t zanzibar "$work/docs" | wc -l)"
[[ -n ${3:-} ]] && echo "found by $3/ferrisk-cli: $("$3/ferrisk-cli" -q -m '*' -t zanzibar "$work/docs" | wc -l)"
echo "found by ugrep -z:    $(ugrep -z -r -l -i zanzibar "$work/docs" | sed 's/{.*//' | sort -u | wc -l)"
hyperfine --runs "$runs" --warmup 1 --export-json "$work/times.json" \
    -n ferrisk-cli "$cli -q -m '*' -t zanzibar $work/docs" \
    -n "ugrep -z" "ugrep -z -r -l -i zanzibar $work/docs" "${other[@]}" >/dev/null
python3 - "$work/times.json" <<'PY'
import json, sys
for result in json.load(open(sys.argv[1]))["results"]:
    print("%-12s median %.3f s (min %.3f, max %.3f)" % (
        result["command"], result["median"], result["min"], result["max"]))
PY
