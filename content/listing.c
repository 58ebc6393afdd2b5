/*
	THE CODE SHOP: CRUNCH.C, or how a text screen shrinks to a third
	by Nib of Inkwell Designs, for QUILL issue #1
	ANSI C, for DOS and other machines; on DOS, __MSDOS__ must be defined.

	Hello, coders! This first Code Shop lifts the lid off our text screens.

	In colour text mode the PC keeps the screen at B800:0000, two bytes a cell:
	the character, then its colour (ink in bits 0-3, paper in 4-6, blink in 7).
	80 by 25 cells make 4000 bytes, most of them spaces. The text-art editors
	save a screen "crunched" instead: a stream of bytes in which a character
	stands for itself and the bytes 0 to 31 are codes. 0-15 set the ink, 16-23
	the paper, 24 starts the next row, 27 turns blink on or off, 25 n gives n+1
	spaces and 26 n c gives n+1 times the character c. Our title screen takes
	1240 bytes that way, and QUILL keeps all its text screens crunched.

	This program does the crunching: give it a dump of a screen (the 4000 bytes
	from B800:0000) and it writes the stream to standard output. Type it in!
*/
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#ifdef __MSDOS__
#include <io.h>
#include <fcntl.h>
#endif
#define COLS 80
#define ROWS 25
#define NEWLINE 24
#define SPACES 25
#define REPEAT 26
#define BLINK 27
typedef unsigned char BYTE;
typedef BYTE CELL[2];

CELL screen[ROWS][COLS];
/* defined further down */
int colour(int, int);
void run(int, int);
int crunchrow(CELL *cell, int attr)
{
	int left = COLS, n;

	/* crunchrow() writes one row, cell[0] to cell[79], and returns the
	   colour the decoder holds after it ([0] of a cell is its character,
	   [1] its colour). The screen is cleared before a stream is shown,
	   so the blanks at the end of a row (spaces in attribute 7, light
	   grey on black) are there already and cost no bytes at all. */
	while (left > 0 && memcmp(cell[left - 1], " \007", 2) == 0)
		left--;
	for (; left > 0; left -= n, cell += n) {
		/* n: how many cells from here on equal this one, character and
		   colour. A row has 80, so n stays below the 256 of a run. */
		for (n = 1; n < left && memcmp(cell[n], cell[0], 2) == 0; n++)
			;
		attr = colour(attr, cell[0][1]);
		run(cell[0][0], n);
	}
	/* Every row ends in code 24, an empty one too: the decoder goes on at
	   the start of the next row, wherever the last one stopped. */
	putchar(NEWLINE);
	return attr;
}

/* run() writes n cells of the character ch, in the colour set before. */
void run(int ch, int n)
{
	/* 25 n pays from three spaces, 26 n c from four cells; codes 0-31 need 26 */
	if (ch == ' ' && n > 2)
		printf("%c%c", SPACES, n - 1);
	else if (n > 3 || ch < ' ')
		printf("%c%c%c", REPEAT, n - 1, ch);
	else
		while (n-- > 0)
			putchar(ch);
}

/*
	colour() sends the codes taking the decoder from have to want.
*/
int colour(int have, int want)
{
	if (have < 0) {  /* a new stream: the ink, then black paper */
		putchar(want & 0x0F);
		putchar(16);
		have = want & 0x0F;
	}
	/* have ^ want has a bit set wherever the two differ: bits 0-3
	   for the ink (codes 0-15), bits 4-6 for the paper (16-23) and
	   bit 7 for blink, which code 27 turns over. A space shows no
	   ink, but we send it all the same: every byte comes back. */
	if ((have ^ want) & 0x0F)
		putchar(want & 0x0F);
	if ((have ^ want) & 0x70)
		putchar(16 + ((want >> 4) & 7));
	if ((have ^ want) & 0x80)
		putchar(BLINK);
	return want;
}

void crunch(CELL scr[ROWS][COLS])

{
	int row, attr = colour(-1, scr[0][0][1]);  /* opens the stream */

	for (row = 0; row < ROWS; row++)
		attr = crunchrow(scr[row], attr);
}

void fail(const char *name, const char *what)
{
	fprintf(stderr, "crunch: %s: %s\n", name, what);
	fputs("usage: crunch [screen.bin] > screen.cru\n", stderr);
	exit(EXIT_FAILURE);
}

/* main(): "crunch title.bin > title.cru"; without a name, it reads stdin. */
int main(int argc, char *argv[])
{
	if (argc > 2 || (argc == 2 && freopen(argv[1], "rb", stdin) == NULL))
		fail(argv[1], argc > 2 ? "one screen at a time" : "cannot open");
#ifdef __MSDOS__
	setmode(fileno(stdin), O_BINARY);   /* in text mode DOS would turn */
	setmode(fileno(stdout), O_BINARY);  /* every 10 into 13 10 */
#endif
	if (fread(screen, 1, sizeof screen, stdin) != sizeof screen)
		fail(argc == 2 ? argv[1] : "input", "not a 4000-byte screen dump");
	crunch(screen);
	fflush(stdout);
	return ferror(stdout) ? EXIT_FAILURE : EXIT_SUCCESS;
}
