#!/usr/bin/env python3
"""The detector on texts that are not plain Russian (see detect_eval.sh).

    detect_lang_eval.py LANG_CORPUS RECODE_CLI OUT_DIR

LANG_CORPUS holds <lang>.txt of scripts/eval/lang_corpus.py: clean lines of Russian (held out
from the detector's training), English, French, German, Spanish, Ukrainian, Belarusian, Serbian,
Macedonian and Bulgarian. Rows:
  - one stray byte: Russian UTF-8 of 64 B to 16 KiB with one ill-formed piece (C0 AF, 80, FF,
    ED A0 80, a Latin-1 "café", a Windows-1251 line): % detected utf8; Russian in each one-byte
    code with one odd byte: % read as the code reads it;
  - printable ASCII (English and Russian in Latin letters, 4-64 bytes): how many called binary;
  - Western (fr de es) in Windows-1252 and UTF-8, other Cyrillic languages in their codes,
    Russian in the six codes: % read right by length, and how many were wrong yet certain.
A case is right when reading its bytes in the answered code gives its text. PER_CELL=N cases a
cell (default 100).
"""

import os
import random
import subprocess
import sys

PER_CELL = int(os.environ.get("PER_CELL", "100"))
LENGTHS = [16, 32, 64, 128, 512]
# The codes each language is written in, by the program's names and Python's codecs.
CODEC = {"win": "cp1251", "dos": "cp866", "koi": "koi8_r", "iso": "iso8859_5",
         "mac": "mac_cyrillic", "utf8": "utf-8", "koi8u": "koi8_u",
         "cp1125": "cp1125", "cp1252": "cp1252"}
LANG_CODES = {
    "ru": ["win", "dos", "koi", "iso", "mac", "utf8"],
    "fr": ["cp1252", "utf8"], "de": ["cp1252", "utf8"], "es": ["cp1252", "utf8"],
    "uk": ["win", "koi8u", "cp1125", "utf8"], "be": ["win", "utf8"],
    "sr": ["win", "utf8"], "mk": ["win", "utf8"], "bg": ["win", "koi", "koi8u", "utf8"],
}
RUSSIAN_CODES = {"win", "dos", "koi", "iso", "mac", "koi8u", "koi8ru", "cp1125", "lat", "besm"}
WESTERN = {"fr", "de", "es"}


def read_as(data, name):
    """The text the bytes give in a code of the program (None for binary or unknown)."""
    if name in ("binary", None):
        return None
    if name == "ascii":
        return data.decode("latin-1") if max(data, default=0) < 0x80 else None
    codec = CODEC.get(name)
    if codec is None:
        return "\0" + name  # lat, besm, utf16: never the right reading of these cases
    return data.decode(codec, "replace")


class Detector:
    def __init__(self, cli, out_dir):
        self.cli, self.out_dir, self.count = cli, out_dir, 0
        os.makedirs(out_dir, exist_ok=True)
        self.pending = []  # (path, data, truth code, record)

    def add(self, data, truth, record):
        path = os.path.join(self.out_dir, f"{self.count}.case")
        self.count += 1
        with open(path, "wb") as f:
            f.write(data)
        self.pending.append((path, data, truth, record))

    def run(self):
        answers = {}
        paths = [p[0] for p in self.pending]
        for i in range(0, len(paths), 300):
            chunk = paths[i:i + 300]
            run = subprocess.run([self.cli, "detect", "--all", "--"] + chunk + [chunk[0]],
                                 capture_output=True)
            for line in run.stdout.decode("utf-8", "replace").splitlines():
                fields = line.split("\t")
                if fields[0] in answers or len(fields) < 5 or fields[1] == "repair":
                    continue
                answers[fields[0]] = (fields[1], float(fields[2]), fields[4] == "certain")
        out = []
        for path, data, truth, record in self.pending:
            name, score, certain = answers[path]
            right = read_as(data, name) == read_as(data, truth)
            out.append((record, name, certain, right, path, max(data, default=0) >= 0x80, data))
            os.remove(path)
        self.pending = []
        return out


