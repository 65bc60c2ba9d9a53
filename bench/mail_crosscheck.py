#!/usr/bin/env python3
"""Reads generated letters with perekod-cli (view --unpack mail) and with Python's email package
(policy default, get_content(), header decoding), and says how many read alike and how the rest
differ.

The letters: charsets x transfer encodings x structures (one text part, text and attachment,
plain and HTML alternative, a forwarded letter, a digest, nested multiparts), subjects in B and Q
encoded words split across several words (some inside a character), senders with encoded names,
parts whose charset label lies, and all of them again in one mbox (mboxrd, with ">From " lines in
text and in Base64). Python's reading is the reference; where a label lies the reference is
Python's reading of the same bytes in the code they are truly in.

Usage: mail_crosscheck.py [--cli PATH] [--keep DIR] [--show N]
"""

import argparse
import base64
import codecs
import collections
import email
import email.policy
import os
import quopri
import random
import subprocess
import sys
import tempfile

RULE = "-" * 40

# Python knows Mac Cyrillic as mac_cyrillic only; mail calls it x-mac-cyrillic.
codecs.register(lambda name: codecs.lookup("mac_cyrillic")
                if name in ("x-mac-cyrillic", "x_mac_cyrillic") else None)

CHARSETS = ["utf-8", "koi8-r", "windows-1251", "ibm866", "iso-8859-5", "x-mac-cyrillic",
            "koi8-u", "us-ascii"]
ENCODINGS = ["8bit", "quoted-printable", "base64", "7bit"]
STRUCTURES = ["single", "attachment", "alternative", "forwarded", "digest", "nested"]

RUSSIAN = ("съешь же ещё этих мягких французских булок да выпей чаю Ёлка широкая электрификация "
           "южных губерний даст мощный толчок подъёму сельского хозяйства Отчёт за май").split()
ENGLISH = "the quick brown fox jumps over the lazy dog report for may".split()


def words(rng, charset, n):
    pool = ENGLISH if charset == "us-ascii" else RUSSIAN
    return " ".join(rng.choice(pool) for _ in range(n))


def text_of(rng, charset, lines):
    out = [words(rng, charset, rng.randint(4, 10)) for _ in range(lines)]
    if rng.random() < 0.3:
        out.insert(1, "From here on, a line that starts with From")
    return "\n".join(out) + "\n"


def transfer(raw, cte):
    if cte == "base64":
        return base64.encodebytes(raw)
    if cte == "quoted-printable":
        return quopri.encodestring(raw)
    return raw


def encoded_words(text, charset, mode, rng, split_inside=False, whole=False):
    """text as encoded words of `mode` (B or Q), cut into pieces of a few characters."""
    raw = text.encode(charset)
    pieces = []
    if whole:
        pieces = [raw]
    elif split_inside and charset == "utf-8":
        # cut at byte counts, inside characters too
        at = 0
        while at < len(raw):
            step = rng.randint(3, 9)
            pieces.append(raw[at:at + step])
            at += step
    else:
        at = 0
        while at < len(text):
            step = rng.randint(4, 12)
            pieces.append(text[at:at + step].encode(charset))
            at += step
    out = []
    for p in pieces:
        if mode == "B":
            out.append("=?%s?B?%s?=" % (charset, base64.b64encode(p).decode()))
        else:
            q = "".join("_" if b == 0x20 else chr(b) if (0x30 <= b < 0x7F and chr(b) not in "=?_")
                        else "=%02X" % b for b in p)
            out.append("=?%s?Q?%s?=" % (charset, q))
    return "\n ".join(out)


def header_block(rng, charset, mode, split_inside):
    subject = "Письмо: " + words(rng, charset, rng.randint(2, 6)) if charset != "us-ascii" else \
        "Letter: " + words(rng, charset, 4)
    name = "Иван Петров" if charset != "us-ascii" else "Ivan Petrov"
    lines = [
        # One word: Python's reading of an address joins split words with a blank.
        "From: %s <ivan@example.ru>" % encoded_words(name, charset, mode, rng, whole=True),
        "To: olga@example.ru",
        "Date: Mon, 03 Jun 1996 12:00:00 +0400",
        "Subject: " + encoded_words(subject, charset, mode, rng, split_inside),
    ]
    return lines


def text_part(rng, charset, cte, subtype="plain", label=None, html=False):
    text = text_of(rng, charset, rng.randint(2, 6))
    if html:
        text = "<html><body><p>" + text.replace("\n", "<br>\n") + "</p></body></html>\n"
    raw = text.encode(charset)
    if cte == "7bit" and charset != "us-ascii":
        cte = "8bit"
    head = ("Content-Type: text/%s; charset=%s\nContent-Transfer-Encoding: %s\n\n"
            % (subtype, label or charset, cte)).encode()
    return head + transfer(raw, cte)


