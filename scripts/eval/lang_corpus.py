#!/usr/bin/env python3
"""Clean text of several languages for the evaluation of the detector and the repair.

Writes build/lang-corpus/<lang>.txt (or the folder given), UTF-8, one message or line of text a
line, for ru en fr de es uk be sr mk bg. Every text comes from Debian packages fetched with
apt-get download into <folder>/debs and unpacked with dpkg-deb:
  ru  the held-out fifth of the help the detector is trained on (gimp-help-ru, kicad-doc-ru;
      scripts/detect/detect_corpus.py), never a training document;
  en  the held-out fifth of the English documents the detector's English model knows;
  fr de es uk sr mk  the manual pages of manpages-LANG;
  bg be  the messages of libreoffice-l10n-LANG (.mo files), bg with fortunes-bg too;
  mk  its few manual pages, then the messages of libreoffice-l10n-mk.
A line is kept when it holds a few letters and is of its language's script: a line of a
Cyrillic language holds Cyrillic letters and fits Windows-1251, a Western line is in Latin letters
and fits Windows-1252, so that each can be written in the legacy codes of its language. Lines
repeat once at most; a language keeps at most MAX_LINES, taken evenly over its texts.
"""

import glob
import gzip
import os
import re
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "detect"))
import detect_corpus  # noqa: E402

LANGS = ["ru", "en", "fr", "de", "es", "uk", "be", "sr", "mk", "bg"]
MAN_PAGES = {lang: "manpages-" + lang for lang in ("fr", "de", "es", "uk", "sr", "mk")}
MESSAGES = {"bg": ["libreoffice-l10n-bg", "fortunes-bg"], "be": ["libreoffice-l10n-be"],
            "mk": ["libreoffice-l10n-mk"]}
CYRILLIC = {"ru", "uk", "be", "sr", "mk", "bg"}
MAX_LINES = 6000
MIN_CHARS = 12
MIN_LETTERS = 6


def fetch(work, packages):
    debs = os.path.join(work, "debs")
    os.makedirs(debs, exist_ok=True)
    roots = []
    for package in packages:
        if not glob.glob(os.path.join(debs, package + "_*.deb")):
            try:
                subprocess.run(["apt-get", "download", "-q", package], cwd=debs, check=True,
                               stdout=subprocess.DEVNULL)
            except subprocess.CalledProcessError:
                subprocess.run(["apt-get", "update", "-q"], check=True, stdout=subprocess.DEVNULL)
                subprocess.run(["apt-get", "download", package], cwd=debs, check=True,
                               stdout=subprocess.DEVNULL)
        deb = sorted(glob.glob(os.path.join(debs, package + "_*.deb")))[-1]
        root = os.path.join(work, "root", package)
        if not os.path.isdir(root):  # unpacked whole or not at all
            os.makedirs(root + ".part", exist_ok=True)
            subprocess.run(["dpkg-deb", "-x", deb, root + ".part"], check=True)
            os.rename(root + ".part", root)
        roots.append(root)
    return roots


_ROFF_ESCAPE = re.compile(r"\\(f[BIRP]|f\(..|f\[[^]]*\]|\(..|\*\(..|\*\[[^]]*\]|\*.|s[-+]?\d|"
                          r"[-&e^|0 ,/:%~]|\[[^]]*\])")
_ROFF_TEXT_MACROS = (".SH", ".SS", ".B", ".I", ".BR", ".IR", ".RB", ".RI", ".BI", ".IB", ".TP",
                     ".IP")


def roff_lines(source):
    out = []
    for line in source.split("\n"):
        if line.startswith((".", "'")):
            words = line.split(None, 1)
            if len(words) == 2 and words[0] in _ROFF_TEXT_MACROS:
                line = words[1].replace('"', "")
            else:
                continue
        line = _ROFF_ESCAPE.sub(lambda m: "-" if m.group(1) in ("-", "~") else "", line)
        out.append(line.replace("\\", ""))
    return out


