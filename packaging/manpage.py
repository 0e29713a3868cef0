#!/usr/bin/env python3
"""Writes a manual page (roff, man macros) from the texts users already read elsewhere.

The page is put together from
  --help-of PROGRAM   the program's own --help text: its usage lines become SYNOPSIS, the prose
                      after them DESCRIPTION, its option groups OPTIONS, and a closing line such
                      as "Exit status: ..." a section of its own;
  --markdown FILE     parts of a Markdown document: the text before its first "##" heading joins
                      DESCRIPTION, and every "##" section named with --section (all of them when
                      none is named) becomes a section of the page;
  --synopsis-table    with --markdown: the first cell of every row of the tables in the named
                      sections lists the program's switches in SYNOPSIS (for a program without
                      --help).
so the page says what --help and the documentation say, built anew with every build.
"""

import argparse
import re
import subprocess
import sys

# ---------------------------------------------------------------------------------------------
# roff text


def escape(text):
    """Plain text as roff: backslashes printed as such, no control character at a line start."""
    return text.replace("\\", "\\e")


def option_text(text):
    """Text that a reader may type: its hyphens are the ASCII ones, not typographic hyphens."""
    return escape(text).replace("-", "\\-")


INLINE = re.compile(r"`([^`]+)`|\*\*(.+?)\*\*|\[([^\]]+)\]\(([^)]*)\)")


def inline(text):
    """Markdown inline markup as roff: code and strong text in bold, links as their text."""
    out = []
    pos = 0
    for m in INLINE.finditer(text):
        out.append(escape(text[pos:m.start()]))
        if m.group(1) is not None:
            out.append("\\fB" + option_text(m.group(1)) + "\\fR")
        elif m.group(2) is not None:
            out.append("\\fB" + inline(m.group(2)) + "\\fR")
        else:
            out.append(inline(m.group(3)))
        pos = m.end()
    out.append(escape(text[pos:]))
    return "".join(out)


def text_lines(roff):
    """Lines of running text, each safe from being read as a request."""
    return ["\\&" + line if line.startswith((".", "'")) else line for line in roff.split("\n")]


class Page:
    def __init__(self):
        self.lines = []

    def request(self, line):
        self.lines.append(line)

    def text(self, roff):
        self.lines.extend(text_lines(roff))

    def lines_broken(self, pieces):
        """Pieces of running text, each on a line of its own in the output."""
        for n, piece in enumerate(pieces):
            if n:
                self.request(".br")
            self.text(piece)

    def section(self, title):
        self.request('.SH "' + title.upper().replace('"', "") + '"')

    def subsection(self, title):
        self.request('.SS "' + title.replace('"', "") + '"')

    def render(self):
        return "\n".join(self.lines) + "\n"


# ---------------------------------------------------------------------------------------------
# --help text


def description_column(lines):
    """The column where option descriptions start: the most common start after a gap of two
    or more blanks on an option line."""
    counts = {}
    for line in lines:
        if re.match(r"\s+-", line):
            for m in re.finditer(r"\S {2,}(?=\S)", line):
                col = m.end()
                counts[col] = counts.get(col, 0) + 1
    return max(counts, key=lambda c: (counts[c], -c)) if counts else None


