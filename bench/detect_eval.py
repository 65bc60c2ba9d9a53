#!/usr/bin/env python3
"""Accuracy of the code detector beside uchardet and enca -L ru (see detect_eval.sh).

    detect_eval.py CORPUS_WORK RECODE_CLI OUT_DIR

Cases come only from held-out documents (never trained on): Russian from gimp-help-ru and
kicad-doc-ru, English from this system's texts. An answer is right when reading the bytes in
the answered code gives the true text; an answer of "binary" (ours) or "unknown" / "???" (the
peers, which have no such verdict) is right only for binary data.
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
CYRILLIC = ["win", "dos", "koi", "iso", "mac", "utf8"]
PY_CODEC = {"win": "cp1251", "dos": "cp866", "koi": "koi8_r", "iso": "iso8859_5",
            "mac": "mac_cyrillic", "utf8": "utf-8", "utf16": "utf-16", "ascii": "ascii"}
# Marks that some one-byte codes lack, as a file in those codes would write them.
PLAIN = str.maketrans({"«": '"', "»": '"', "“": '"', "”": '"', "„": '"', "—": "-", "–": "-",
                       "…": "...", "№": "N", "\u00a0": " ", "’": "'", "‘": "'"})


def encode(text, code):
    if code == "utf16":
        return codecs.BOM_UTF16_LE + text.encode("utf-16-le")
    if code == "utf8":
        return text.encode("utf-8")
    if code == "lat":
        return corpus.to_latin(text.translate(PLAIN)).encode("ascii", errors="replace")
    if code == "besm":
        return corpus.to_besm(text.translate(PLAIN))
    if code == "ascii":
        return text.translate(PLAIN).encode("ascii", errors="replace")
    return text.translate(PLAIN).encode(PY_CODEC[code], errors="replace")


def _dos_to_win(b):
    if 0x80 <= b <= 0xAF:
        return b + 0x40
    if 0xE0 <= b <= 0xEF:
        return b + 0x10
    return {0xF0: 0xA8, 0xF1: 0xB8}.get(b, b)


_KOI_TO_WIN = bytes(b if b < 0xC0 else corpus.KOI_ORDER[b - 0xC0].encode("cp1251")[0]
                    for b in range(256))
_DOS_TO_WIN = bytes(_dos_to_win(b) for b in range(256))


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
    """The text the program gives reading the bytes in a code (its own DOS and KOI-8 tables pass
    the bytes that are no letters); None for binary."""
    if code in ("binary", None):
        return None
    if code == "lat":
        return corpus.read_latin(data)
    if code == "besm":
        return corpus.read_besm(data)
    if code == "dos":
        return data.translate(_DOS_TO_WIN).decode("cp1251", errors="replace")
    if code == "koi":
        return data.translate(_KOI_TO_WIN).decode("cp1251", errors="replace")
    if code in ("win", "ascii"):
        return data.decode("cp1251", errors="replace")
    return _held_as_program_holds(data.decode(PY_CODEC.get(code, code), errors="replace"))


def has_russian(text):
    return any("а" <= c.lower() <= "я" or c in "Ёё" for c in text)


def slice_of(rng, docs, code, length, variant, english):
    """Bytes of one case: `length` bytes from a random line of a random document, or a whole one."""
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
                size += len(encode(text[end], code)) - (2 if code == "utf16" else 0)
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


# The peers' names of our codes, read as the program reads them.
PEER_CODEC = {"WINDOWS-1251": "win", "CP1251": "win", "IBM866": "dos", "CP866": "dos",
              "KOI8-R": "koi", "ISO-8859-5": "iso", "MAC-CYRILLIC": "mac", "MACCYRILLIC": "mac",
              "X-MAC-CYRILLIC": "mac", "UTF-8": "utf8", "UTF-16": "utf16", "UCS-2": "utf16",
              "ASCII": "ascii"}


def peer_codec(name):
    name = name.upper()
    if name in ("UNKNOWN", "???", "") or "BINARY" in name:
        return None
    if name in PEER_CODEC:
        return PEER_CODEC[name]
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
    rows = CYRILLIC + ["utf16", "lat", "besm", "ascii"]
    for code in rows:
        variants = ["mixed case", "ALL CAPS", "with English"]
        if code in ("besm",):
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
    for length in LENGTHS:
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
    uchardet = peer_answers(["uchardet"], paths, peer_codec)
    enca = peer_answers(["enca", "-L", "ru", "-i"], paths, peer_codec)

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
                         ("enca -L ru", right_peer(enca))):
        print_table(title, cases, right)
    english_as_lat = sum(1 for c in cases if c[0] == "ascii" and ours.get(c[3]) in ("lat", "besm"))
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
        line(code, [c for c in cases if c[0] == code])
    six = [c for c in cases if c[0] in CYRILLIC]
    for variant in ("mixed case", "ALL CAPS", "with English"):
        line("six codes, " + variant, [c for c in six if c[1] == variant])
    line("six codes, all", six)
    for code in ("utf16", "lat", "besm", "ascii", "binary"):
        line(code, [c for c in cases if c[0] == code])


if __name__ == "__main__":
    main()
