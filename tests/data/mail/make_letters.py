#!/usr/bin/env python3
"""Writes the fixture letters of tests/data/mail with Python's email package, and beside each
<case>.eml (or .mbox) the lines a reader must show for it, <case>.view.txt (UTF-8).

The expected lines are written from the same texts the letters are made of, not from the
program. Run it from anywhere: python3 tests/data/mail/make_letters.py
"""

import binascii
import mailbox
import os
from email.charset import BASE64, QP, Charset
from email.generator import BytesGenerator
from email.header import Header
from email.message import Message
from email.mime.application import MIMEApplication
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText

HERE = os.path.dirname(os.path.abspath(__file__))
DATE = "Mon, 03 Jun 1996 12:00:00 +0400"
RULE = "-" * 40  # the line between parts and between messages


def charset(name, body):
    cs = Charset(name)
    cs.body_encoding = body
    return cs


def text_part(text, name, body):
    return MIMEText(text, "plain", charset(name, body))


def header_lines(fields):
    """The header block the reader shows, then the blank line before the body."""
    return [f"{k}: {v}" for k, v in fields] + [""]


def address(name, mail, code):
    return f"{Header(name, code).encode()} <{mail}>"


def set_headers(msg, frm, to, subject, subject_code, cc=None):
    msg["From"] = frm
    msg["To"] = to
    if cc:
        msg["Cc"] = cc
    msg["Date"] = DATE
    msg["Subject"] = Header(subject, subject_code)


def as_bytes(msg):
    from io import BytesIO

    out = BytesIO()
    BytesGenerator(out, mangle_from_=False, maxheaderlen=0).flatten(msg)
    return out.getvalue()


def write(case, data, lines, suffix=".eml"):
    with open(os.path.join(HERE, case + suffix), "wb") as f:
        f.write(data)
    with open(os.path.join(HERE, case + ".view.txt"), "w", encoding="utf-8", newline="\n") as f:
        f.write("".join(line + "\n" for line in lines))


IVAN = ("Иван Петров", "ivan@example.ru")
OLGA = ("Ольга", "olga@example.ru")
KOI_TEXT = ["Ёлка в лесу родилась, ещё зелёная.", "Съешь же ещё этих мягких булок!"]
WIN_TEXT = ["Вторая часть в коде Windows: «ёжик» — 100 №."]


def koi8_quoted_printable():
    msg = text_part("\n".join(KOI_TEXT) + "\n", "koi8-r", QP)
    set_headers(msg, address(*IVAN, "koi8-r"), "olga@example.ru", "Привет из Москвы", "koi8-r")
    expected = header_lines(
        [
            ("From", f"{IVAN[0]} <{IVAN[1]}>"),
            ("To", "olga@example.ru"),
            ("Date", DATE),
            ("Subject", "Привет из Москвы"),
        ]
    ) + KOI_TEXT
    write("koi8_quoted_printable", as_bytes(msg), expected)


def mixed_charsets():
    msg = MIMEMultipart("mixed", boundary="==part==")
    set_headers(
        msg,
        "ivan@example.ru",
        address(*OLGA, "utf-8"),
        "Отчёт за май, две кодировки",
        "utf-8",
        cc="boss@example.ru",
    )
    msg.attach(text_part("\n".join(KOI_TEXT) + "\n", "koi8-r", BASE64))
    msg.attach(text_part("\n".join(WIN_TEXT) + "\n", "windows-1251", QP))
    attachment = MIMEApplication(bytes(range(256)) * 3, "octet-stream")
    attachment.add_header("Content-Disposition", "attachment", filename=("utf-8", "", "отчёт.bin"))
    msg.attach(attachment)
    expected = (
        header_lines(
            [
                ("From", "ivan@example.ru"),
                ("To", f"{OLGA[0]} <{OLGA[1]}>"),
                ("Cc", "boss@example.ru"),
                ("Date", DATE),
                ("Subject", "Отчёт за май, две кодировки"),
            ]
        )
        + KOI_TEXT
        + [RULE]
        + WIN_TEXT
        + [RULE, "[вложение: отчёт.bin, application/octet-stream, 768 байт]"]
    )
    write("mixed_charsets", as_bytes(msg), expected)


def base64_crlf():
    lines = ["Строка первая,", "строка вторая;", "", "и последняя."]
    msg = text_part("\r\n".join(lines) + "\r\n", "windows-1251", BASE64)
    set_headers(msg, "ivan@example.ru", "olga@example.ru", "Base64 и CR LF", "utf-8")
    expected = header_lines(
        [
            ("From", "ivan@example.ru"),
            ("To", "olga@example.ru"),
            ("Date", DATE),
            ("Subject", "Base64 и CR LF"),
        ]
    ) + lines
    write("base64_crlf", as_bytes(msg), expected)


def no_charset():
    # Windows-1251 bytes with no charset named: read in the code checked in the menu.
    lines = ["Кодировка не указана.", "Читается в коде из меню."]
    msg = Message()
    msg["From"] = "ivan@example.ru"
    msg["To"] = "olga@example.ru"
    msg["Date"] = DATE
    msg["Subject"] = "No charset"
    msg["MIME-Version"] = "1.0"
    msg["Content-Type"] = "text/plain"
    msg["Content-Transfer-Encoding"] = "8bit"
    data = as_bytes(msg) + "\n".join(lines).encode("cp1251") + b"\n"
    expected = header_lines(
        [
            ("From", "ivan@example.ru"),
            ("To", "olga@example.ru"),
            ("Date", DATE),
            ("Subject", "No charset"),
        ]
    ) + lines
    write("no_charset", data, expected)