def attachment(rng, name):
    data = rng.randbytes(rng.randint(50, 400))
    return ("Content-Type: application/octet-stream; name=\"%s\"\n"
            "Content-Disposition: attachment; filename=\"%s\"\n"
            "Content-Transfer-Encoding: base64\n\n" % (name, name)).encode() + \
        base64.encodebytes(data)


def multipart(subtype, parts, boundary):
    out = b"Content-Type: multipart/%s; boundary=\"%s\"\n\n" % (subtype.encode(), boundary.encode())
    for p in parts:
        out += b"--" + boundary.encode() + b"\n" + p
        if not p.endswith(b"\n"):
            out += b"\n"
    return out + b"--" + boundary.encode() + b"--\n"


def letter(rng, charset, cte, structure, mode, n, split_inside=False, label=None):
    head = "\n".join(header_block(rng, charset, mode, split_inside)).encode(
        "ascii") + b"\nMIME-Version: 1.0\n"
    tp = lambda **kw: text_part(rng, charset, cte, label=label, **kw)
    if structure == "single":
        body = tp()
    elif structure == "attachment":
        body = multipart("mixed", [tp(), attachment(rng, "data%d.bin" % n)], "b%d" % n)
    elif structure == "alternative":
        body = multipart("alternative", [tp(), tp(subtype="html", html=True)], "a%d" % n)
    elif structure == "nested":
        inner = multipart("alternative", [tp(), tp(subtype="html", html=True)], "i%d" % n)
        body = multipart("mixed", [inner, attachment(rng, "report%d.pdf" % n)], "o%d" % n)
    elif structure == "forwarded":
        fwd = letter(rng, charset, cte, "attachment", mode, n + 1000)
        body = multipart("mixed", [
            tp(),
            b"Content-Type: message/rfc822\nContent-Disposition: inline; filename=\"fwd%d.eml\"\n\n"
            % n + fwd], "f%d" % n)
    elif structure == "digest":
        one = letter(rng, charset, cte, "single", mode, n + 2000)
        two = letter(rng, charset, cte, "single", mode, n + 3000)
        body = multipart("digest", [b"\n" + one, b"\n" + two], "d%d" % n)
    return head + body


# ---- Python's reading, in the lines perekod-cli gives ----

def is_text(part, subtype):
    return (part.get_content_maintype() == "text" and part.get_content_subtype() == subtype
            and part.get_content_disposition() != "attachment")


def leaves(part):
    if part.is_multipart() and part.get_content_maintype() == "multipart":
        for p in part.iter_parts():
            yield from leaves(p)
    else:
        yield part


def render(msg, truth, depth=0, name=None):
    ind = " " * (4 * depth)
    lines = []
    if name:
        lines.append(ind + "[вложенное письмо: %s]" % name)
    for field in ("From", "To", "Cc", "Date", "Subject"):
        value = msg.get(field)
        if value is not None:
            lines.append(ind + field + ": " + str(value))
    lines.append("")
    parts = list(leaves(msg))
    has_plain = any(is_text(p, "plain") for p in parts)
    for i, p in enumerate(parts):
        if i:
            lines.append(RULE)
        if p.get_content_type() == "message/rfc822":
            lines += render(p.get_payload(0), truth, depth + 1, p.get_filename())
        elif is_text(p, "plain") or (not has_plain and is_text(p, "html")):
            if truth:
                text = p.get_payload(decode=True).decode(truth)
            else:
                text = p.get_content()
            text = text.replace("\r", "").rstrip("\n")
            if text:
                lines += text.split("\n")
        else:
            lines.append("[вложение: %s, %s, %d байт]" % (
                p.get_filename() or "без имени", p.get_content_type(),
                len(p.get_payload(decode=True) or b"")))
    return lines


def python_lines(raw, truth=None):
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    return render(msg, truth)


def mboxrd(letters):
    out = b""
    for raw in letters:
        quoted = []
        for line in raw.split(b"\n"):
            if line.lstrip(b">").startswith(b"From "):
                line = b">" + line
            quoted.append(line)
        out += b"From ivan@example.ru Mon Jun  3 12:00:00 1996\n" + b"\n".join(quoted)
        if not out.endswith(b"\n"):
            out += b"\n"
        out += b"\n"
    return out


