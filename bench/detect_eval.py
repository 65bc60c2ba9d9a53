#!/usr/bin/env python3
"""Accuracy of the code detector beside uchardet and enca -L ru (see detect_eval.sh).

    detect_eval.py CORPUS_WORK RECODE_CLI OUT_DIR

Cases come only from held-out documents (never trained on): Russian from gimp-help-ru and
kicad-doc-ru, English from this system's texts. An answer is right when reading the bytes in
the answered code gives the true text; an answer of "binary" (ours) or "unknown" / "???" (the
peers, which have no such verdict) is right only for binary data.

The codes come from the program (`perekod-cli --list-codes`): a row of cases for the first code
of each family that is read (the others of a family read Russian text as it does), each code
read by the name glibc iconv knows it by. ROWS=lat,ascii measures only those rows (binary is a
row too); PEERS=no leaves out uchardet and enca.
"""

import codecs
import gzip
import glob
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts",
                                "detect"))
import detect_corpus as corpus  # noqa: E402

LENGTHS = [16, 32, 64, 128, 512, 4096, None]  # None: the whole document
PER_CELL = int(os.environ.get("PER_CELL", "80"))
# Marks that some one-byte codes lack, as a file in those codes would write them.
PLAIN = str.maketrans({"«": '"', "»": '"', "“": '"', "”": '"', "„": '"', "—": "-", "–": "-",
                       "…": "...", "№": "N", "\u00a0": " ", "’": "'", "‘": "'"})


class CodeRow:
    """A row of the program's table of codes, as `perekod-cli --list-codes` prints it."""

    def __init__(self, line):
        name, iconv, family, decoding, access, aliases = line.split("\t")
        self.name, self.family, self.decoding = name, family, decoding
        self.iconv = None if iconv == "-" else iconv
        self.readable = "r" in access
        self.names = {n.upper() for n in [name, *aliases.split()] + ([iconv] if self.iconv else [])}


def program_codes(cli):
    run = subprocess.run([cli, "--list-codes"], capture_output=True, text=True, check=True)
    return {row.name: row for row in map(CodeRow, run.stdout.splitlines())}


def iconv_high_half(name):
    """The characters of bytes 0x80-0xFF of a one-byte code by glibc iconv; U+FFFD where the
    code leaves a byte undefined."""
    data = b"\n".join(bytes([b]) for b in range(0x80, 0x100))
    run = subprocess.run(["iconv", "-c", "-f", name, "-t", "UTF-8"], input=data,
                         capture_output=True, check=False)
    chars = run.stdout.decode("utf-8").split("\n")
    assert len(chars) == 128, name
    return "".join(c if len(c) == 1 else "\ufffd" for c in chars)


def set_codes(cli):
    """Takes the table of codes from the program: the rows of cases and how each code reads."""
    global CODES, ROWS, CYRILLIC, DECODE, ENCODE
    CODES = program_codes(cli)
    DECODE, ENCODE = {}, {}
    for c in CODES.values():
        if c.decoding == "bytes":
            high = iconv_high_half(c.iconv)
            DECODE[c.name] = "".join(map(chr, range(0x80))) + high
            ENCODE[c.name] = {ch: bytes([0x80 + i]) for i, ch in enumerate(high)
                              if ch != "\ufffd"}
    # A one-byte code without Russian letters (Windows-1252) holds no Russian text to measure:
    # bench/detect_lang_eval.py measures it on Western text.
    heads = [c for c in CODES.values() if c.readable and c.family == c.name and
             (c.decoding != "bytes" or "я" in ENCODE[c.name])]
    # The codes the peers know too: one byte a character, and UTF-8.
    CYRILLIC = [c.name for c in heads if c.decoding in ("bytes", "utf8")]
    ROWS = CYRILLIC + [c.name for c in heads if c.name not in CYRILLIC] + ["ascii", "binary"]
    wanted = os.environ.get("ROWS")
    if wanted:
        ROWS = [r for r in ROWS if r in wanted.split(",")]


def encode(text, code):
    row = CODES.get(code)
    if row is None:  # ascii
        return text.translate(PLAIN).encode("ascii", errors="replace")
    if row.decoding == "utf16":
        return codecs.BOM_UTF16_LE + text.encode("utf-16-le")
    if row.decoding == "utf8":
        return text.encode("utf-8")
    if row.decoding == "latin":
        return corpus.to_latin(text.translate(PLAIN)).encode("ascii", errors="replace")
    if row.decoding == "besm6":
        return corpus.to_besm(text.translate(PLAIN))
    table = ENCODE[code]
    return b"".join(c.encode("ascii") if c < "\x80" else table.get(c, b"?")
                    for c in text.translate(PLAIN))