def man_lines(root):
    lines = []
    for path in sorted(glob.glob(os.path.join(root, "usr/share/man/*/man*/*"))):
        if os.path.islink(path) or not os.path.isfile(path):
            continue
        opener = gzip.open if path.endswith(".gz") else open
        with opener(path, "rt", encoding="utf-8", errors="replace") as f:
            lines += roff_lines(f.read())
    return lines


def mo_messages(path):
    """The translations of a gettext .mo file (what msgunfmt shows as msgstr)."""
    with open(path, "rb") as f:
        data = f.read()
    order = "<" if data[:4] == b"\xde\x12\x04\x95" else ">"
    _, count, _, table = struct.unpack(order + "4I", data[4:20])
    out = []
    for i in range(count):
        length, offset = struct.unpack(order + "2I", data[table + 8 * i:table + 8 * i + 8])
        for text in data[offset:offset + length].split(b"\0"):  # plural forms
            message = text.decode("utf-8", errors="replace")
            if message.startswith("Project-Id-Version"):
                continue
            out.append(message.replace("~", "").replace("\n", " "))
    return out


def message_lines(root):
    lines = []
    for path in sorted(glob.glob(os.path.join(root, "**", "*.mo"), recursive=True)):
        lines += mo_messages(path)
    fortunes = os.path.join(root, "usr/share/games/fortunes")
    for path in sorted(glob.glob(os.path.join(fortunes, "**", "*"), recursive=True)):
        if os.path.islink(path) or not os.path.isfile(path) or path.endswith(".dat"):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            for fortune in f.read().split("\n%\n"):
                lines.append(" ".join(fortune.split()))
    return lines


def document_lines(docs):
    lines = []
    for text in docs.values():
        lines += text.split("\n")
    return lines


def keep(lang, line):
    if len(line) < MIN_CHARS or "\ufffd" in line or "://" in line:
        return False
    letters = [c for c in line if c.isalpha()]
    if len(letters) < MIN_LETTERS:
        return False
    cyrillic = sum("\u0400" <= c <= "\u04ff" for c in letters)
    if lang in CYRILLIC:
        if cyrillic * 2 < len(letters):
            return False
        code = "cp1251"
    else:
        if cyrillic:
            return False
        code = "cp1252"
    try:
        line.encode(code)
    except UnicodeEncodeError:
        return False
    return all(c == "\t" or c >= " " for c in line)


def clean(lang, lines):
    seen, out = set(), []
    for line in lines:
        line = " ".join(line.split())
        if line not in seen and keep(lang, line):
            seen.add(line)
            out.append(line)
    if len(out) > MAX_LINES:  # evenly over the texts, in their order
        out = [out[i * len(out) // MAX_LINES] for i in range(MAX_LINES)]
    return out


def lines_of(lang, work):
    if lang == "ru":
        return document_lines(detect_corpus.split(
            detect_corpus.fetch_russian(os.path.join(work, "..", "detect-corpus")))[1])
    if lang == "en":
        return document_lines(detect_corpus.split(detect_corpus.english_documents())[1])
    lines = man_lines(fetch(work, [MAN_PAGES[lang]])[0]) if lang in MAN_PAGES else []
    return lines + [line for root in fetch(work, MESSAGES.get(lang, []))
                    for line in message_lines(root)]


def main():
    work = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(HERE, "..", "..", "build", "lang-corpus"))
    os.makedirs(work, exist_ok=True)
    for lang in (sys.argv[2].split(",") if len(sys.argv) > 2 else LANGS):
        lines = clean(lang, lines_of(lang, work))
        with open(os.path.join(work, lang + ".txt"), "w", encoding="utf-8") as f:
            f.write("".join(line + "\n" for line in lines))
        print(f"{lang}: {len(lines)} lines", file=sys.stderr)
        if len(lines) < 300:
            sys.exit(f"{lang}: fewer than 300 lines")


if __name__ == "__main__":
    main()
