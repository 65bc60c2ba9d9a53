"""The texts the code detector is trained and measured on, and the codes' conversions in Python.

Russian: the HTML help of the Debian packages gimp-help-ru and kicad-doc-ru, fetched with
apt-get download, unpacked with dpkg-deb and turned into text. English: the licences, README files
and manual pages already on a Debian system. Every text is one document; a fixed fifth of the
documents (chosen by a hash of the name) is held out for evaluation and never trained on.
"""

import glob
import gzip
import hashlib
import html.parser
import os
import re
import subprocess
import sys

RUSSIAN_PACKAGES = ["gimp-help-ru", "kicad-doc-ru"]
HELD_OUT_FIFTH = 0  # documents whose name hashes to this remainder (mod 5) are held out


def held_out(name):
    return hashlib.sha1(name.encode()).digest()[0] % 5 == HELD_OUT_FIFTH


class _TextOfHtml(html.parser.HTMLParser):
    BLOCKS = {"p", "div", "br", "li", "ul", "ol", "h1", "h2", "h3", "h4", "h5", "h6", "tr",
              "td", "th", "pre", "table", "title", "dt", "dd", "section", "blockquote"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts = []
        self.skip = 0

    def handle_starttag(self, tag, attrs):
        if tag in ("script", "style"):
            self.skip += 1
        if tag in self.BLOCKS:
            self.parts.append("\n")

    def handle_endtag(self, tag):
        if tag in ("script", "style") and self.skip:
            self.skip -= 1
        if tag in self.BLOCKS:
            self.parts.append("\n")

    def handle_data(self, data):
        if not self.skip:
            self.parts.append(data)


def html_to_text(markup):
    parser = _TextOfHtml()
    parser.feed(markup)
    lines = (" ".join(line.split()) for line in "".join(parser.parts).split("\n"))
    return "\n".join(line for line in lines if line) + "\n"


def _run(args, **kw):
    subprocess.run(args, check=True, **kw)


def fetch_russian(work):
    """Downloads and unpacks the packages once; returns {document name: text}."""
    debs = os.path.join(work, "debs")
    root = os.path.join(work, "root")
    os.makedirs(debs, exist_ok=True)
    for package in RUSSIAN_PACKAGES:
        if glob.glob(os.path.join(debs, package + "_*.deb")):
            continue
        try:
            _run(["apt-get", "download", package], cwd=debs)
        except subprocess.CalledProcessError:
            _run(["apt-get", "update", "-q"])
            _run(["apt-get", "download", package], cwd=debs)
    if not os.path.isdir(root):
        for deb in sorted(glob.glob(os.path.join(debs, "*.deb"))):
            _run(["dpkg-deb", "-x", deb, root])
    docs = {}
    for path in sorted(glob.glob(os.path.join(root, "**", "*.html"), recursive=True)):
        rel = os.path.relpath(path, root)
        if "/ru/" not in rel:
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            text = html_to_text(f.read())
        if len(text) > 200:
            docs[rel] = text
    return docs


_ROFF_ESCAPE = re.compile(r"\\(f[BIRP]|f\(..|\(..|\*\(..|\*.|s[-+]?\d|[-&e^|0 ])")


def _roff_to_text(source):
    lines = []
    for line in source.split("\n"):
        if line.startswith((".", "'")):
            words = line.split(None, 1)
            # Headings and bold/italic lines carry text after the macro.
            if len(words) == 2 and words[0] in (".SH", ".SS", ".B", ".I", ".BR", ".IR"):
                line = words[1].replace('"', "")
            else:
                continue
        line = _ROFF_ESCAPE.sub(lambda m: "-" if m.group(1) == "-" else " ", line)
        lines.append(line.replace("\\", ""))
    return "\n".join(lines)


def _read_maybe_gz(path):
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="utf-8", errors="replace") as f:
        return f.read()


# English comes from packages every Debian system with this build has, so that the model does
# not change with whatever else is installed.
ENGLISH_PACKAGES = ["base-files", "coreutils", "util-linux", "findutils", "grep", "sed", "tar",
                    "gzip", "dpkg", "apt", "bash", "diffutils", "perl", "perl-modules-5.36",
                    "make"]


def _package_files(package):
    run = subprocess.run(["dpkg", "-L", package], capture_output=True, text=True)
    return run.stdout.split("\n") if run.returncode == 0 else []


def english_versions():
    out = []
    for package in ENGLISH_PACKAGES:
        run = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True,
                             text=True)
        out.append(f"{package} {run.stdout.strip() or '(missing)'}")
    return out


