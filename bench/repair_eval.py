#!/usr/bin/env python3
"""How well `perekod-cli repair` undoes text read in the wrong code (see repair_eval.sh).

    repair_eval.py CORPUS_WORK RECODE_CLI OUT_DIR

Cases come only from held-out documents, never trained on: Russian from gimp-help-ru and
kicad-doc-ru, English from this system's texts. A damaged case is a snippet saved in one code,
read in another and saved again (once or twice over); it is right when the repair gives the
snippet back exactly. A clean case is right when it comes out unchanged. The codes' characters
are glibc iconv's, byte by byte; a byte a code leaves undefined reads as U+0080 + byte, as
Windows reads it.
"""

import concurrent.futures
import os
import random
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts",
                                "detect"))
import detect_corpus as corpus  # noqa: E402

LENGTHS = [8, 16, 32, 64, 256]
PER_CELL = int(os.environ.get("PER_CELL", "60"))
ICONV = {"win": "CP1251", "dos": "CP866", "koi": "KOI8-R", "iso": "ISO-8859-5",
         "mac": "MAC-CYRILLIC", "koi8u": "KOI8-U", "koi8ru": "KOI8-RU", "cp1125": "CP1125",
         "latin1": "LATIN1", "cp1252": "CP1252"}
# (saved in, read as) from the first misreading on; the text is then saved in UTF-8.
CHAINS = [
    [("utf8", "win")], [("utf8", "koi")], [("utf8", "latin1")], [("utf8", "cp1252")],
    [("utf8", "dos")], [("utf8", "mac")], [("utf8", "iso")],
    [("win", "koi")], [("koi", "win")], [("dos", "win")], [("win", "dos")], [("dos", "koi")],
    [("koi", "dos")], [("win", "mac")], [("win", "iso")], [("iso", "win")], [("mac", "win")],
    [("utf8", "win"), ("utf8", "win")], [("utf8", "latin1"), ("utf8", "latin1")],
    [("utf8", "cp1252"), ("utf8", "win")], [("win", "koi"), ("utf8", "win")],
    [("utf8", "koi"), ("utf8", "win")],
]


def table(code):
    """The character of each byte as glibc reads it."""
    out = []
    for b in range(256):
        run = subprocess.run(["iconv", "-f", ICONV[code], "-t", "UTF-32LE"], input=bytes([b]),
                             capture_output=True)
        ok = run.returncode == 0 and len(run.stdout) == 4
        out.append(chr(int.from_bytes(run.stdout, "little")) if ok else chr(b))
    return out


TABLES = {}


def tables(code):
    """The code's characters by byte, and its bytes by character."""
    if code not in TABLES:
        t = table(code)
        TABLES[code] = t, {c: b for b, c in reversed(list(enumerate(t)))}
    return TABLES[code]


def decode(data, code):
    if code == "utf8":
        return data.decode("utf-8")
    t = tables(code)[0]
    return "".join(t[b] for b in data)


def encode(text, code):
    if code == "utf8":
        return text.encode("utf-8")
    rev = tables(code)[1]
    return bytes(rev[c] for c in text)  # KeyError: the code lacks a character


def damage(text, chain):
    """The text after the chain of misreadings, or None when a code lacks one of its characters."""
    try:
        for saved_in, read_as in chain:
            text = decode(encode(text, saved_in), read_as)
        return text
    except (KeyError, UnicodeDecodeError):
        return None


def name_of(chain):
    return ", ".join(f"{a} as {b}" for a, b in chain)


def snippets(docs, length, count, rng):
    lines = [ln for d in docs.values() for ln in d.split("\n") if len(ln) >= length]
    out = []
    for _ in range(count * 3):
        if len(out) >= count or not lines:
            break
        line = rng.choice(lines)
        start = rng.randrange(0, len(line) - length + 1)
        # From a word's start, where there is one.
        while start > 0 and line[start - 1] != " " and start + length < len(line):
            start += 1
        s = line[start:start + length]
        if len(s) == length:
            out.append(s)
    return out


def run_repair(cli, texts, work):
    """The repaired texts, one perekod-cli run for many files."""
    names = []
    for i, t in enumerate(texts):
        path = os.path.join(work, f"{i}.txt")
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(t)
        names.append(path)
    def one(path):
        run = subprocess.run([cli, "repair", path], capture_output=True)
        return run.stdout.decode("utf-8", errors="replace")

    # Each run is short: several at once keep the cores busy between process starts.
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        return list(pool.map(one, names))


def row(label, cells):
    return f"{label:<32}" + "".join(f"{c:>10}" for c in cells)


def main():
    work, cli, out_dir = sys.argv[1:4]
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random(23)
    ru = corpus.fetch_russian(work)
    _, ru_test = corpus.split(ru)
    _, en_test = corpus.split(corpus.english_documents())
    report = []

    def say(line=""):
        print(line, flush=True)
        report.append(line)

    say(f"Repair of damaged texts: restored exactly, % (held-out Russian, {PER_CELL} per cell)")
    say(row("chain (saved in A as B)", [f"{n} ch" for n in LENGTHS]))
    totals = {n: [0, 0] for n in LENGTHS}
    with tempfile.TemporaryDirectory() as tmp:
        for chain in CHAINS:
            cells = []
            for n in LENGTHS:
                originals, damaged = [], []
                for s in snippets(ru_test, n, PER_CELL * 2, rng):
                    d = damage(s, chain)
                    if d is not None and d != s:
                        originals.append(s)
                        damaged.append(d)
                    if len(originals) == PER_CELL:
                        break
                got = run_repair(cli, damaged, tmp)
                right = sum(g == o for g, o in zip(got, originals))
                totals[n][0] += right
                totals[n][1] += len(originals)
                cells.append(f"{100 * right / max(1, len(originals)):.1f}")
            say(row(name_of(chain), cells))
        say(row("all chains", [f"{100 * r / max(1, t):.1f}" for r, t in totals.values()]))
        say()

        say("Clean texts changed by the repair (count of cases; must be 0)")
        say(row("text", [f"{n} ch" for n in LENGTHS] + ["whole"]))
        for label, docs in (("Russian (held out)", ru_test), ("English (held out)", en_test)):
            cells = []
            for n in LENGTHS + [None]:
                texts = (list(docs.values()) if n is None
                         else snippets(docs, n, PER_CELL * 3, rng))
                got = run_repair(cli, texts, tmp)
                changed = sum(g != t for g, t in zip(got, texts))
                cells.append(f"{changed}/{len(texts)}")
            say(row(label, cells))
        say()

        say("Speed of perekod-cli repair -o /dev/null (median of 3)")
        held = "\n".join(ru_test.values())
        big = (held * (48_000_000 // len(held.encode("utf-8")) + 1))
        for label, text in (("clean UTF-8", big), ("utf8 as win", damage(big, [("utf8", "win")]))):
            path = os.path.join(tmp, "big.txt")
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(text)
            size = os.path.getsize(path)
            walls = []
            for _ in range(3):
                t0 = time.perf_counter()
                subprocess.run([cli, "repair", "-o", "/dev/null", path], check=True,
                               capture_output=True)
                walls.append(time.perf_counter() - t0)
            wall = sorted(walls)[1]
            say(f"{label:<32}{size / 1e6:>8.1f} MB {wall:>8.2f} s {size / 1e6 / wall:>8.1f} MB/s")
    with open(os.path.join(out_dir, "report.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(report) + "\n")


if __name__ == "__main__":
    main()