def generate(rng):
    """(name, tags, raw bytes, true charset or None) for every letter."""
    out = []
    n = 0
    for charset in CHARSETS:
        for cte in ENCODINGS:
            if cte == "7bit" and charset != "us-ascii":
                continue
            for structure in STRUCTURES:
                for mode in ("B", "Q"):
                    n += 1
                    split = charset == "utf-8" and n % 3 == 0
                    raw = letter(rng, charset, cte, structure, mode, n, split)
                    tag = "%s/%s/%s/%s%s" % (charset, cte, structure, mode,
                                             "/split-inside" if split else "")
                    out.append(("l%03d.eml" % n, tag, raw, None))
    # Labels that lie: the bytes of one code under the name of another.
    for truth, label in (("koi8-r", "windows-1251"), ("windows-1251", "koi8-r"),
                         ("utf-8", "windows-1251"), ("windows-1251", "utf-8"),
                         ("ibm866", "windows-1251"), ("koi8-r", "us-ascii")):
        for cte in ("8bit", "quoted-printable", "base64"):
            for structure in ("single", "attachment"):
                n += 1
                rng2 = random.Random(n)
                raw = letter(rng2, truth, cte, structure, "B", n, label=label)
                out.append(("l%03d.eml" % n, "lie:%s-as-%s/%s/%s" % (truth, label, cte, structure),
                            raw, truth))
    # A ">From " line of its own inside Base64, and a "From " line in 8bit text.
    n += 1
    body = base64.encodebytes(">From the archive: a quoted line\nFrom here, too\n".encode())
    raw = (b"From: ivan@example.ru\nSubject: quoted From\nMIME-Version: 1.0\n"
           b"Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n" + body)
    out.append(("l%03d.eml" % n, "from-lines/base64", raw, None))
    return out


def run_cli(cli, path):
    r = subprocess.run([cli, "view", "--unpack", "mail", path], capture_output=True)
    return r.returncode, r.stdout.decode("utf-8", "replace").split("\n")[:-1], r.stderr.decode(
        "utf-8", "replace")


def kind_of(ours, theirs):
    for i in range(max(len(ours), len(theirs))):
        a = ours[i] if i < len(ours) else None
        b = theirs[i] if i < len(theirs) else None
        if a != b:
            line = (b or a or "").strip()
            for field in ("From", "To", "Cc", "Date", "Subject"):
                if line.startswith(field + ":"):
                    return "header " + field, a, b
            if line.startswith("[вложение"):
                return "attachment line", a, b
            if line.startswith("[вложенное"):
                return "nested letter", a, b
            if a is None or b is None:
                return "lines missing or extra", a, b
            return "text", a, b
    return None, None, None


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap.add_argument("--cli", default=os.path.join(here, "build/release/cli/perekod-cli"))
    ap.add_argument("--keep", help="write the letters into this folder and keep them")
    ap.add_argument("--show", type=int, default=0, help="show the first N differences")
    args = ap.parse_args()

    rng = random.Random(1996)
    letters = generate(rng)
    folder = args.keep or tempfile.mkdtemp(prefix="mailcheck")
    os.makedirs(folder, exist_ok=True)

    agree = 0
    kinds = collections.Counter()
    shown = 0
    expected_all = []
    for name, tag, raw, truth in letters:
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(raw)
        theirs = python_lines(raw, truth)
        expected_all.append(theirs)
        status, ours, err = run_cli(args.cli, path)
        kind, a, b = kind_of(ours, theirs) if status == 0 else ("exit %d" % status, err, None)
        if kind is None:
            agree += 1
            continue
        group = tag.split("/")[0] if tag.startswith("lie") else tag.split("/")[2] if \
            tag.count("/") >= 2 else tag
        kinds[kind + " (" + ("lie" if tag.startswith("lie") else group) + ")"] += 1
        if shown < args.show:
            shown += 1
            print("%s [%s] %s\n  ours:   %r\n  python: %r" % (name, tag, kind, a, b))
    print("letters: %d of %d read alike" % (agree, len(letters)))

    # The same letters in one mbox: its lines are those of each letter in turn, with a rule
    # between letters.
    mbox = os.path.join(folder, "all.mbox")
    with open(mbox, "wb") as f:
        f.write(mboxrd([raw for _, _, raw, _ in letters]))
    status, ours, err = run_cli(args.cli, mbox)
    expected = []
    for k, lines in enumerate(expected_all):
        if k:
            expected.append(RULE)
        expected += lines
    # Letter by letter: cut our lines at the rules that end each expected letter.
    at = 0
    mbox_agree = 0
    for k, lines in enumerate(expected_all):
        # After a letter that read otherwise, the next one is looked for by its first lines.
        if ours[at:at + 4] != lines[:4]:
            for j in range(at, len(ours)):
                if ours[j:j + 4] == lines[:4] and (j == 0 or ours[j - 1] == RULE):
                    at = j
                    break
        if ours[at:at + len(lines)] == lines:
            mbox_agree += 1
        at += len(lines) + 1
    print("mbox: %d of %d letters read alike%s" % (
        mbox_agree, len(letters), "" if ours == expected else " (the mbox as a whole differs)"))
    if kinds:
        print("differences:")
        for kind, count in kinds.most_common():
            print("  %4d  %s" % (count, kind))
    if not args.keep:
        for name in os.listdir(folder):
            os.remove(os.path.join(folder, name))
        os.rmdir(folder)


main()