def _held_as_program_holds(text):
    """The program holds Windows-1251 text: what that code lacks is "?"."""
    out = []
    for c in text:
        try:
            c.encode("cp1251")
            out.append(c)
        except UnicodeEncodeError:
            out.append("?")
    return "".join(out)


def read(data, code):
    """The text the program gives reading the bytes in a code (a code of the table, ascii or a
    Python codec a peer named); None for binary."""
    if code in ("binary", None):
        return None
    if code == "ascii":
        return data.decode("cp1251", errors="replace")
    row = CODES.get(code)
    if row is None:
        return _held_as_program_holds(data.decode(code, errors="replace"))
    if row.decoding == "latin":
        return corpus.read_latin(data)
    if row.decoding == "besm6":
        return corpus.read_besm(data)
    if row.decoding == "utf16":
        return _held_as_program_holds(data.decode("utf-16", errors="replace"))
    if row.decoding == "utf8":
        return _held_as_program_holds(data.decode("utf-8", errors="replace"))
    return _held_as_program_holds(data.decode("latin-1").translate(DECODE[code]))


def has_russian(text):
    return any("а" <= c.lower() <= "я" or c in "Ёё" for c in text)


def slice_of(rng, docs, code, length, variant, english):
    """Bytes of one case: `length` bytes from a random line of a random document, or a whole one."""
    bom = code in CODES and CODES[code].decoding == "utf16"
    for _ in range(100):
        name = rng.choice(docs)
        text = docs_text[name]
        if variant == "with English":
            ru = text.split("\n")
            en = docs_text[rng.choice(english)].split("\n")
            text = "\n".join(x for pair in zip(ru, en) for x in pair) + "\n"
        if variant == "ALL CAPS":
            text = text.upper()
        if length is not None:
            lines = text.split("\n")
            start = rng.randrange(len(lines))
            text = "\n".join(lines[start:start + 400])
        if length is not None:
            # The characters whose bytes the case holds, at least partly.
            size, end = 0, 0
            while end < len(text) and size < length:
                size += len(encode(text[end], code)) - (2 if bom else 0)
                end += 1
            whole = text[:end - 1] if size > length else text[:end]
            text = text[:end]
        else:
            whole = text
        data = encode(text, code)
        if length is not None:
            data = data[:length]
        if code == "ascii" or has_russian(whole):
            return data
    return None


def binary_cases(rng, length):
    out = []
    pngs = sorted(glob.glob(os.path.join(WORK, "root", "**", "*.png"), recursive=True))
    jpgs = sorted(glob.glob(os.path.join(WORK, "root", "**", "*.jpg"), recursive=True))
    elfs = [p for p in ("/usr/bin/ls", "/usr/bin/cp", "/usr/bin/bash", "/usr/bin/python3",
                        "/usr/bin/iconv") if os.path.exists(p)]
    texts = list(docs_text.values())
    for i in range(PER_CELL):
        kind = i % 5
        if kind == 0:
            data = bytes(rng.getrandbits(8) for _ in range(length or 100000))
        elif kind == 1:
            data = gzip.compress(rng.choice(texts).encode("utf-8"), mtime=0)
        elif kind == 2:
            data = open(rng.choice(pngs), "rb").read()
        elif kind == 3:
            data = open(rng.choice(jpgs), "rb").read()
        else:
            data = open(rng.choice(elfs), "rb").read()
        out.append(data[:length] if length else data[:2000000])
    return out


def peer_answers(command, paths, parse):
    answers = {}
    for i in range(0, len(paths), 400):
        chunk = paths[i:i + 400]
        run = subprocess.run(command + chunk, capture_output=True)
        for line in run.stdout.decode("utf-8", "replace").splitlines():
            path, _, answer = line.rpartition(": ")
            answers[path] = parse(answer.strip())
    return answers


def peer_codec(name):
    """The code a peer named, by the names of the table of codes, else a Python codec."""
    name = name.upper()
    if name in ("UNKNOWN", "???", "") or "BINARY" in name:
        return None
    if name == "ASCII":
        return "ascii"
    for row in CODES.values():
        if row.readable and name in row.names:
            return row.name
    try:
        return codecs.lookup(name).name
    except LookupError:
        return "unreadable:" + name


def peer_read(data, codec):
    if codec is None:
        return None
    if codec.startswith("unreadable:"):
        return "\0unreadable"
    return read(data, codec)


