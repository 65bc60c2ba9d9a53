#!/usr/bin/env python3
"""Writes an mbox of Russian letters of about MEGABYTES MB for timing the mail unpacking:
KOI8-R quoted-printable, Windows-1251 base64 and UTF-8 letters, every tenth multipart with a
small attachment. Usage: make_mbox.py OUT [MEGABYTES]"""

import random
import sys
from email.charset import BASE64, QP, Charset
from email.generator import BytesGenerator
from email.header import Header
from email.mime.application import MIMEApplication
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from io import BytesIO

WORDS = ("съешь же ещё этих мягких французских булок да выпей чаю широкая электрификация "
         "южных губерний даст мощный толчок подъёму сельского хозяйства ёлка").split()


def text(rng, lines):
    return "\n".join(" ".join(rng.choice(WORDS) for _ in range(rng.randint(6, 12)))
                     for _ in range(lines)) + "\n"


def letter(rng, n):
    code, body = [("koi8-r", QP), ("windows-1251", BASE64), ("utf-8", QP)][n % 3]
    cs = Charset(code)
    cs.body_encoding = body
    part = MIMEText(text(rng, 40), "plain", cs)
    if n % 10 == 9:
        msg = MIMEMultipart("mixed")
        msg.attach(part)
        msg.attach(MIMEApplication(rng.randbytes(2000), "octet-stream", Name="data.bin"))
    else:
        msg = part
    msg["From"] = "ivan@example.ru"
    msg["To"] = "olga@example.ru"
    msg["Date"] = "Mon, 03 Jun 1996 12:00:00 +0400"
    msg["Subject"] = Header(f"Письмо номер {n}", code)
    out = BytesIO()
    BytesGenerator(out, mangle_from_=True, maxheaderlen=0).flatten(msg)
    return b"From ivan@example.ru Mon Jun  3 12:00:00 1996\n" + out.getvalue() + b"\n"


def main():
    path = sys.argv[1]
    target = int(sys.argv[2] if len(sys.argv) > 2 else 100) * 1000 * 1000
    rng = random.Random(1996)
    samples = [letter(rng, n) for n in range(300)]
    written = 0
    with open(path, "wb") as f:
        n = 0
        while written < target:
            data = samples[n % len(samples)]
            f.write(data)
            written += len(data)
            n += 1


main()
