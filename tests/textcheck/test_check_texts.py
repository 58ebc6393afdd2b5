#!/usr/bin/env python3
"""The texts' check (tools/textcheck/check-texts.py) on small fixtures, each with one fault."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "textcheck",
                       "check-texts.py")

STYLE = """# A style sheet

## People

| Name | Kind | Who |
|---|---|---|
| Quire | person, Inkwell Designs | the scene report |
| Halden's Rest | place | a station |
| Gilded Frame | group | painters |

## Words the dictionary lacks

`compo` `diskmag`

## Spellings the house does not use

`organizers`
"""


def sauce(date):
    """A 128-byte SAUCE record dated `date` (CCYYMMDD)."""
    record = b"SAUCE00" + b"A title".ljust(35) + b"Quire".ljust(20) + b"Inkwell".ljust(20)
    record += date.encode("ascii")
    return record + bytes(128 - len(record))


class CheckTexts(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)
        self.write("STYLE.md", STYLE)
        os.mkdir(self.path("articles"))

    def path(self, name):
        return os.path.join(self.folder.name, name)

    def write(self, name, text):
        mode = "wb" if isinstance(text, bytes) else "w"
        with open(self.path(name), mode, **({} if mode == "wb" else {"encoding": "utf-8"})) as f:
            f.write(text)

    def check(self, *arguments):
        """The checker's exit status and its problem lines (the summary left out)."""
        result = subprocess.run([sys.executable, CHECKER, "--style", "STYLE.md", *arguments],
                                cwd=self.folder.name, capture_output=True, text=True)
        lines = [line for line in result.stderr.splitlines()
                 if not line.startswith("check-texts:")]
        return result.returncode, lines

    def test_words_the_dictionary_and_the_style_sheet_know_pass(self):
        self.write("articles/report.txt",
                   "# a comment is not read: Qwire\npage 1\n|Quire won the compo at Halden's\n"
                   "|Rest, with Gilded Frame's colour picture.\n~\n")
        self.write("farewell.txt", "Thanks, Quire, for the diskmag!\n")
        self.assertEqual(self.check("--articles", "articles", "--lines", "farewell.txt"), (0, []))

    def test_a_misspelt_or_unknown_word_is_reported_with_its_file_and_line(self):
        cases = [
            ("a misspelt word", "The colour of the skye.\n", "farewell.txt:1: skye"),
            ("a name missing from the sheet", "Greets to Qwire!\n", "farewell.txt:1: Qwire"),
            ("an American spelling", "Thanks to the\norganizers!\n",
             "farewell.txt:2: organizers (the house spells it the British way)"),
            ("a decorated capital read as a letter", "DáTES\n", "farewell.txt:1: DaTES"),
        ]
        for what, text, problem in cases:
            with self.subTest(what):
                self.write("farewell.txt", text)
                self.assertEqual(self.check("--lines", "farewell.txt"), (1, [problem]))

    def test_decorated_letters_are_read_as_the_letters_they_stand_for(self):
        self.write("rumours.txt", "THE INKB£OT SPI££S: that's á££, a ßIG NÆW pàrty ƒuse\n")
        self.write("STYLE.md", STYLE.replace("`compo`", "`compo` `Inkblot`"))
        self.assertEqual(self.check("--lines", "rumours.txt"), (0, []))

    def test_an_event_dated_after_the_issue_is_reported(self):
        cases = [
            ("a later year", "issue #1 - summer 1995\n",
             "text.txt:1: 1995 is after the issue's date, spring 1993"),
            ("a later party's year", "Meltwater promise Spring Thaw '94.\n",
             "text.txt:1: '94 is after the issue's date, spring 1993"),
            ("a month after April", "Kiln throw a party in July 1993.\n",
             "text.txt:1: july 1993 is after the issue's date, spring 1993"),
        ]
        for what, text, problem in cases:
            with self.subTest(what):
                self.write("text.txt", text)
                self.assertEqual(self.check("--lines", "text.txt"), (1, [problem]))
        self.write("text.txt", "The Coal War of 1894, HOT KILN '93, March 1993 and 1024x768.\n")
        self.assertEqual(self.check("--lines", "text.txt"), (0, []))

    def test_the_issue_date_and_sauce_records_are_spring_1993(self):
        art = "\x1b[0;1;37missue #1 \x1b[2C spring 1993\r\n".encode("cp437") + b"\x1a"
        self.write("title.ans", art + sauce("19930412"))
        self.assertEqual(self.check("--ans", "title.ans", "--dated", "title.ans"), (0, []))
        self.write("title.ans", art + sauce("19950701"))
        self.assertEqual(self.check("--ans", "title.ans"),
                         (1, ["title.ans: the SAUCE record is dated 19950701; the issue's date is "
                              "1993-04-DD (spring 1993)"]))
        self.write("title.ans", b"issue #1\r\n\x1a" + sauce("19930412"))
        self.assertEqual(self.check("--ans", "title.ans", "--dated", "title.ans"),
                         (1, ["title.ans: it must give the issue's date, spring 1993"]))

    def test_the_greetings_greet_only_names_of_the_style_sheet(self):
        self.write("greetings.txt", "Greetings to\nour friends:\nGilded Frame and Quire!\n"
                                    "Happy spring!\nSee you!\n")
        self.assertEqual(self.check("--lines", "greetings.txt", "--names-only", "greetings.txt"),
                         (0, []))
        self.write("greetings.txt", "Greetings to\nQuire, Pip and Gilded Frame!\n")
        self.assertEqual(self.check("--lines", "greetings.txt", "--names-only", "greetings.txt"),
                         (1, ["greetings.txt:2: Pip is no one the style sheet names"]))


if __name__ == "__main__":
    unittest.main()