def main():
    global WORK, docs_text
    WORK, cli, out_dir = sys.argv[1], sys.argv[2], sys.argv[3]
    set_codes(cli)
    # EVAL_SPLIT=train measures on the training documents, for tuning without the held-out ones.
    part = 0 if os.environ.get("EVAL_SPLIT") == "train" else 1
    ru_test = corpus.split(corpus.fetch_russian(WORK))[part]
    en_test = corpus.split(corpus.english_documents())[part]
    docs_text = {**ru_test, **en_test}
    ru_docs, en_docs = sorted(ru_test), sorted(en_test)
    rng = random.Random(1251)
    os.makedirs(out_dir, exist_ok=True)
    for old in glob.glob(os.path.join(out_dir, "*.case")):
        os.remove(old)

    cases = []  # (row, variant, length, path, true code)
    for code in ROWS:
        if code == "binary":
            continue
        variants = ["mixed case", "ALL CAPS", "with English"]
        if code != "ascii" and CODES[code].decoding == "besm6":  # capitals only
            variants = ["ALL CAPS", "with English"]
        for variant in variants:
            for length in LENGTHS:
                docs = en_docs if code == "ascii" else ru_docs
                if code == "ascii" and variant == "with English":
                    continue
                for i in range(PER_CELL):
                    data = slice_of(rng, docs, code, length, variant, en_docs)
                    if data is None:
                        continue
                    slug = variant.replace(" ", "_").lower()
                    path = os.path.join(out_dir, f"{code}-{slug}-{length}-{i}.case")
                    open(path, "wb").write(data)
                    cases.append((code, variant, length, path, code))
    for length in LENGTHS if "binary" in ROWS else []:
        for i, data in enumerate(binary_cases(rng, length)):
            path = os.path.join(out_dir, f"binary-{length}-{i}.case")
            open(path, "wb").write(data)
            cases.append(("binary", "", length, path, "binary"))

    paths = [c[3] for c in cases]
    ours = {}
    for i in range(0, len(paths), 400):
        chunk = paths[i:i + 400]
        run = subprocess.run([cli, "detect", "--"] + chunk, capture_output=True)
        for line in run.stdout.decode("utf-8", "replace").splitlines():
            path, _, answer = line.rpartition("\t")
            ours[path] = answer
    peers = os.environ.get("PEERS") != "no"
    uchardet = peer_answers(["uchardet"], paths, peer_codec) if peers else {}
    enca = peer_answers(["enca", "-L", "ru", "-i"], paths, peer_codec) if peers else {}

    truth = {}
    for row, variant, length, path, code in cases:
        truth[path] = read(open(path, "rb").read(), code)

    def right_ours(path):
        answer = ours.get(path)
        data = open(path, "rb").read()
        return read(data, answer) == truth[path]

    def right_peer(answers):
        return lambda path: peer_read(open(path, "rb").read(), answers.get(path)) == truth[path]

    for title, right in (("perekod-cli detect", right_ours),
                         ("uchardet", right_peer(uchardet)),
                         ("enca -L ru", right_peer(enca)))[:3 if peers else 1]:
        print_table(title, cases, right)
    latin_rows = [c.name for c in CODES.values() if c.decoding in ("latin", "besm6")]
    english_as_lat = sum(1 for c in cases if c[0] == "ascii" and ours.get(c[3]) in latin_rows)
    english = sum(1 for c in cases if c[0] == "ascii")
    print(f"English (ascii) cases taken for transliteration or BESM-6 by perekod-cli: "
          f"{english_as_lat} of {english}")
    wrong = [c for c in cases if not right_ours(c[3])]
    with open(os.path.join(out_dir, "wrong.txt"), "w") as f:
        for row, variant, length, path, code in wrong:
            f.write(f"{path}\t{code}\t{ours.get(path)}\n")
    print(f"cases: {len(cases)}; perekod-cli wrong on {len(wrong)} (listed in "
          f"{os.path.join(out_dir, 'wrong.txt')})")


def print_table(title, cases, right):
    header = ["", *[str(n) for n in LENGTHS[:-1]], "whole", "all"]
    print(f"\n{title}: % right (cases per cell: up to {PER_CELL} per code and variant)")
    print("".join(f"{h:>26}" if i == 0 else f"{h:>8}" for i, h in enumerate(header)))

    def line(label, selected):
        cells = []
        for length in LENGTHS + ["all"]:
            chosen = [c for c in selected if length == "all" or c[2] == length]
            ok = sum(1 for c in chosen if right(c[3]))
            cells.append(f"{100.0 * ok / len(chosen):8.1f}" if chosen else f"{'-':>8}")
        print(f"{label:>26}" + "".join(cells))

    for code in CYRILLIC:
        if code in ROWS:
            line(code, [c for c in cases if c[0] == code])
    some = [c for c in cases if c[0] in CYRILLIC]
    label = f"{len(set(c[0] for c in some))} codes, "
    for variant in ("mixed case", "ALL CAPS", "with English") if some else ():
        line(label + variant, [c for c in some if c[1] == variant])
    if some:
        line(label + "all", some)
    for code in ROWS:
        if code not in CYRILLIC:
            line(code, [c for c in cases if c[0] == code])


if __name__ == "__main__":
    main()
