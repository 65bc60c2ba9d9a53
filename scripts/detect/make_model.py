#!/usr/bin/env python3
"""Generates engine/detection/detect_model.h, the letter-pair model of the code detector.

    scripts/detect/make_model.py [WORK]     (WORK defaults to build/detect-corpus)

Fetches the Russian training text itself (see detect_corpus.py; apt-get needs the network, and
root when the package lists must be updated), trains on the documents that are not held out and
writes the header. The same input gives the same header.
"""

import glob
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import detect_corpus  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
SCALE = 16       # costs in sixteenths of a nat
MAX_COST = 200   # an unseen pair costs this much, not infinity: one odd letter must not decide
SMOOTHING = 0.5

# Symbols of the Russian model: 0-31 the letters а-я (case folded), then these, then one for each
# Windows-1251 mark (quotes, dashes, №, no-break space...), so that each costs what it does in
# Russian text: a code read wrongly turns capitals into marks that Russian text rarely holds.
LATIN, GAP, FOREIGN = 32, 33, 34
FIRST_MARK = 35
MARK_BYTES = [b for b in range(0x80, 0xC0)
              if b != 0x98 and not 0x400 <= ord(bytes([b]).decode("cp1251")) <= 0x45F]
MARKS = {bytes([b]).decode("cp1251"): FIRST_MARK + i for i, b in enumerate(MARK_BYTES)}
RUSSIAN_SYMBOLS = FIRST_MARK + len(MARK_BYTES)


def russian_symbol(ch):
    """The symbol of one character as the detector sees it once a code has read the byte."""
    o = ord(ch)
    if 0x410 <= o <= 0x44F:
        return (o - 0x410) & 0x1F
    if ch in "Ёё":
        return 5  # е: writers often put е for ё, so a text says little of how often ё comes
    if ch.isascii():
        return LATIN if ch.isalpha() else GAP
    if 0x400 <= o <= 0x45F:
        return FOREIGN  # Ukrainian, Belarusian, Serbian, Macedonian letters
    # What Windows-1251 lacks is "?" or nothing in a file of a one-byte code.
    return MARKS.get(ch, GAP)


# Symbols of the two Latin models: 0-25 a-z (case folded), then these. ` { | } ~ and DEL stand
# apart: English and the transliteration hardly use them, BESM-6 writes letters with them.
APOSTROPHE, LATIN_GAP, ODD = 26, 27, 28
LATIN_SYMBOLS = 29
# The models by runs of three and four symbols see digits apart from blanks and signs: the
# numbered headings of Russian help ("7.42. ") are a run of their own, which English rarely has.
DIGIT = 29
RUN_SYMBOLS = 30


def latin_symbol(ch):
    if "a" <= ch <= "z":
        return ord(ch) - ord("a")
    if "A" <= ch <= "Z":
        return ord(ch) - ord("A")
    if ch == "'":
        return APOSTROPHE
    if ch in "`{|}~\x7f":
        return ODD
    return LATIN_GAP


def run_symbol(ch):
    return DIGIT if "0" <= ch <= "9" else latin_symbol(ch)


def pair_costs(texts, symbol_of, symbols):
    counts = [[0] * symbols for _ in range(symbols)]
    for text in texts:
        prev = symbol_of("\n")
        for ch in text:
            cur = symbol_of(ch)
            counts[prev][cur] += 1
            prev = cur
    costs = []
    for row in counts:
        total = sum(row) + SMOOTHING * symbols
        for n in row:
            p = (n + SMOOTHING) / total
            costs.append(min(MAX_COST, round(-math.log(p) * SCALE)))
    return costs


