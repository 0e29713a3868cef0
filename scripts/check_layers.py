#!/usr/bin/env python3
"""Checks the include graph of src/: every arrow points down the layers, and nothing is a circle.

Usage: scripts/check_layers.py [SOURCE_ROOT] [--dot FILE] [--max-lines N]

A library (a folder of src/) may include headers of the libraries below it in LIBRARIES and of
no other; inside the engine, a stage folder may include only the stages before it in
ENGINE_STAGES. A component is a header and its source file (search_thread.h, search_thread.cpp
and search_thread_archives.cpp are one): no component may reach itself again through includes.
With --dot the component graph is written for Graphviz as well; with --max-lines no source file
may be longer than N lines (a longer one is split by what it does). Exits 1 and names every arrow
that points up, every circle and every file that is too long.
"""
import collections
import os
import re
import sys

# Each library and the libraries it may include, the base library at the bottom.
LIBRARIES = {
    "base": [],
    "catalogues": ["base"],
    "archives": ["base", "catalogues"],
    "documents": ["base", "catalogues"],
    "engine": ["base", "catalogues", "archives", "documents"],
    "network": ["base", "catalogues", "engine"],
    "index": ["base", "catalogues", "engine"],
    "scheduling": ["base", "catalogues", "engine", "index"],
    "smb": ["base", "network"],
    "transfers": ["base", "catalogues", "engine", "archives", "network"],
    "ui": ["base", "catalogues", "archives", "documents", "engine", "network", "index",
           "scheduling", "transfers"],
    "cli": ["base", "catalogues", "archives", "documents", "engine", "network", "index",
            "scheduling", "transfers"],
}
# The engine's folders in the order of a run's stages; each may include the ones before it.
ENGINE_STAGES = ["results", "walk", "match", "plan", "run"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def component(path):
    stem = os.path.splitext(path)[0]
    # A class whose source is split over several files names the others after the first.
    return re.sub(r"_archives$", "", stem)


def layer_problem(source, target):
    """Why the include of `target` by `source` (both relative to src/) points up, or None."""
    lib, tlib = source.split("/")[0], target.split("/")[0]
    if lib != tlib:
        if tlib not in LIBRARIES.get(lib, []):
            return f"{lib} may not include {tlib}"
        return None
    if lib == "engine":
        parts, tparts = source.split("/"), target.split("/")
        if len(parts) < 3 or len(tparts) < 3:
            return "engine files live in a stage folder"
        stage, tstage = parts[1], tparts[1]
        if stage not in ENGINE_STAGES or tstage not in ENGINE_STAGES:
            return f"unknown engine stage {stage if stage not in ENGINE_STAGES else tstage}"
        if ENGINE_STAGES.index(tstage) > ENGINE_STAGES.index(stage):
            return f"engine/{stage} may not include engine/{tstage}"
    return None


def circles(edges):
    """The strongly connected components of more than one node (Tarjan, iterative)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for root in sorted(edges):
        if root in index:
            continue
        work = [(root, iter(sorted(edges.get(root, ()))))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.append(member)
                    if member == node:
                        break
                if len(members) > 1:
                    found.append(sorted(members))
    return found


def main(argv):
    root = "."
    dot = None
    max_lines = 0
    args = list(argv)
    while args:
        arg = args.pop(0)
        if arg == "--dot":
            dot = args.pop(0)
        elif arg == "--max-lines":
            max_lines = int(args.pop(0))
        else:
            root = arg
    src = os.path.join(root, "src")
    edges = collections.defaultdict(set)
    problems = []
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.relpath(os.path.join(folder, name), src)
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                text = f.read()
            lines = text.count("\n")
            if max_lines and lines > max_lines:
                problems.append(f"{path}: {lines} lines, more than {max_lines}")
            for target in INCLUDE.findall(text):
                if not os.path.exists(os.path.join(src, target)):
                    continue  # generated headers and the like
                why = layer_problem(path, target)
                if why:
                    problems.append(f"{path}: includes {target}: {why}")
                if component(target) != component(path):
                    edges[component(path)].add(component(target))
    for members in circles(edges):
        problems.append("circle: " + " -> ".join(members))
    if dot:
        with open(dot, "w", encoding="utf-8") as out:
            out.write("digraph includes {\n  rankdir=LR;\n")
            for node in sorted(edges):
                for target in sorted(edges[node]):
                    out.write(f'  "{node}" -> "{target}";\n')
            out.write("}\n")
    for problem in problems:
        print(problem)
    if problems:
        return 1
    print(f"layers: {len(edges)} components, every include points down, no circle")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
