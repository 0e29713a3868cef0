#!/usr/bin/env bash
# Times a content search over a folder of 1,000 archives with ferrisk-cli beside ugrep -z (which
# also opens archives): 250 each of .zip, .tar.gz, .tar.xz and single .txt.gz files; each archive
# holds 20 text files of about 4 KB (the .gz one file of 40 KB); one archive in ten holds the
# word searched for, in one entry. Prints the median of RUNS runs of each command and how many
# matches each found (ugrep prints "archive{entry}", ferrisk-cli "archive|entry").
# Usage: bench/archives.sh [BUILD_DIR] [RUNS] [THREADS]   (needs hyperfine and ugrep)
set -euo pipefail
build=${1:-build}
runs=${2:-5}
j=${3:-2}
cli=$(realpath "$build/ferrisk-cli")
for tool in hyperfine ugrep; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install $tool)"; exit 2; }
done

work=$(mktemp -d)
trap '[[ -n ${KEEP:-} ]] || rm -rf "$work"' EXIT
echo "work: $work"
export XDG_DATA_HOME=$work/data

python3 - "$work/archives" <<'PY'
import gzip, io, lzma, os, random, sys, tarfile, zipfile

root = sys.argv[1]
os.makedirs(root)
rng = random.Random(2024)
WORDS = ("harbour office census ledger quay tide ferry pier cargo manifest warden island "
         "budget minutes committee report schedule lighthouse keeper notice").split()

def text(size, marked):
    words = []
    while sum(len(w) + 1 for w in words) < size:
        words.append(rng.choice(WORDS))
    if marked:
        words.insert(rng.randrange(len(words)), "quasarneedle")
    lines = [" ".join(words[i:i + 12]) for i in range(0, len(words), 12)]
    return ("\n".join(lines) + "\n").encode()

def entries(marked):
    hit = rng.randrange(20) if marked else -1
    return [(f"part{i // 5}/file{i}.txt", text(4096, i == hit)) for i in range(20)]

def tar_bytes(items):
    data = io.BytesIO()
    with tarfile.open(fileobj=data, mode="w") as t:
        for name, content in items:
            info = tarfile.TarInfo(name)
            info.size = len(content)
            info.mtime = 1715941800
            t.addfile(info, io.BytesIO(content))
    return data.getvalue()

for n in range(1000):
    marked = n % 10 == 0
    kind = n % 4
    path = os.path.join(root, f"box{n // 100}", f"a{n:04d}")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if kind == 0:
        with zipfile.ZipFile(path + ".zip", "w", zipfile.ZIP_DEFLATED) as z:
            for name, content in entries(marked):
                z.writestr(name, content)
    elif kind == 1:
        with open(path + ".tar.gz", "wb") as f:
            f.write(gzip.compress(tar_bytes(entries(marked)), mtime=0))
    elif kind == 2:
        with open(path + ".tar.xz", "wb") as f:
            f.write(lzma.compress(tar_bytes(entries(marked))))
    else:
        with open(path + ".txt.gz", "wb") as f:
            f.write(gzip.compress(text(40960, marked), mtime=0))
PY

cd "$work/archives"
find . -type f -exec cat {} + >/dev/null # in the page cache: the runs compare the tools
hyperfine -N -i --warmup 1 --runs "$runs" --export-markdown "$work/times.md" \
    "$cli -j $j -t quasarneedle $work/archives" \
    "ugrep -z -l -i -F -r -J $j quasarneedle $work/archives" >/dev/null
cat "$work/times.md"
echo "ferrisk-cli matches: $("$cli" -j "$j" -t quasarneedle "$work/archives" | wc -l)"
echo "ugrep -z matches:    $(ugrep -z -l -i -F -r -J "$j" quasarneedle "$work/archives" | wc -l)"