def triple_probabilities(texts, symbol_of, symbols, prior=2.0):
    """P(c | a b), drawn towards the pair model's P(c | b) where a b is rare."""
    pairs = [[0] * symbols for _ in range(symbols)]
    triples = [0] * symbols ** 3
    for text in texts:
        a = b = symbol_of("\n")
        for ch in text:
            c = symbol_of(ch)
            pairs[b][c] += 1
            triples[(a * symbols + b) * symbols + c] += 1
            a, b = b, c
    probabilities = []
    for a in range(symbols):
        for b in range(symbols):
            row_total = sum(pairs[b]) + SMOOTHING * symbols
            seen = sum(triples[(a * symbols + b) * symbols: (a * symbols + b + 1) * symbols])
            for c in range(symbols):
                p_pair = (pairs[b][c] + SMOOTHING) / row_total
                probabilities.append(
                    (triples[(a * symbols + b) * symbols + c] + prior * p_pair) / (seen + prior))
    return probabilities


def cost_of(p):
    return min(MAX_COST, round(-math.log(p) * SCALE))


def triple_costs(texts, symbol_of, symbols):
    """-ln P(c | a b)."""
    return [cost_of(p) for p in triple_probabilities(texts, symbol_of, symbols)]


def quad_costs(texts, symbol_of, symbols, prior=2.0):
    """-ln P(d | a b c), drawn towards the triple model's P(d | b c) where a b c is rare; only
    what was seen: (key << 8 | cost) of each 4-gram, key = ((a * n + b) * n + c) * n + d, and
    (context << 8 | backoff) of each context a b c, where a symbol never seen after it costs
    its triple cost plus the backoff."""
    p3 = triple_probabilities(texts, symbol_of, symbols)
    counts = {}
    for text in texts:
        a = b = c = symbol_of("\n")
        for ch in text:
            d = symbol_of(ch)
            key = ((a * symbols + b) * symbols + c) * symbols + d
            counts[key] = counts.get(key, 0) + 1
            a, b, c = b, c, d
    seen = {}
    for key, n in counts.items():
        seen[key // symbols] = seen.get(key // symbols, 0) + n
    quads = []
    for key in sorted(counts):
        p = (counts[key] + prior * p3[key % symbols ** 3]) / (seen[key // symbols] + prior)
        quads.append(key << 8 | cost_of(p))
    backoff = [context << 8 | min(255, round(math.log((n + prior) / prior) * SCALE))
               for context, n in sorted(seen.items())]
    return quads, backoff


def c_list(name, values, per_line=12):
    rows = ["    " + ",".join(str(v) for v in values[i: i + per_line]) + ","
            for i in range(0, len(values), per_line)]
    return (f"inline constexpr std::uint32_t {name}[{len(values)}] = {{\n" + "\n".join(rows) +
            "\n};\n")


def c_quads(prefix, texts):
    quads, backoff = quad_costs(texts, run_symbol, RUN_SYMBOLS)
    return c_list(prefix + "Quads", quads) + c_list(prefix + "QuadBackoff", backoff)


def c_array(name, values, symbols, order=2):
    rows = []
    for i in range(0, len(values), symbols):
        rows.append("    " + ",".join(str(v) for v in values[i: i + symbols]) + ",")
    size = " * ".join([str(symbols)] * order)
    return (f"inline constexpr std::uint8_t {name}[{size}] = {{\n" + "\n".join(rows) + "\n};\n")


def main():
    work = sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, "build", "detect-corpus")
    russian_train, _ = detect_corpus.split(detect_corpus.fetch_russian(work))
    english_train, _ = detect_corpus.split(detect_corpus.english_documents())
    debs = sorted(os.path.basename(p) for p in glob.glob(os.path.join(work, "debs", "*.deb")))

    russian = [russian_train[k] for k in sorted(russian_train)]
    english = [english_train[k] for k in sorted(english_train)]
    # The help keeps some lines in English ("Report a bug in GIMP"); written in Latin letters they
    # would teach the transliteration English.
    russian_lines = ["\n".join(line for line in t.split("\n")
                               if any(russian_symbol(c) < 32 for c in line)) for t in russian]
    translit = [detect_corpus.to_latin(t) for t in russian_lines]
    russian_costs = pair_costs(russian, russian_symbol, RUSSIAN_SYMBOLS)
    english_costs = pair_costs(english, latin_symbol, LATIN_SYMBOLS)
    translit_triples = triple_costs(translit, run_symbol, RUN_SYMBOLS)
    english_triples = triple_costs(english, run_symbol, RUN_SYMBOLS)
    besm = [detect_corpus.to_besm(t).decode("latin-1") for t in russian_lines]
    besm_triples = triple_costs(besm, run_symbol, RUN_SYMBOLS)

    english_packages = "\n//   ".join(", ".join(detect_corpus.english_versions()[i:i + 4])
                                      for i in range(0, len(detect_corpus.ENGLISH_PACKAGES), 4))
    ru_chars = sum(map(len, russian))
    en_chars = sum(map(len, english))
    out = f"""#pragma once
// Generated by scripts/detect/make_model.py; do not edit, run the script again.
// Russian: {len(russian)} documents ({ru_chars} characters) of the HTML help in
//   {", ".join(debs)}
//   turned into text; the documents whose name hashes to {detect_corpus.HELD_OUT_FIFTH} (mod 5) are held out.
// Transliteration and BESM-6: the same Russian text written in the program's Latin letters and
// in ISO BESM-6.
// English: {len(english)} documents ({en_chars} characters): licences, manual pages (sections 1
//   and 8) and Perl documentation of the Debian packages
//   {english_packages}
//   the same fifth held out.
// Pair tables: the cost of a symbol after a symbol, -ln P(next | previous) in 1/{SCALE} nat, at
// most {MAX_COST}; row = previous symbol. Triple tables: -ln P(next | two before), [first][second][next].

#include <cstdint>

namespace engine::detect_model {{

inline constexpr int kScale = {SCALE};
inline constexpr int kMaxCost = {MAX_COST};

// The Russian model: 0-31 а-я with capitals folded and ё as е, {LATIN} a Latin letter, {GAP} any other
// ASCII byte, {FOREIGN} a Cyrillic letter that is not Russian or a byte the code leaves undefined, then
// from {FIRST_MARK} one for each Windows-1251 mark of kMarkBytes.
inline constexpr std::uint8_t kMarkBytes[] = {{{", ".join(hex(b) for b in MARK_BYTES)}}};
inline constexpr int kRussianSymbols = {RUSSIAN_SYMBOLS};
{c_array("kRussianCosts", russian_costs, RUSSIAN_SYMBOLS)}
// The Latin models: 0-25 a-z with capitals folded, {APOSTROPHE} the apostrophe, {ODD} ` {{ | }} ~ and DEL,
// {LATIN_GAP} any other byte.
inline constexpr int kLatinSymbols = {LATIN_SYMBOLS};
{c_array("kEnglishCosts", english_costs, LATIN_SYMBOLS)}
// English and Russian in Latin letters tell apart only by longer runs of letters. The models by
// runs see the symbols of the pair table and {DIGIT}, a digit, apart from the other bytes.
inline constexpr int kLatinRunSymbols = {RUN_SYMBOLS};
{c_array("kEnglishTriples", english_triples, RUN_SYMBOLS, 3)}
{c_array("kTranslitTriples", translit_triples, RUN_SYMBOLS, 3)}
// BESM-6 without packed blanks looks like ASCII: the same Russian text in its bytes, read as
// the Latin models read bytes.
{c_array("kBesmTriples", besm_triples, RUN_SYMBOLS, 3)}
// The same three by four symbols, for what three cannot tell in a short text: only the 4-grams
// seen, each as (key << 8 | cost) with key = ((a * n + b) * n + c) * n + d, sorted; a symbol
// never seen after a context costs its triple cost plus the context's backoff, listed as
// (context << 8 | backoff), a context never seen its triple cost.
{c_quads("kEnglish", english)}
{c_quads("kTranslit", translit)}
{c_quads("kBesm", besm)}
}}  // namespace engine::detect_model
"""
    path = os.path.join(REPO, "engine", "detection", "detect_model.h")
    with open(path, "w", encoding="utf-8") as f:
        f.write(out)
    print(f"wrote {path}: Russian {ru_chars} characters in {len(russian)} documents, "
          f"English {en_chars} characters in {len(english)} documents")


if __name__ == "__main__":
    main()
