#!/usr/bin/env python3
"""Checks the words and dates of every text the issue shows against its style sheet.

  check-texts.py --style STYLE.md [--articles DIR] [--lines FILE...] [--ans FILE...]
                 [--dated FILE...] [--names-only FILE...] [--words-out FILE]

Spelling: every word is looked up by hunspell in British English (en_GB) together with the
style sheet's own words: the first column of its tables and the words in back quotes under its
"Words the dictionary lacks". A word neither knows is reported as "file:line: word", and so is a word the sheet lists under
"Spellings the house does not use" (the dictionary allows organize and organise alike).

Dates: the issue is dated spring 1993 (April 1993). A year after 1993 ("1995", "'94"), or a month
after April (or summer or autumn) on a line that gives 1993, is reported; every SAUCE record of
an ANSI file must be dated in April 1993; and every --dated file must say "spring 1993".

--articles reads the article markup (the text after '|'), --lines plain UTF-8 lines, --ans ANSI
art in code page 437 (colour codes dropped, cursor moves read as spaces, the SAUCE record apart).
Decorated letters (the rumour column's £ for L, ß for B, Æ for E, ƒ, ε and accented vowels)
are read as the letters they stand for. In a --names-only file (the greetings) every
capitalised word is a name of the style sheet, but for a sentence's first word.
--words-out writes the style sheet's word list.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import unicodedata

ISSUE_YEAR = 1993
ISSUE_MONTH = 4  # April
LATER_MONTHS = ("may", "june", "july", "august", "september", "october", "november",
                "december", "summer", "autumn")
DECORATIONS = {"£": "L", "ß": "B", "Æ": "E", "ƒ": "f", "ε": "e"}
SAUCE_ID = b"SAUCE00"


def back_quoted(style_text, heading):
    """The words in back quotes under the style sheet's heading."""
    words = set()
    under = False
    for line in style_text.splitlines():
        if line.startswith("## "):
            under = line.strip() == heading
        elif under:
            words.update(re.findall(r"`([^`]+)`", line))
    return words


def style_words(style_text):
    """The style sheet's own words: its tables' first column and its back-quoted word list."""
    words = back_quoted(style_text, "## Words the dictionary lacks")
    for line in style_text.splitlines():
        if line.startswith("|") and not re.match(r"^\|\s*(-|Name\b|Game\b)", line):
            first_cell = line.split("|")[1]
            for token in tokens(first_cell):
                words.add(token)
    return sorted(words)


def undecorated(token):
    """The word a decorated token stands for, its case taken from its plain letters."""
    if not any(c in DECORATIONS or (ord(c) > 127 and c.isalpha()) for c in token):
        return token
    plain = [c for c in token if c.isalpha() and c not in DECORATIONS]
    lower = plain != [] and all(c.islower() for c in plain)
    out = []
    for c in token:
        c = DECORATIONS.get(c, c)
        c = "".join(d for d in unicodedata.normalize("NFD", c) if not unicodedata.combining(d))
        out.append(c.lower() if lower else c)
    return "".join(out)


def tokens(text):
    """The words of a line to look up: no numbers, no single letters, no possessive 's."""
    for chunk in re.findall(r"[^\W_£][\w£'’-]*|£[\w£'’-]+", text):
        if any(c.isdigit() for c in chunk):
            continue
        for part in undecorated(chunk).split("-"):
            part = part.strip("'’")
            if part.endswith(("'s", "’s")):
                part = part[:-2]
            if len(part) > 1 and part.isalpha() or ("'" in part and len(part) > 2):
                yield part


def article_lines(path):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            if line.startswith("|"):
                yield number, line[1:].rstrip("\n")


def plain_lines(path):
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            yield number, line.rstrip("\n")


def split_sauce(data):
    """The art and its SAUCE record (None when it has none)."""
    at = data.rfind(SAUCE_ID)
    if at < 0 or len(data) - at != 128:
        return data, None
    art = data[:at]
    return (art[:-1] if art.endswith(b"\x1a") else art), data[at:]


def ans_lines(path):
    with open(path, "rb") as f:
        art, _ = split_sauce(f.read())
    text = art.decode("cp437")
    text = re.sub(r"\x1b\[(\d*)C", lambda m: " " * int(m.group(1) or 1), text)
    text = re.sub(r"\x1b\[[0-9;]*[A-Za-z]", "", text)
    for number, line in enumerate(text.split("\n"), 1):
        yield number, line.rstrip("\r")


