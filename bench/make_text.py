#!/usr/bin/env python3
"""Writes a generated Russian text in KOI-8 with CR LF line ends: make_text.py OUT MEGABYTES."""
import random
import sys

from repeat_to_size import write_repeated

out, megabytes = sys.argv[1], int(sys.argv[2])
rng = random.Random(1251)
letters = "абвгдежзийклмнопрстуфхцчшщъыьэюяабвгдеиклмнопрстоеаин"
words = ["".join(rng.choice(letters) for _ in range(rng.randint(2, 11))) for _ in range(5000)]
words += ["Москва", "Россия", "КОИ-8", "Windows", "2026", "—", "текст", "файл"]
lines = []
size = 0
while size < 4 << 20:
    line = " ".join(rng.choice(words) for _ in range(rng.randint(3, 14)))
    line = line[0].upper() + line[1:] + rng.choice([".", ",", "!", "?", ":"])
    data = line.encode("koi8_r", errors="replace") + b"\r\n"
    lines.append(data)
    size += len(data)
chunk = b"".join(lines)
write_repeated(out, chunk, megabytes)