def uuencoded_iso():
    lines = ["Часть в ISO 8859-5, закодированная uuencode.", "Её вторая строка."]
    raw = ("\n".join(lines) + "\n").encode("iso8859-5")
    body = "begin 644 text.txt\n"
    for i in range(0, len(raw), 45):
        body += binascii.b2a_uu(raw[i : i + 45]).decode("ascii")
    body += "`\nend\n"
    msg = Message()
    msg["From"] = "ivan@example.ru"
    msg["To"] = "olga@example.ru"
    msg["Date"] = DATE
    msg["Subject"] = Header("uuencode в ISO 8859-5", "iso-8859-5")
    msg["MIME-Version"] = "1.0"
    msg["Content-Type"] = 'text/plain; charset="iso-8859-5"'
    msg["Content-Transfer-Encoding"] = "x-uuencode"
    msg.set_payload(body)
    expected = header_lines(
        [
            ("From", "ivan@example.ru"),
            ("To", "olga@example.ru"),
            ("Date", DATE),
            ("Subject", "uuencode в ISO 8859-5"),
        ]
    ) + lines
    write("uuencoded_iso", as_bytes(msg), expected)


def html_only():
    html = (
        "<html><head><title>Заголовок</title><style>p {color: red}</style></head>"
        "<body><p>Цены &lt;ниже&gt; &amp; лучше&nbsp;&laquo;всех&raquo;</p>"
        "<p>Буква &#1025; и &#x451;</p><br>Конец</body></html>\n"
    )
    msg = MIMEText(html, "html", charset("utf-8", QP))
    set_headers(msg, "ivan@example.ru", "olga@example.ru", "Только HTML", "utf-8")
    expected = header_lines(
        [
            ("From", "ivan@example.ru"),
            ("To", "olga@example.ru"),
            ("Date", DATE),
            ("Subject", "Только HTML"),
        ]
    ) + ["Цены <ниже> & лучше\u00a0«всех»", "Буква Ё и ё", "Конец"]
    write("html_only", as_bytes(msg), expected)


def unknown_charset():
    # KOI8-U is not in the table of codes: it goes through iconv. "√" has no Windows-1251 byte.
    lines = ["Українська: їжак, ґанок, Ґ, корінь √2."]
    msg = text_part("\n".join(lines) + "\n", "koi8-u", QP)
    set_headers(msg, "ivan@example.ru", "olga@example.ru", "KOI8-U", "us-ascii")
    expected = header_lines(
        [
            ("From", "ivan@example.ru"),
            ("To", "olga@example.ru"),
            ("Date", DATE),
            ("Subject", "KOI8-U"),
        ]
    ) + ["Українська: їжак, ґанок, Ґ, корінь ?2."]
    write("unknown_charset", as_bytes(msg), expected)


def mbox_of_three():
    path = os.path.join(HERE, "three.mbox")
    if os.path.exists(path):
        os.remove(path)
    box = mailbox.mbox(path, create=True)
    expected = []
    letters = [
        ("koi8-r", "Первое письмо", ["Текст первого письма.", "From the start of a line."]),
        ("windows-1251", "Второе письмо", ["Текст второго письма."]),
        ("utf-8", "Третье письмо", ["Текст третьего письма."]),
    ]
    for n, (code, subject, lines) in enumerate(letters):
        msg = text_part("\n".join(lines) + "\n", code, QP if n != 1 else BASE64)
        set_headers(msg, "ivan@example.ru", "olga@example.ru", subject, code)
        m = mailbox.mboxMessage(as_bytes(msg))
        m.set_from("ivan@example.ru", (1996, 6, 3, 12, 0, 0, 0, 155, 0))
        box.add(m)
        if n:
            expected.append(RULE)
        expected += header_lines(
            [
                ("From", "ivan@example.ru"),
                ("To", "olga@example.ru"),
                ("Date", DATE),
                ("Subject", subject),
            ]
        ) + lines
    box.flush()
    box.close()
    with open(path, "rb") as f:
        data = f.read()
    write("three", data, expected, suffix=".mbox")


def broken_multipart():
    # The second part is cut off in the middle: no closing boundary. What is there is shown.
    msg = MIMEMultipart("mixed", boundary="==cut==")
    set_headers(msg, "ivan@example.ru", "olga@example.ru", "Оборванное письмо", "koi8-r")
    msg.attach(text_part("Целая часть.\n", "koi8-r", QP))
    msg.attach(text_part("Оборванная часть, строка одна.\nСтрока два.\nНе дошла.\n", "koi8-r", None))
    data = as_bytes(msg)
    cut = data.index("Не дошла".encode("koi8-r"))
    data = data[:cut]
    expected = header_lines(
        [
            ("From", "ivan@example.ru"),
            ("To", "olga@example.ru"),
            ("Date", DATE),
            ("Subject", "Оборванное письмо"),
        ]
    ) + ["Целая часть.", RULE, "Оборванная часть, строка одна.", "Строка два."]
    write("broken_multipart", data, expected)


if __name__ == "__main__":
    koi8_quoted_printable()
    mixed_charsets()
    base64_crlf()
    no_charset()
    uuencoded_iso()
    html_only()
    unknown_charset()
    mbox_of_three()
    broken_multipart()
