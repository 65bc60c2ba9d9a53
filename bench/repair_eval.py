#!/usr/bin/env python3
"""How well `perekod-cli repair` undoes text read in the wrong code (see repair_eval.sh).

    repair_eval.py CORPUS_WORK LANG_CORPUS RECODE_CLI OUT_DIR

Cases come only from held-out documents, never trained on: Russian from gimp-help-ru and
kicad-doc-ru, English from this system's texts, and the lines of the man page translations of
other languages (LANG_CORPUS/<lang>.txt, one message or line a line; a language whose file is
missing is left out and said so). A damaged case is a snippet saved in one code, read in
another and saved again (once or twice over); it is right when the repair gives the snippet back
exactly. A clean case, in UTF-8 or one of its language's older codes, is right when the repair
says "nothing to repair". A repair is "certain" when perekod-cli does not say "not certain";
certain and wrong is a certain repair whose text is not the original. The codes' characters are
glibc iconv's, byte by byte; a byte a code leaves undefined reads as U+0080 + byte, as Windows
reads it. PER_CELL=N sets the damaged cases per chain and length (default 60), CLEAN=N the clean
lines per language and code (default 400), SPEED=0 leaves the speed out.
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
CLEAN = int(os.environ.get("CLEAN", "400"))
SPEED = os.environ.get("SPEED", "1") != "0"
ICONV = {"win": "CP1251", "dos": "CP866", "koi": "KOI8-R", "iso": "ISO-8859-5",
         "mac": "MAC-CYRILLIC", "koi8u": "KOI8-U", "koi8ru": "KOI8-RU", "cp1125": "CP1125",
         "latin1": "LATIN1", "cp1252": "CP1252"}
# (saved in, read as) from the first misreading on; the text is then saved in UTF-8.
CHAINS = [
    [("utf8", "win")], [("utf8", "koi")], [("utf8", "latin1")], [("utf8", "cp1252")],
    [("utf8", "dos")], [("utf8", "mac")], [("utf8", "iso")],
    [("win", "koi")], [("koi", "win")], [("dos", "win")], [("win", "dos")], [("dos", "koi")],
    [("koi", "dos")], [("win", "mac")], [("win", "iso")], [("iso", "win")], [("mac", "win")],
    [("win", "cp1252")], [("dos", "cp1252")],
    [("utf8", "win"), ("utf8", "win")], [("utf8", "latin1"), ("utf8", "latin1")],
    [("utf8", "cp1252"), ("utf8", "win")], [("win", "koi"), ("utf8", "win")],
    [("utf8", "koi"), ("utf8", "win")],
    # One misreading twice, the text saved again in the code it was saved in first.
    [("win", "koi"), ("win", "koi")], [("koi", "win"), ("koi", "win")],
]
# Clean texts: each language in UTF-8 and the older codes it was written in.
LANGUAGES = {
    "ru": ["utf8", "win", "koi", "dos", "iso", "mac"],
    "en": ["utf8"],
    "uk": ["utf8", "win", "koi8u", "cp1125"],
    "be": ["utf8", "win", "koi8ru", "cp1125"],
    "sr": ["utf8", "win"],
    "mk": ["utf8", "win"],
    "bg": ["utf8", "win", "koi", "dos"],
    "fr": ["utf8", "cp1252", "latin1"],
    "de": ["utf8", "cp1252", "latin1"],
    "es": ["utf8", "cp1252", "latin1"],
}
SEPARATOR = b"\n\x1e--case--\x1e\n"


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


def snippets(lines, length, count, rng):
    lines = [ln for ln in lines if len(ln) >= length]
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


def lines_of(docs):
    return [ln for d in docs.values() for ln in d.split("\n")]


class Outcome:
    def __init__(self, text, said):
        self.text = text
        self.repaired = not said.endswith("nothing to repair") and "left as it was" not in said
        self.certain = self.repaired and "not certain" not in said


def run_batch(cli, batch, work):
    """One perekod-cli run for many files, a file of the separator between them."""
    names = []
    sep = os.path.join(work, "sep")
    if not os.path.exists(sep):
        with open(sep, "wb") as f:
            f.write(SEPARATOR)
    fd, base = tempfile.mkstemp(dir=work)
    os.close(fd)
    for i, data in enumerate(batch):
        path = f"{base}.{i}"
        with open(path, "wb") as f:
            f.write(data)
        names += [path, sep]
    run = subprocess.run([cli, "repair"] + names, capture_output=True)
    for path in names[::2]:
        os.remove(path)
    os.remove(base)
    outputs = run.stdout.split(SEPARATOR)[:-1]
    said = [ln for ln in run.stderr.decode("utf-8", errors="replace").split("\n")
            if ln.startswith("perekod-cli: ") and not ln.startswith(f"perekod-cli: {sep}:")]
    if len(outputs) != len(batch) or len(said) != len(batch):
        raise RuntimeError(f"perekod-cli repair gave {len(outputs)} texts for {len(batch)} files")
    return [Outcome(o.decode("utf-8", errors="replace"), s) for o, s in zip(outputs, said)]


def run_repair(cli, files, work):
    """The outcome of each file's bytes, several runs at once to keep the cores busy."""
    batches = [files[i:i + 100] for i in range(0, len(files), 100)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        results = pool.map(lambda b: run_batch(cli, b, work), batches)
    return [o for r in results for o in r]


def row(label, cells, width=32):
    return f"{label:<{width}}" + "".join(f"{c:>10}" for c in cells)


def main():
    work, lang_dir, cli, out_dir = sys.argv[1:5]
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random(23)
    ru = corpus.fetch_russian(work)
    _, ru_test = corpus.split(ru)
    _, en_test = corpus.split(corpus.english_documents())
    report = []
    certain_wrong = [0, 0]  # certain and wrong, all cases
    failures = open(os.path.join(out_dir, "failures.txt"), "w", encoding="utf-8")

    def failed(label, case, outcome, want):
        state = "certain" if outcome.certain else "repaired" if outcome.repaired else "nothing"
        failures.write(f"{label}\t{state}\t{case!r}\t{outcome.text!r}\t{want!r}\n")

    def say(line=""):
        print(line, flush=True)
        report.append(line)

    say(f"Repair of damaged texts: restored exactly, % (held-out Russian, {PER_CELL} per cell)")
    say(row("chain (saved in A as B)", [f"{n} ch" for n in LENGTHS] + ["all", "c. wrong"]))
    totals = {n: [0, 0] for n in LENGTHS}
    chain_worst = 100.0
    damaged_wrong = [0, 0]
    ru_lines = lines_of(ru_test)
    with tempfile.TemporaryDirectory() as tmp:
        for chain in CHAINS:
            cells = []
            right_all = cases_all = wrong_certain = 0
            for n in LENGTHS:
                originals, damaged = [], []
                for s in snippets(ru_lines, n, PER_CELL * 3, rng):
                    d = damage(s, chain)
                    if d is not None and d != s:
                        originals.append(s)
                        damaged.append(d)
                    if len(originals) == PER_CELL:
                        break
                got = run_repair(cli, [d.encode("utf-8") for d in damaged], tmp)
                for g, d, o in zip(got, damaged, originals):
                    if g.text != o:
                        failed(name_of(chain), d, g, o)
                right = sum(g.text == o for g, o in zip(got, originals))
                wrong_certain += sum(g.certain and g.text != o for g, o in zip(got, originals))
                totals[n][0] += right
                totals[n][1] += len(originals)
                right_all += right
                cases_all += len(originals)
                cells.append(f"{100 * right / max(1, len(originals)):.1f}")
            chain_worst = min(chain_worst, 100 * right_all / max(1, cases_all))
            damaged_wrong[0] += wrong_certain
            damaged_wrong[1] += cases_all
            say(row(name_of(chain), cells + [f"{100 * right_all / max(1, cases_all):.1f}",
                                             f"{wrong_certain}/{cases_all}"]))
        say(row("all chains", [f"{100 * r / max(1, t):.1f}" for r, t in totals.values()]))
        say()
        certain_wrong = list(damaged_wrong)

        say("Clean texts the repair changed (count of cases; must be 0): Russian and English")
        say(row("text", [f"{n} ch" for n in LENGTHS] + ["whole"]))
        clean_changed = [0, 0]
        for label, docs in (("Russian (held out)", ru_test), ("English (held out)", en_test)):
            cells = []
            for n in LENGTHS + [None]:
                texts = (list(docs.values()) if n is None
                         else snippets(lines_of(docs), n, PER_CELL * 3, rng))
                got = run_repair(cli, [t.encode("utf-8") for t in texts], tmp)
                changed = sum(g.repaired for g in got)
                for g, t in zip(got, texts):
                    if g.repaired:
                        failed(f"clean {label}", t, g, t)
                clean_changed[0] += changed
                clean_changed[1] += len(texts)
                certain_wrong[0] += sum(g.certain for g in got)
                certain_wrong[1] += len(texts)
                cells.append(f"{changed}/{len(texts)}")
            say(row(label, cells))
        say()

        say(f"Clean lines by language and code, up to {CLEAN} each: changed by the repair / "
            "lines (must be 0);\nthen the lines the detector read in a wrong code, left as read + "
            "repaired back to the text")
        codes = ["utf8", "win", "koi", "dos", "iso", "mac", "koi8u", "koi8ru", "cp1125",
                 "cp1252", "latin1"]
        say(row("language", codes, 10))
        whole_docs = {"ru": ru_test, "en": en_test}
        back = [0]
        for lang, lang_codes in LANGUAGES.items():
            path = os.path.join(lang_dir, f"{lang}.txt")
            if lang in whole_docs:
                lines = [ln for ln in lines_of(whole_docs[lang]) if ln.strip()]
            elif os.path.exists(path):
                with open(path, encoding="utf-8") as f:
                    lines = [ln for ln in f.read().split("\n") if ln.strip()]
            else:
                say(f"{lang:<10}(no {path})")
                continue
            picked = rng.sample(lines, min(CLEAN, len(lines)))
            cells, misread = [], []
            for code in codes:
                if code not in lang_codes:
                    cells.append("")
                    misread.append("")
                    continue
                texts, data = [], []
                for t in picked:
                    try:
                        data.append(encode(t, code) + b"\n")
                        texts.append(t + "\n")
                    except KeyError:
                        pass
                got = run_repair(cli, data, tmp)
                # A repair that gives the text back undid a wrong code of the detector's.
                changed = sum(g.repaired and g.text != t for g, t in zip(got, texts))
                for g, t in zip(got, texts):
                    if g.repaired:
                        failed(f"clean {lang} {code}", t, g, t)
                clean_changed[0] += changed
                clean_changed[1] += len(texts)
                back[0] += sum(g.repaired and g.text == t for g, t in zip(got, texts))
                certain_wrong[0] += sum(g.certain and g.text != t for g, t in zip(got, texts))
                certain_wrong[1] += len(texts)
                cells.append(f"{changed}/{len(texts)}")
                misread.append(str(sum(g.text != t and not g.repaired for g, t in zip(got, texts))))
                misread[-1] += f"+{sum(g.repaired and g.text == t for g, t in zip(got, texts))}"
            say(row(lang, cells, 10))
            say(row("  misread", misread, 10))
        say()

        say("Goals")
        all_n = sum(t for _, t in totals.values())
        long_right = sum(totals[n][0] for n in LENGTHS if n >= 16)
        long_all = sum(totals[n][1] for n in LENGTHS if n >= 16)
        say(f"  clean text changed by repair:        {clean_changed[0]} of {clean_changed[1]}"
            f" (goal 0); {back[0]} more repaired back from a code the detector misread")
        say(f"  damage repaired, 16 characters on:   "
            f"{100 * long_right / max(1, long_all):.1f}% (goal >= 99%)")
        say(f"  damage repaired, 8 characters:       "
            f"{100 * totals[8][0] / max(1, totals[8][1]):.1f}% (goal >= 95%)")
        say(f"  the worst chain:                     {chain_worst:.1f}% (goal >= 97%)")
        say(f"  certain and wrong:                   {certain_wrong[0]} of {certain_wrong[1]} = "
            f"{100 * certain_wrong[0] / max(1, certain_wrong[1]):.2f}% (goal <= 0.1%); "
            f"of the damaged {damaged_wrong[0]} of {all_n}")
        say()

        if SPEED:
            say("Speed of perekod-cli repair -o /dev/null (median of 3)")
            held = "\n".join(ru_test.values())
            big = (held * (48_000_000 // len(held.encode("utf-8")) + 1))
            for label, text in (("clean UTF-8", big),
                                ("utf8 as win", damage(big, [("utf8", "win")]))):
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
                say(f"{label:<32}{size / 1e6:>8.1f} MB {wall:>8.2f} s "
                    f"{size / 1e6 / wall:>8.1f} MB/s")
    failures.close()
    with open(os.path.join(out_dir, "report.txt"), "w", encoding="utf-8") as f:
        f.write("\n".join(report) + "\n")


if __name__ == "__main__":
    main()
