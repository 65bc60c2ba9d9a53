#!/usr/bin/env python3
"""Writes generated Russian prose with signs, LF line ends: make_prose_signs.py OUT MEGABYTES FORM.

The sentences of make_prose.py with ё, « » — … №, and measures with ≤ ≥ ° € ∞, wrapped at a width
drawn anew for each paragraph (lines mostly of 40 to 100 bytes in UTF-8), with short lines among
them (headings, "* * *", short replies, blank lines) and now and then a small box drawn with
─ │ ┌ ┐ └ ┘. FORM says which bytes are written:
  utf8      every sign, in UTF-8
  koi       KOI-8: what `iconv -f UTF-8 -t KOI8-R//TRANSLIT` makes of it (« to <<, — to --, № to
            No, € to EUR, ∞ to ?), so that iconv can read it back
  koi-utf8  the koi form in UTF-8 (only characters KOI8-R has)
  win-utf8  what `iconv -t CP1251//TRANSLIT` makes of it (≤ to <=, box drawing to - | +), in
            UTF-8 (only characters Windows-1251 has)
Every form holds the same lines, as many as fit the utf8 form into MEGABYTES million bytes, so
the koi file is the koi-utf8 file's KOI-8 form byte for byte. The same seed gives the same files.
"""
import random
import sys
import textwrap

from make_prose import NAMES, VERBS, sentence

# glibc's transliterations, so that the forms are what iconv //TRANSLIT gives.
TO_KOI8 = str.maketrans({"«": "<<", "»": ">>", "—": "--", "…": "...", "№": "No", "€": "EUR",
                         "∞": "?"})
TO_CP1251 = str.maketrans({"≤": "<=", "≥": ">=", "∞": "?", "─": "-", "│": "|", "┌": "+",
                           "┐": "+", "└": "+", "┘": "+"})
FORMS = {
    "utf8": lambda line: line.encode("utf-8"),
    "koi": lambda line: line.translate(TO_KOI8).encode("koi8_r", errors="strict"),
    "koi-utf8": lambda line: line.translate(TO_KOI8).encode("koi8_r", errors="strict").decode(
        "koi8_r").encode("utf-8"),
    "win-utf8": lambda line: line.translate(TO_CP1251).encode("cp1251", errors="strict").decode(
        "cp1251").encode("utf-8"),
}


def measure(rng):
    kind = rng.random()
    if kind < 0.3:
        return f"{rng.randint(-30, 40)} °C"
    if kind < 0.5:
        return f"{rng.randint(1, 999)} €"
    if kind < 0.7:
        return f"≤ {rng.randint(1, 100)}"
    if kind < 0.9:
        return f"≥ {rng.randint(1, 100)}"
    return "∞"


def signed_sentence(rng):
    words = sentence(rng).split(" ")
    for _ in range(rng.choice([0, 0, 0, 1, 1, 2])):
        words.insert(rng.randrange(1, len(words)), measure(rng))
    return " ".join(words)


def paragraph(rng):
    if rng.random() < 0.25:  # a line of dialogue
        return "— " + signed_sentence(rng) + " — " + rng.choice(VERBS) + " " + rng.choice(NAMES) + "."
    return " ".join(signed_sentence(rng) for _ in range(rng.randint(1, 6)))


def short_lines(rng):
    kind = rng.random()
    if kind < 0.3:
        return [""]
    if kind < 0.5:
        return ["* * *"]
    if kind < 0.7:
        return [f"Глава {rng.randint(1, 40)}", ""]
    return ["— " + rng.choice(["Да.", "Нет.", "Ещё бы!", "Всё.", "Ну?", "Идём.", "Ёлки…"])]


def box(rng):
    inside = [f"№ {rng.randint(1, 99)}  {measure(rng)}", rng.choice(NAMES) + "  " + measure(rng)]
    width = max(len(s) for s in inside) + 2
    return (["┌" + "─" * width + "┐"] + ["│ " + s.ljust(width - 2) + " │" for s in inside]
            + ["└" + "─" * width + "┘"])


def main():
    out, megabytes, form = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    encode = FORMS[form]
    rng = random.Random(1917)
    lines = []
    size = 0
    while size < 6 << 20:
        r = rng.random()
        if r < 0.01:
            block = box(rng)
        elif r < 0.1:
            block = short_lines(rng)
        else:
            # 25 to 50 characters are 50 to 100 bytes of Cyrillic in UTF-8.
            block = textwrap.wrap(paragraph(rng), width=rng.randint(25, 50), initial_indent="  ",
                                  break_on_hyphens=False)
        lines += block
        size += sum(len(line.encode("utf-8")) + 1 for line in block)

    # As many lines as fit the utf8 form into the size, whatever the form, so that the forms
    # stay each other's translations.
    target = megabytes * 1000 * 1000
    sizes = [len(line.encode("utf-8")) + 1 for line in lines]
    repeats, rest = divmod(target, size)
    tail = 0
    while tail < len(lines) and sizes[tail] <= rest:
        rest -= sizes[tail]
        tail += 1
    chunk = [encode(line) + b"\n" for line in lines]
    with open(out, "wb") as f:
        whole = b"".join(chunk)
        for _ in range(repeats):
            f.write(whole)
        f.write(b"".join(chunk[:tail]))


if __name__ == "__main__":
    main()
