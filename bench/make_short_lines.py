#!/usr/bin/env python3
"""Writes lines of two Russian letters in KOI-8 with LF ends ("аб\\n"):
make_short_lines.py OUT MEBIBYTES. 50 MiB are 17.5 million lines: a file where the cost of each
line, not of each byte, is what shows (a word list, a column of codes)."""
import random
import sys

out, mebibytes = sys.argv[1], int(sys.argv[2])
rng = random.Random(20)
letters = "абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
pairs = [(a + b + "\n").encode("koi8_r") for a in letters for b in letters]
chunk = b"".join(rng.choices(pairs, k=1 << 20))
lines = mebibytes * (1 << 20) // 3
with open(out, "wb") as f:
    for _ in range(lines // (1 << 20)):
        f.write(chunk)
    f.write(chunk[: (lines % (1 << 20)) * 3])