def english_documents():
    """{document name: text}: licences, manual pages and Perl's documentation."""
    docs = {}
    for package in ENGLISH_PACKAGES:
        for path in _package_files(package):
            if not os.path.isfile(path) or os.path.islink(path):
                continue
            if path.startswith("/usr/share/common-licenses/"):
                docs[path] = _read_maybe_gz(path)
            elif re.search(r"/man/man[18]/[^/]+\.gz$", path):
                docs[path] = _roff_to_text(_read_maybe_gz(path))
            elif path.endswith(".pod"):
                docs[path] = "\n".join(line for line in _read_maybe_gz(path).split("\n")
                                       if not line.startswith(("=", " ")))
    # Only text that is English and says something: few bytes above ASCII.
    return {k: v for k, v in sorted(docs.items())
            if len(v) > 500 and sum(ord(c) > 127 for c in v) < len(v) / 200}


def split(docs):
    train = {k: v for k, v in docs.items() if not held_out(k)}
    test = {k: v for k, v in docs.items() if held_out(k)}
    return train, test


# The Latin transliteration and ISO BESM-6 as the program reads and writes them.
WIN_ORDER = "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя"
KOI_ORDER = "юабцдефгхийклмнопярстужвьызшэщчъЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧЪ"
LATIN_FIRST = "ABVGDEZZIJKLMNOPRSTUFXCCSS'Y'JJJabvgdezzijklmnoprstufxccss'y'jjj"
LATIN_SECOND = "      h                hhc   eua      h                hhc   eua"


def to_latin(text):
    """Russian text as the program writes it in Latin letters (Ё as Е)."""
    table = {}
    for i, letter in enumerate(WIN_ORDER):
        table[letter] = (LATIN_FIRST[i] + LATIN_SECOND[i]).rstrip()
    table["Ё"], table["ё"] = table["Е"], table["е"]
    return "".join(table.get(c, c) for c in text)


def _latin_read_tables():
    single, pair = {}, {}
    for i, letter in enumerate(WIN_ORDER):
        first, second = LATIN_FIRST[i], LATIN_SECOND[i]
        if second == " ":
            single[first] = letter
        else:
            pair.setdefault((first, second), letter)
    return single, pair


_LATIN_SINGLE, _LATIN_PAIR = _latin_read_tables()


def read_latin(data):
    """Bytes read in the Latin transliteration, as text (the program's read, in Python)."""
    text = data.decode("cp1251", errors="replace")
    out, i = [], 0
    while i < len(text):
        c = text[i]
        nxt = text[i + 1] if i + 1 < len(text) else None
        if c in "\r":
            i += 1
            continue
        if c == "\n":
            out.append(c)
            i += 1
            continue
        key = c
        if nxt in ("e", "u", "a") and c in ("I", "i"):
            key = chr(ord(c) + 1)
        if nxt is not None and (key, nxt) in _LATIN_PAIR:
            out.append(_LATIN_PAIR[(key, nxt)])
            i += 2
            continue
        out.append(_LATIN_SINGLE.get(key, c))
        i += 1
    return "".join(out)


def to_besm(text):
    """Russian text in ISO BESM-6: capitals only, runs of blanks packed into one byte."""
    out = bytearray()
    text = text.upper().replace("Ё", "Е")
    i = 0
    while i < len(text):
        c = text[i]
        if c == " ":
            j = i
            while j < len(text) and text[j] == " " and j - i < 128:
                j += 1
            out.append(0x80 + (j - i - 1) if j - i > 1 else 0x20)
            i = j
            continue
        if c in KOI_ORDER[32:]:
            out.append(0x60 + KOI_ORDER.index(c, 32) - 32)
        elif ord(c) < 0x60:
            out.append(ord(c))
        else:
            out.append(ord("?"))
        i += 1
    return bytes(out)


def read_besm(data):
    out = []
    for b in data:
        if b == 0x0D:
            continue
        if b >= 0x80:
            out.append(" " * ((b & 0x7F) + 1))
        elif b >= 0x60:
            out.append(KOI_ORDER[b - 0x40])
        else:
            out.append(chr(b))
    return "".join(out)


if __name__ == "__main__":
    work = sys.argv[1]
    ru = fetch_russian(work)
    en = english_documents()
    for label, docs in (("Russian", ru), ("English", en)):
        train, test = split(docs)
        print(f"{label}: {len(train)} training documents ({sum(map(len, train.values()))} "
              f"characters), {len(test)} held out ({sum(map(len, test.values()))} characters)")
