#!/usr/bin/env python3
"""How well `perekod-cli view --from auto-lines` reads texts of mixed codes (see repair_eval.sh).

    lines_eval.py CORPUS_WORK RECODE_CLI OUT_DIR

A case is a concatenation of blocks of 20 lines, each block from a held-out document of the
Russian help packages (never trained on) and in a code drawn at random. A line is read right
when the view shows it as written (a line in Latin letters: as the Latin read gives it, since
the Latin words of the original do not come back). The same cases read with --from auto show what reading the
whole file in one code gives. Then the speed on 100 MB: a file in one code and a mixed one,
--from auto-lines beside --from auto (medians of wall, user and sys seconds and peak memory).
CASES=N sets the number of cases (default 200); SPEED=0 leaves the speed out.
"""

import concurrent.futures
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts",
                                "detect"))
import detect_corpus as corpus  # noqa: E402

BLOCK = 20
BLOCKS_PER_CASE = 10
CASES = int(os.environ.get("CASES", "200"))
SPEED = os.environ.get("SPEED", "1") != "0"
PYTHON = {"win": "cp1251", "dos": "cp866", "koi": "koi8_r", "utf8": "utf-8",
          "iso": "iso8859_5", "mac": "mac_cyrillic"}
CODES = list(PYTHON)
# Signs that some of the codes lack, as the texts of old files wrote them.
PLAIN = {"«": '"', "»": '"', "„": '"', "“": '"', "”": '"', "—": "-", "–": "-", "…": "...",
         "№": "N", "\u00a0": " ", "’": "'", "‘": "'", "•": "*", "×": "x", "→": "->",
         "©": "(c)", "®": "(R)", "°": " deg"}


def plain_lines(text):
    """The document's lines that every code can hold, signs made plain."""
    out = []
    for line in text.split("\n"):
        line = "".join(PLAIN.get(c, c) for c in line).rstrip()
        if not line:
            continue
        try:
            for code in PYTHON.values():
                line.encode(code)
        except UnicodeEncodeError:
            continue
        out.append(line)
    return out


def encode(line, code):
    return corpus.to_latin(line).encode("ascii") if code == "lat" else line.encode(PYTHON[code])


def make_cases(docs, codes, count, rng):
    pools = [lines for lines in (plain_lines(t) for t in docs.values()) if len(lines) >= BLOCK]
    cases = []
    for _ in range(count):
        lines, data, blocks = [], bytearray(), []
        for _ in range(BLOCKS_PER_CASE):
            pool = rng.choice(pools)
            start = rng.randrange(len(pool) - BLOCK + 1)
            code = rng.choice(codes)
            for line in pool[start:start + BLOCK]:
                data += encode(line, code) + b"\n"
                # Latin words of the original cannot come back from the transliteration: a lat
                # line is right when it shows what the program reads the transliteration as.
                lines.append((corpus.read_latin(encode(line, code)) if code == "lat" else line,
                              code))
            blocks.append(code)
        cases.append((bytes(data), lines))
    return cases


def read_view(cli, path, source):
    run = subprocess.run([cli, "view", "--from", source, path], capture_output=True)
    out = run.stdout.decode("utf-8", errors="replace").split("\n")[:-1]
    return out, run.stderr.decode("utf-8", errors="replace")


def score(cli, cases, work, source):
    right = {}
    total = {}
    runs = []

    def one(k):
        data, lines = cases[k]
        path = os.path.join(work, f"case{k}.txt")
        with open(path, "wb") as f:
            f.write(data)
        shown, said = read_view(cli, path, source)
        return k, shown, said

    with concurrent.futures.ThreadPoolExecutor(2) as pool:
        for k, shown, said in pool.map(one, range(len(cases))):
            lines = cases[k][1]
            runs.append(said.count(";") + 1 if "line by line" in said else 1)
            for i, (line, code) in enumerate(lines):
                ok = i < len(shown) and shown[i] == line
                total[code] = total.get(code, 0) + 1
                right[code] = right.get(code, 0) + ok
    return right, total, runs


def percent(a, b):
    return f"{100.0 * a / b:6.2f}%" if b else "     -"


def time_of(cli, args):
    run = subprocess.run(["/usr/bin/time", "-f", "%e %U %S %M", cli] + args,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall, user, sys_, peak = run.stderr.strip().split("\n")[-1].split()
    return float(wall), float(user), float(sys_), int(peak) / 1024


def main():
    work, cli, out_dir = sys.argv[1:4]
    os.makedirs(out_dir, exist_ok=True)
    report = open(os.path.join(out_dir, "report.txt"), "w")

    def say(line=""):
        print(line, flush=True)
        report.write(line + "\n")

    _, held = corpus.split(corpus.fetch_russian(work))
    rng = random.Random(20261216)
    say(f"Mixed codes by line: {CASES} texts of {BLOCKS_PER_CASE} blocks of {BLOCK} lines from "
        f"{len(held)} held-out documents, each block in a random code")
    with tempfile.TemporaryDirectory() as tmp:
        tables = [("win dos koi utf8 iso mac", CODES), ("the same and lat", CODES + ["lat"])]
        for title, codes in tables:
            cases = make_cases(held, codes, CASES, rng)
            say()
            say(f"Codes {title}: lines read right")
            say(f"{'code':8} {'lines':>7} {'auto-lines':>10} {'auto':>8}")
            by_lines = score(cli, cases, tmp, "auto-lines")
            whole = score(cli, cases, tmp, "auto")
            for code in codes + ["all"]:
                if code == "all":
                    n = sum(by_lines[1].values())
                    a, b = sum(by_lines[0].values()), sum(whole[0].values())
                else:
                    n = by_lines[1].get(code, 0)
                    a, b = by_lines[0].get(code, 0), whole[0].get(code, 0)
                say(f"{code:8} {n:7} {percent(a, n):>10} {percent(b, n):>8}")
            say(f"runs named per text: median {statistics.median(by_lines[2])} "
                f"(blocks: {BLOCKS_PER_CASE}; neighbours in one code make one run)")

        if not SPEED:
            return
        say()
        say("Speed on 100 MB (view to /dev/null; medians of 5): wall s, user s, sys s, peak MB")
        cases = make_cases(held, CODES, 40, rng)
        mixed = b"".join(data for data, _ in cases)
        single = "\n".join(line for _, lines in cases for line, _ in lines).encode("koi8_r") + b"\n"
        for name, chunk in (("one code (koi)", single), ("mixed", mixed)):
            path = os.path.join(tmp, "big.txt")
            with open(path, "wb") as f:
                written = 0
                while written < 100_000_000:
                    part = chunk[: 100_000_000 - written]
                    f.write(part)
                    written += len(part)
            for source in ("auto", "auto-lines"):
                runs = [time_of(cli, ["view", "--from", source, path]) for _ in range(5)]
                med = [statistics.median(r[i] for r in runs) for i in range(4)]
                say(f"{name:16} --from {source:10} {med[0]:6.2f} {med[1]:6.2f} {med[2]:6.2f} "
                    f"{med[3]:7.1f}")
            os.remove(path)


if __name__ == "__main__":
    main()