def piece(rng, lines, codec, length):
    """About `length` bytes of consecutive lines from a random place, cut at a character."""
    start = rng.randrange(len(lines))
    text = "\n".join(lines[start:start + 1 + length // 8])
    out, size = [], 0
    for c in text:
        n = len(c.encode(codec, "replace"))
        if size + n > length:
            break
        out.append(c)
        size += n
    return "".join(out)


def encode(text, code):
    return text.encode(CODEC[code], "replace")


def table(title, results, key_row, key_col, cols):
    print(f"\n{title}")
    rows = sorted({key_row(r) for r in results}, key=str)
    print(f"{'':>22}" + "".join(f"{str(c):>8}" for c in cols + ["all"]))
    for row in rows:
        cells = []
        for col in cols + ["all"]:
            chosen = [r for r in results if key_row(r) == row and (col == "all" or key_col(r) == col)]
            ok = sum(r[3] for r in chosen)
            cells.append(f"{100.0 * ok / len(chosen):8.1f}" if chosen else f"{'-':>8}")
        print(f"{row:>22}" + "".join(cells))


def main():
    corpus, cli, out_dir = sys.argv[1:4]
    lines = {}
    for lang in list(LANG_CODES) + ["en"]:
        with open(os.path.join(corpus, lang + ".txt"), encoding="utf-8") as f:
            lines[lang] = [line.rstrip("\n") for line in f if line.strip()]
    rng = random.Random(1252)
    det = Detector(cli, out_dir)

    # One stray byte in Russian UTF-8; one odd byte in a one-byte code.
    strays = {"C0 AF": b"\xc0\xaf", "80": b"\x80", "FF": b"\xff", "ED A0 80": b"\xed\xa0\x80",
              "Latin-1 cafe": "café".encode("latin-1"),
              "cp1251 line": "\nстрока в коде Windows-1251\n".encode("cp1251")}
    stray_sizes = [64, 256, 1024, 16384]
    for kind, bad in strays.items():
        for size in stray_sizes:
            for _ in range(PER_CELL // 2):
                data = piece(rng, lines["ru"], "utf-8", size).encode("utf-8")
                at = rng.randrange(len(data) + 1)
                while 0 < at < len(data) and (data[at] & 0xC0) == 0x80:
                    at -= 1
                det.add(data[:at] + bad + data[at:], "utf8", ("stray utf8", kind, size))
    for code in LANG_CODES["ru"][:-1]:
        for size in stray_sizes:
            for _ in range(PER_CELL // 2):
                data = encode(piece(rng, lines["ru"], CODEC[code], size), code)
                at = rng.randrange(len(data) + 1)
                data = data[:at] + bytes([rng.randrange(0x80, 0x100)]) + data[at:]
                det.add(data, code, ("stray one-byte", code, size))

    # Printable ASCII: English and transliterated Russian of 4 to 64 bytes.
    translit = str.maketrans({**{c: "" for c in "ъЪьЬ"}})
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                    "scripts", "detect"))
    import detect_corpus
    for source in ("en", "lat"):
        for size in (4, 8, 16, 32, 64):
            for _ in range(PER_CELL):
                line = rng.choice(lines["en" if source == "en" else "ru"])
                if source == "lat":
                    line = detect_corpus.to_latin(line.translate(translit))
                data = line.encode("ascii", "replace")
                start = rng.randrange(max(1, len(data) - size))
                det.add(data[start:start + size], "ascii" if source == "en" else "lat",
                        ("ascii", source, size))

    # Each language in its codes.
    for lang, codes in LANG_CODES.items():
        for code in codes:
            for length in LENGTHS:
                for variant in ("mixed case", "ALL CAPS") if lang == "ru" else ("mixed case",):
                    for _ in range(PER_CELL):
                        text = piece(rng, lines[lang], CODEC[code], length)
                        if variant == "ALL CAPS":
                            text = text.upper()
                        det.add(encode(text, code), code, (lang, code, length, variant))

    results = det.run()
    stray = [r for r in results if r[0][0] == "stray utf8"]
    table("one ill-formed piece in Russian UTF-8: % detected utf8", stray,
          lambda r: r[0][1], lambda r: r[0][2], stray_sizes)
    odd = [r for r in results if r[0][0] == "stray one-byte"]
    table("one odd byte in Russian of a one-byte code: % read in its code", odd,
          lambda r: r[0][1], lambda r: r[0][2], stray_sizes)
    ascii_cases = [r for r in results if r[0][0] == "ascii"]
    binary = sum(1 for r in ascii_cases if r[1] == "binary")
    print(f"\nprintable ASCII of 4-64 bytes called binary: {binary} of {len(ascii_cases)}")
    table("printable ASCII: % read right (English as ascii, Russian in Latin letters as lat)",
          ascii_cases, lambda r: r[0][1], lambda r: r[0][2], [4, 8, 16, 32, 64])

    texts = [r for r in results if r[0][0] in LANG_CODES]
    table("languages in their codes: % read right", texts,
          lambda r: f"{r[0][0]} {r[0][1]}" + (" CAPS" if r[0][3] == "ALL CAPS" else ""),
          lambda r: r[0][2], LENGTHS)
    groups = (("Russian, six codes", lambda r: r[0][0] == "ru" and r[0][3] != "ALL CAPS"),
              ("Russian ALL CAPS", lambda r: r[0][0] == "ru" and r[0][3] == "ALL CAPS"),
              ("Western, all pieces", lambda r: r[0][0] in WESTERN),
              ("Western, Latin-1 pieces", lambda r: r[0][0] in WESTERN and r[5]),
              ("Western, ASCII pieces", lambda r: r[0][0] in WESTERN and not r[5]),
              ("other Cyrillic", lambda r: r[0][0] in {"uk", "be", "sr", "mk", "bg"}))
    for group, member in groups:
        chosen = [r for r in texts if member(r) and r[0][2] >= 64]
        ok = sum(r[3] for r in chosen)
        sure_wrong = sum(1 for r in texts if member(r) and r[2] and not r[3])
        print(f"{group}, 64 bytes and more: {100.0 * ok / max(1, len(chosen)):.2f}% of "
              f"{len(chosen)}; wrong yet certain at any length: {sure_wrong}")
    western_russian = sum(1 for r in texts if r[0][0] in WESTERN and r[2] and not r[3] and
                          r[1] in RUSSIAN_CODES)
    print(f"Western texts read in a Russian code with certainty: {western_russian}")
    certain = [r for r in results if r[2]]
    wrong = [r for r in certain if not r[3]]
    print(f"certain: {len(certain)} of {len(results)} cases; certain and wrong: {len(wrong)} "
          f"({100.0 * len(wrong) / max(1, len(certain)):.3f}%)")
    with open(os.path.join(out_dir, "wrong.txt"), "w") as f:
        for record, name, certain_, right, path, high, data in results:
            if not right:
                f.write(f"{record}\t{name}\t{'certain' if certain_ else ''}\t{data!r}\n")


if __name__ == "__main__":
    main()