def parse_help(text, program):
    """Splits a --help text into synopsis lines, description paragraphs, option groups
    [(title, [(tag, description)])] and closing sections [(title, text)]."""
    lines = text.rstrip("\n").split("\n")
    column = description_column(lines)
    synopsis, description, groups, closing = [], [], [], []
    paragraph = []
    i = 0
    if lines and lines[0].startswith("Usage:"):
        first = lines[0][len("Usage:"):].strip()
        synopsis.append(first)
        i = 1
        while i < len(lines) and lines[i].startswith(" ") and lines[i].strip():
            entry = lines[i].strip()
            if entry.split()[0] == program:
                synopsis.append(entry)
            else:
                synopsis[-1] += " " + entry
            i += 1
    current = None  # the option being read: [tag, [description lines]]
    in_closing = False  # the last line read was (part of) a closing line

    def end_paragraph():
        if paragraph:
            description.append(" ".join(paragraph))
            paragraph.clear()

    for line in lines[i:]:
        if not line.strip():
            end_paragraph()
            current = None
            in_closing = False
            continue
        heading = re.fullmatch(r"(\S[^:]*):", line)
        closing_line = re.fullmatch(r"([A-Z][a-z]+(?: [a-z]+){0,2}): (.+)", line)
        if heading:
            end_paragraph()
            groups.append((heading.group(1), []))
            current = None
        elif closing_line and groups:
            closing.append((closing_line.group(1), closing_line.group(2)))
            current = None
            in_closing = True
            continue
        elif in_closing:
            # A closing line goes on until the next blank line.
            closing[-1] = (closing[-1][0], closing[-1][1] + " " + line.strip())
            continue
        elif line.startswith(" ") and groups and re.match(r"\s+-", line) and column:
            tag, desc = line[:column].strip(), line[column:].strip()
            if line[column - 1:column] not in ("", " "):
                # The option runs past the description column: its description, if any,
                # follows after two blanks.
                tag, _, desc = line.strip().partition("  ")
                desc = desc.strip()
            current = [tag, [desc] if desc else []]
            groups[-1][1].append(current)
        elif line.startswith(" ") and current is not None:
            current[1].append(line.strip())
        elif not groups:
            paragraph.append(line.strip())
        else:
            raise SystemExit("manpage.py: cannot place this --help line: " + repr(line))
    end_paragraph()
    return synopsis, description, groups, closing


def option_description(parts):
    """Description lines of one option, joined; a line after one that ends with ";" starts a
    line of its own (an option with several kinds of value names one on each line)."""
    pieces = []
    for part in parts:
        if pieces and not pieces[-1].endswith(";"):
            pieces[-1] += " " + part
        else:
            pieces.append(part)
    return [escape(p) for p in pieces]


# ---------------------------------------------------------------------------------------------
# Markdown


def split_sections(markdown):
    """(text before the first "##" heading without the "#" title, [(title, body lines)])."""
    intro, sections = [], []
    for line in markdown.split("\n"):
        m = re.match(r"## (.+)", line)
        if m:
            sections.append((m.group(1).strip(), []))
        elif sections:
            sections[-1][1].append(line)
        elif not line.startswith("# "):
            intro.append(line)
    return intro, sections


def table_cells(line):
    cells = re.split(r"(?<!\\)\|", line.strip().strip("|"))
    return [c.strip().replace("\\|", "|") for c in cells]


def markdown_blocks(lines):
    """Paragraphs, bullet lists, code blocks, tables and "###" headings of Markdown lines."""
    blocks = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
        elif line.startswith("```"):
            j = i + 1
            while j < len(lines) and not lines[j].startswith("```"):
                j += 1
            blocks.append(("code", lines[i + 1:j]))
            i = j + 1
        elif line.startswith("### "):
            blocks.append(("heading", line[4:].strip()))
            i += 1
        elif line.startswith("|"):
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                if not re.fullmatch(r"\|[\s|:-]+\|?", lines[i].strip()):
                    rows.append(table_cells(lines[i]))
                i += 1
            blocks.append(("table", rows))
        elif re.match(r"[-*] ", line):
            items = []
            while i < len(lines) and lines[i].strip():
                if re.match(r"[-*] ", lines[i]):
                    items.append(lines[i][2:].strip())
                else:
                    items[-1] += " " + lines[i].strip()
                i += 1
            blocks.append(("list", items))
        else:
            text = []
            while (i < len(lines) and lines[i].strip()
                   and not lines[i].startswith(("```", "|", "### "))
                   and not re.match(r"[-*] ", lines[i])):
                text.append(lines[i].strip())
                i += 1
            blocks.append(("paragraph", " ".join(text)))
    return blocks


def write_blocks(page, blocks):
    for kind, content in blocks:
        if kind == "paragraph":
            page.request(".PP")
            page.text(inline(content))
        elif kind == "heading":
            page.subsection(content)
        elif kind == "code":
            page.request(".PP")
            page.request(".RS 4")
            page.request(".nf")
            page.text("\n".join(option_text(c) for c in content))
            page.request(".fi")
            page.request(".RE")
        elif kind == "list":
            for item in content:
                page.request(".IP \\(bu 2")
                page.text(inline(item))
        elif kind == "table":
            # A table becomes a list tagged by its first column; further columns after the
            # second are named by their header.
            header, rows = content[0], content[1:]
            for row in rows:
                page.request(".TP")
                page.text(inline(row[0]))
                parts = [inline(row[1])] if len(row) > 1 else []
                for name, cell in zip(header[2:], row[2:]):
                    parts.append(inline(name) + ": " + inline(cell))
                page.lines_broken(parts)
            page.request(".PP")