def date_faults(line):
    """What in the line dates an event after the issue."""
    faults = []
    for year in re.findall(r"(?<![\d.])(1[89]\d\d|20\d\d)(?![\d.])", line):
        if int(year) > ISSUE_YEAR:
            faults.append(f"{year} is after the issue's date, spring {ISSUE_YEAR}")
    for short in re.findall(r"'(\d\d)\b", line):
        if 1900 + int(short) > ISSUE_YEAR:
            faults.append(f"'{short} is after the issue's date, spring {ISSUE_YEAR}")
    if re.search(rf"\b{ISSUE_YEAR}\b|'{ISSUE_YEAR % 100}\b", line):
        for month in LATER_MONTHS:
            if re.search(rf"\b{month}\b", line, re.IGNORECASE):
                faults.append(f"{month} {ISSUE_YEAR} is after the issue's date, spring {ISSUE_YEAR}")
    return faults


def sauce_faults(path):
    with open(path, "rb") as f:
        _, sauce = split_sauce(f.read())
    if sauce is None:
        return [f"{path}: no SAUCE record"]
    date = sauce[82:90].decode("ascii", "replace")
    if not re.fullmatch(rf"{ISSUE_YEAR}{ISSUE_MONTH:02d}(0[1-9]|[12]\d|30)", date):
        return [f"{path}: the SAUCE record is dated {date}; the issue's date is "
                f"{ISSUE_YEAR}-{ISSUE_MONTH:02d}-DD (spring {ISSUE_YEAR})"]
    return []


def unnamed(lines, names):
    """The capitalised words of a text of names that the style sheet does not name. A word
    that opens a sentence is let be: the first of the text, or the first of a line after one
    that ends a sentence or signs it ("-- Vellum, editor")."""
    previous = None
    for number, line in lines:
        if not line.strip():
            continue
        words = list(tokens(line))
        opens = previous is None or previous.rstrip().endswith((".", "!", "?")) or \
            previous.lstrip().startswith("--")
        for index, word in enumerate(words):
            if word[0].isupper() and word not in names and not (index == 0 and opens):
                yield number, word
        previous = line


def misspelt(words, word_list):
    """The words hunspell (en_GB) and the word list both lack."""
    with tempfile.NamedTemporaryFile("w", suffix=".dic", encoding="utf-8", delete=False) as dic:
        dic.write("\n".join(word_list) + "\n")
    try:
        result = subprocess.run(["hunspell", "-d", "en_GB", "-p", dic.name, "-i", "utf-8", "-l"],
                                input="\n".join(words) + "\n", capture_output=True, text=True,
                                check=True)
    finally:
        os.unlink(dic.name)
    return set(result.stdout.split())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--style", required=True)
    parser.add_argument("--articles")
    parser.add_argument("--lines", nargs="*", default=[])
    parser.add_argument("--ans", nargs="*", default=[])
    parser.add_argument("--dated", nargs="*", default=[])
    parser.add_argument("--names-only", nargs="*", default=[])
    parser.add_argument("--words-out")
    args = parser.parse_args()

    with open(args.style, encoding="utf-8") as f:
        style_text = f.read()
    word_list = style_words(style_text)
    refused = back_quoted(style_text, "## Spellings the house does not use")
    if args.words_out:
        with open(args.words_out, "w", encoding="utf-8") as f:
            f.write("\n".join(word_list) + "\n")

    sources = []
    if args.articles:
        for name in sorted(os.listdir(args.articles)):
            if name.endswith(".txt") and not name.startswith("."):
                path = os.path.join(args.articles, name)
                sources.append((path, list(article_lines(path))))
    sources += [(path, list(plain_lines(path))) for path in args.lines]
    sources += [(path, list(ans_lines(path))) for path in args.ans]

    problems = []
    found = []  # (path, line, word) in reading order
    for path, lines in sources:
        for number, line in lines:
            found += [(path, number, word) for word in tokens(line)]
            problems += [f"{path}:{number}: {fault}" for fault in date_faults(line)]
    unknown = misspelt(sorted({word for _, _, word in found}), word_list)
    problems += [f"{path}:{number}: {word}" for path, number, word in found if word in unknown]
    problems += [f"{path}:{number}: {word} (the house spells it the British way)"
                 for path, number, word in found if word.lower() in refused]
    for path in args.ans:
        problems += sauce_faults(path)
    for path in args.names_only:
        problems += [f"{path}:{number}: {word} is no one the style sheet names"
                     for number, word in unnamed(list(plain_lines(path)), set(word_list))]
    for path, lines in sources:
        if path in args.dated and not any(re.search(rf"spring {ISSUE_YEAR}", line, re.IGNORECASE)
                                          for _, line in lines):
            problems.append(f"{path}: it must give the issue's date, spring {ISSUE_YEAR}")
    for path in args.dated:
        if path not in [source for source, _ in sources]:
            problems.append(f"{path}: a dated file must also be one of the texts checked")

    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"check-texts: {len(problems)} problems (names and words: {args.style})",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