def table_tags(blocks):
    return [row[0] for kind, rows in blocks if kind == "table" for row in rows[1:]]


# ---------------------------------------------------------------------------------------------


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--name", required=True, help="the program's name")
    ap.add_argument("--summary", required=True, help="the NAME line after the dash")
    ap.add_argument("--version", required=True)
    ap.add_argument("--date", required=True, help="date of the release, YYYY-MM-DD")
    ap.add_argument("--help-of", help="the program whose --help text the page shows")
    ap.add_argument("--markdown", help="a Markdown document to take sections from")
    ap.add_argument("--section", action="append", default=[],
                    help="a '##' section of the Markdown document (repeatable)")
    ap.add_argument("--synopsis-table", action="store_true")
    ap.add_argument("--see-also", action="append", default=[], help="NAME(N) or a text")
    ap.add_argument("-o", "--output", required=True)
    args = ap.parse_args()

    page = Page()
    page.request(".\\\" Written by manpage.py from --help and the Markdown documentation.")
    page.request('.TH "%s" "1" "%s" "Ferrisk %s" "User Commands"'
                 % (args.name.upper(), args.date, args.version))
    page.section("Name")
    page.text(option_text(args.name) + " \\- " + escape(args.summary))

    synopsis, description, groups, closing = [], [], [], []
    if args.help_of:
        result = subprocess.run([args.help_of, "--help"], capture_output=True, text=True)
        if result.returncode != 0 or not result.stdout.strip():
            sys.exit("manpage.py: %s --help failed: %s" % (args.help_of, result.stderr.strip()))
        synopsis, description, groups, closing = parse_help(result.stdout, args.name)
        version = subprocess.run([args.help_of, "--version"], capture_output=True, text=True)
        if args.version not in version.stdout.split():
            sys.exit("manpage.py: %s --version says %r, the build says %s"
                     % (args.help_of, version.stdout.strip(), args.version))

    intro, sections = [], []
    if args.markdown:
        with open(args.markdown, encoding="utf-8") as f:
            intro, sections = split_sections(f.read())
        known = [title for title, _ in sections]
        for wanted in args.section:
            if wanted not in known:
                sys.exit("manpage.py: %s has no section %r (it has %s)"
                         % (args.markdown, wanted, ", ".join(known)))
        if args.section:
            sections = [s for s in sections if s[0] in args.section]
    section_blocks = [(title, markdown_blocks(body)) for title, body in sections]

    if args.synopsis_table:
        tags = [t for _, blocks in section_blocks for t in table_tags(blocks)]
        synopsis.append(args.name + " " + " ".join("[" + re.sub(r"`", "", t) + "]" for t in tags))
    if synopsis:
        page.section("Synopsis")
        page.request(".nh")
        entries = []
        for entry in synopsis:
            words = entry.split()
            entries.append("\\fB" + option_text(words[0]) + "\\fR " + option_text(" ".join(words[1:])))
        page.lines_broken(entries)
        page.request(".hy")

    page.section("Description")
    for paragraph in description:
        page.request(".PP")
        page.text(escape(paragraph))
    write_blocks(page, markdown_blocks(intro))

    if groups:
        page.section("Options")
        for title, options in groups:
            page.subsection(title)
            for tag, parts in options:
                page.request(".TP")
                page.text("\\fB" + option_text(tag) + "\\fR")
                page.lines_broken(option_description(parts))
    for title, blocks in section_blocks:
        page.section(title)
        write_blocks(page, blocks)
    for title, text in closing:
        page.section(title)
        page.text(escape(text))
    if args.see_also:
        page.section("See also")
        refs = []
        for ref in args.see_also:
            m = re.fullmatch(r"([\w.-]+)\((\d)\)", ref)
            refs.append("\\fB" + option_text(m.group(1)) + "\\fR(" + m.group(2) + ")"
                        if m else escape(ref))
        page.text(",\n".join(refs))

    with open(args.output, "w", encoding="utf-8") as f:
        f.write(page.render())


if __name__ == "__main__":
    main()
