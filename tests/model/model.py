"""An independent model of a whole run with both standard streams files.

Given the answer bytes, it produces the exact output bytes the program must
write. The answers may be produced lazily: `source` is called whenever the
line reader needs more input, with a context {"kind": ..., "game": ...}: the
question being answered ("strategy", "symbol", "first", "move", "forfeit",
"again") and the Game, whose board, pieces, legal_moves(), gain(), turn log
(`turns`) and finished games (`games`) a source may read but not change. It
returns more bytes or None for the end of the input.
"""
from collections import namedtuple
from decimal import Decimal
import struct

from numeric import RunError, number_value, store_single, to_index

W = 80


class Ending(Exception):
    def __init__(self, code, address=""):
        super().__init__(code)
        self.code = code
        self.address = address


INPUT_PAST_END = "1E71:0001"  # the line editor's code unit, its read

BREAK = 0x800D
ERROR_TEXTS = {6: "Overflow", 13: "Type mismatch", 62: "Input past end of file", 5: "Illegal function call"}


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def number_digits(value):
    if value == 0:
        return "0"
    d = Decimal(abs(value))  # exact
    sign, digits, exp = d.as_tuple()
    digits = "".join(map(str, digits)).lstrip("0")
    e = exp
    if len(digits) > 7:
        up = digits[7] >= "5"
        e += len(digits) - 7
        n = int(digits[:7]) + (1 if up else 0)
        digits = str(n)
        if len(digits) > 7:
            digits = digits[:7]
            e += 1
    while len(digits) > 1 and digits[-1] == "0":
        digits = digits[:-1]
        e += 1
    k = len(digits)
    if abs(e) <= 7 and k + e <= 7:
        if e >= 0:
            return digits + "0" * e
        if k + e > 0:
            return digits[: k + e] + "." + digits[k + e:]
        return "." + "0" * (-(k + e)) + digits
    x = e + k - 1
    text = digits[0] + ("." + digits[1:] if k > 1 else "")
    return text + ("E-" if x < 0 else "E+") + "%02d" % abs(x)


class Console:
    def __init__(self, source):
        self.out = bytearray()
        self.col = 1
        self.source = source
        self.pending = b""
        self.at = 0
        self.consumed = bytearray()

    def char(self, c):
        self.out.append(c)
        self.col += 1

    def text(self, s):
        for ch in s:
            self.char(ord(ch))

    def line_end(self):
        self.out += b"\r\n"
        self.col = 1

    def fit(self, length):
        free = max(0, W - self.col + 1)
        if length > free and self.col != 1:
            self.line_end()

    def print_text(self, s, end=False):
        self.fit(len(s))
        self.text(s)
        if end:
            self.line_end()

    def print_number(self, v):
        s = ("-" if v < 0 else " ") + number_digits(v) + " "
        self.fit(len(s))
        self.text(s)

    def tab_to(self, n):
        t = (n - 1) % W + 1 if n >= 1 else 1
        if self.col > t:
            self.line_end()
        while self.col < t:
            self.char(32)

    def next_byte(self, context):
        while self.at >= len(self.pending):
            more = self.source(context) if self.source else None
            if more is None:
                self.source = None
                return None
            self.pending = self.pending[self.at:] + more
            self.at = 0
        b = self.pending[self.at]
        self.at += 1
        self.consumed.append(b)
        return b

    def read_line(self, context):
        line = bytearray()
        pos = 0
        insert = False
        while True:
            b = self.next_byte(context)
            if b is None:
                raise Ending(62, INPUT_PAST_END)
            typed = None
            if b in (13, 28, 29, 11, 14, 2, 6, 5, 27, 21, 10, 3):
                insert = False
            if b == 13:
                return bytes(line)
            elif b == 3:
                raise Ending(BREAK)
            elif b == 8:
                if pos > 0:
                    pos -= 1
                    del line[pos]
                elif line:
                    del line[0]
            elif b == 127:
                if pos < len(line):
                    del line[pos]
            elif b == 29:
                pos = max(0, pos - 1)
            elif b == 28:
                if pos < len(line):
                    pos += 1
                else:
                    typed = [32]
            elif b == 11:
                pos = 0
            elif b == 14:
                pos = len(line)
            elif b == 2:
                i = pos
                while i > 0 and not is_word(line[i - 1]):
                    i -= 1
                while i > 0 and is_word(line[i - 1]):
                    i -= 1
                pos = i
            elif b == 6:
                i = pos
                while i < len(line) and is_word(line[i]):
                    i += 1
                while i < len(line) and not is_word(line[i]):
                    i += 1
                pos = i
            elif b == 5:
                del line[pos:]
            elif b in (27, 21):
                line.clear()
                pos = 0
            elif b == 18:
                insert = not insert
            elif b == 9:
                typed = [32] * (8 - pos % 8)
            elif b in (30, 31, 7, 12):
                self.out.append(7)
            elif b in (10, 20):
                pass
            else:
                typed = [254 if b == 0 else b]
            if typed:
                new_len = len(line) + len(typed) if insert else max(len(line), pos + len(typed))
                if new_len > 255:
                    self.out.append(7)
                else:
                    if insert:
                        line[pos:pos] = bytes(typed)
                    else:
                        line[pos:pos + len(typed)] = bytes(typed)
                    pos += len(typed)

    def ask(self, context):
        while True:
            self.text("? ")
            line = self.read_line(context)
            for c in line:
                self.char(c)
            self.line_end()
            item = take_item(line)
            if item is not None:
                return item
            self.line_end()
            self.text("Redo from start")
            self.line_end()


def is_word(c):
    return 48 <= c <= 57 or 65 <= c <= 90 or 97 <= c <= 122


def take_item(line):
    i = 0
    while i < len(line) and line[i] == 32:
        i += 1
    if i == len(line):
        return b""
    if line[i] == 34:
        close = line.find(b'"', i + 1)
        if close < 0:
            return line[i + 1:]
        if line[close + 1:].strip(b" "):
            return None
        return line[i + 1:close]
    if b"," in line[i:]:
        return None
    return line[i:].rstrip(b" ")


# One turn of the run: the game's index in the run, "computer" or "human",
# the square taken as (row, col) or None for a forfeit, the pieces it turned,
# and on the computer's turns the most any square it weighed would turn (so a
# gain below it means the edge bonus decided).
Turn = namedtuple("Turn", "game side square gain most")

# One finished game: the human's and the computer's pieces, how it ended
# ("full", "wipe-out" or "two forfeits") and the rating (None for a tie).
Result = namedtuple("Result", "human computer how rating")

DIRS = [(0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1), (1, 0), (1, 1)]
LETTERS = "ABCDEFGH"


class Game:
    def __init__(self, console, draws):
        self.c = console
        self.draws = draws
        self.board = [[0] * 10 for _ in range(10)]
        self.bonus = 0
        self.computer_piece, self.human_piece = 1, -1
        self.turns = []  # Turn, for the whole run
        self.games = []  # Result, for each finished game

    def gain(self, r, col, me):
        """The pieces a piece of `me` on the square would turn."""
        return self.flank(r, col, me, -me, False)

    def legal_moves(self, me):
        """The squares, row by row, on which `me` may put a piece."""
        return [(r, col) for r in range(1, 9) for col in range(1, 9)
                if self.board[r][col] == 0 and self.adjacent(r, col, -me) and self.gain(r, col, me) > 0]

    def context(self, kind):
        return {"kind": kind, "game": self}

    def ask_letter(self, kind, letters):
        while True:
            a = self.c.ask(self.context(kind))
            if a[:1] and chr(a[0]) in letters:
                return chr(a[0])

    def show_board(self):
        c = self.c
        c.print_text("", True)
        c.print_text("    A B C D E F G H       COMPUTER           HUMAN", True)
        for r in range(1, 9):
            c.print_number(float(r))
            for col in range(1, 9):
                c.print_text(" ")
                c.print_text("X.O"[self.board[r][col] + 1])
            if r == 1:
                c.tab_to(28)
                c.print_number(float(self.computer_count))
                c.tab_to(46)
                c.print_number(float(self.human_count))
            c.print_text("", True)
        c.print_text("", True)

    def adjacent(self, r, col, opp):
        for dr in (-1, 0, 1):
            for dc in (-1, 0, 1):
                if self.board[r + dr][col + dc] == opp:
                    return True
        return False

    def flank(self, r, col, me, opp, flip):
        total = 0
        for dr, dc in DIRS:
            y, x = r + dr, col + dc
            run = 0
            if self.board[y][x] != opp:
                continue
            while True:
                run += 1
                y += dr
                x += dc
                v = self.board[y][x]
                if v == me:
                    total += run
                    if flip:
                        for k in range(run + 1):
                            self.board[r + k * dr][col + k * dc] = me
                    break
                if v == 0:
                    break
        return total

    def computer_turn(self):
        best, br, bc, most = -1, 0, 0, 0
        me, opp = self.computer_piece, self.human_piece
        for r in range(1, 9):
            for col in range(1, 9):
                if self.board[r][col] != 0 or not self.adjacent(r, col, opp):
                    continue
                n = self.flank(r, col, me, opp, False)
                if n == 0:
                    continue
                most = max(most, n)
                score = n + (self.bonus if r in (1, 8) else 0) + (self.bonus if col in (1, 8) else 0)
                if score < best:
                    continue
                if score > best or self.draws.next() <= 0.5:
                    best, br, bc = score, r, col
        c = self.c
        if best <= 0:
            c.print_text("I HAVE TO FORFEIT MY MOVE", True)
            self.turns.append(Turn(len(self.games), "computer", None, 0, 0))
            return False
        c.print_text("I WILL MOVE TO ")
        c.print_number(float(br))
        c.print_text(", ")
        c.print_text(LETTERS[bc - 1], True)
        n = self.flank(br, bc, me, opp, True)
        self.turns.append(Turn(len(self.games), "computer", (br, bc), n, most))
        self.computer_count += n + 1
        self.human_count -= n
        self.pieces += 1
        c.print_text("THAT GIVES ME ")
        c.print_number(float(n))
        c.print_text(" OF YOUR PIECES", True)
        self.show_board()
        return True

    def human_turn(self):
        c = self.c
        me, opp = self.human_piece, self.computer_piece
        while True:
            c.print_text("YOUR MOVE -- (ROW COL) ")
            while True:
                answer = c.ask(self.context("move"))
                try:
                    row = store_single(number_value(answer))
                except RunError as e:
                    raise Ending(e.number, e.address)
                last = answer[-1:]
                if row < 0 or row > 8 or row != int(row):
                    continue
                if row == 0:
                    break
                if len(last) != 1 or chr(last[0]) not in LETTERS:
                    continue
                r, col = int(row), LETTERS.index(chr(last[0])) + 1
                if self.board[r][col] != 0:
                    c.print_text("SORRY, THAT SQUARE IS OCCUPIED; TRY AGAIN", True)
                    continue
                if not self.adjacent(r, col, opp):
                    c.print_text("SORRY, YOU ARE NOT NEXT TO ONE OF MY PIECES;", True)
                    c.print_text("TRY AGAIN", True)
                    continue
                n = self.flank(r, col, me, opp, False)
                if n <= 0:
                    c.print_text("SORRY, THAT DOESN'T FLANK A ROW; TRY AGAIN", True)
                    continue
                c.print_text("THAT GIVES YOU ")
                c.print_number(float(n))
                c.print_text(" OF MY PIECES", True)
                self.flank(r, col, me, opp, True)
                self.turns.append(Turn(len(self.games), "human", (r, col), n, None))
                self.human_count += n + 1
                self.computer_count -= n
                self.pieces += 1
                self.show_board()
                return True
            c.print_text("ARE YOU FORFEITING YOUR TURN")
            a = c.ask(self.context("forfeit"))
            if a[:1] == b"Y":
                self.turns.append(Turn(len(self.games), "human", None, 0, None))
                return False

    def report(self):
        """Writes the result; returns the rating's words, None for a tie."""
        c = self.c
        words = None
        c.print_text("", True)
        c.print_text("YOU HAVE ")
        c.print_number(float(self.human_count))
        c.print_text("PIECES AND I HAVE ")
        c.print_number(float(self.computer_count))
        c.print_text("PIECES--")
        if self.human_count == self.computer_count:
            c.print_text(" A TIE !!", True)
        else:
            c.print_text("YOU WON !" if self.human_count > self.computer_count else "SORRY, I WON THAT ONE.", True)
            rating = f32(64 * abs(self.computer_count - self.human_count) / self.pieces)
            c.print_text("THAT WAS A ")
            for limit, text in ((11, "SQUEAKER ! !"), (25, "HOT GAME !"), (39, "FIGHT."), (53, "WALKAWAY")):
                if rating < limit:
                    words = text
                    break
            else:
                words = "PERFECT GAME!!!"
            c.print_text(words, True)
        c.print_text("", True)
        return words

    def play(self):
        c = self.c
        c.tab_to(20)
        c.print_text("*** KORVALE ***", True)
        c.print_text("", True)
        c.print_text("SHOULD I PLAY MY BEST STRATEGY")
        self.bonus = 2 if self.ask_letter("strategy", "NY") == "Y" else 0
        while True:
            self.board = [[0] * 10 for _ in range(10)]
            self.board[4][4] = self.board[5][5] = 1
            self.board[4][5] = self.board[5][4] = -1
            self.computer_count = self.human_count = 2
            self.pieces = 4
            forfeit = 0
            c.print_text("DO YOU WANT TO HAVE X OR O ")
            self.computer_piece, self.human_piece = 1, -1
            if self.ask_letter("symbol", "XO") == "O":
                self.computer_piece, self.human_piece = -1, 1
            c.print_text("DO YOU WANT TO GO FIRST")
            computer_moves = self.ask_letter("first", "NY") == "N"
            if not computer_moves:
                self.show_board()
            while True:
                moved = self.computer_turn() if computer_moves else self.human_turn()
                if moved:
                    forfeit = 0
                    other = self.human_count if computer_moves else self.computer_count
                    if other == 0 or self.pieces == 64:
                        how = "wipe-out" if other == 0 else "full"
                        break
                else:
                    if forfeit == 1:
                        how = "two forfeits"
                        break
                    forfeit = 1
                computer_moves = not computer_moves
            words = self.report()
            self.games.append(Result(self.human_count, self.computer_count, how, words))
            c.print_text("DO YOU WANT TO PLAY ANOTHER GAME")
            if self.ask_letter("again", "NY") == "N":
                c.print_text("THANKS FOR PLAYING", True)
                return


class Draws:
    def __init__(self):
        self.s = 0x50000

    def next(self):
        self.s = (16598013 * self.s + 12820163) & 0xFFFFFF
        return self.s / 16777216


Played = namedtuple("Played", "consumed out status game")


def run(source):
    """Returns (input bytes consumed, output bytes, status)."""
    return play_run(source)[:3]


def play_run(source):
    """The whole run: Played(input bytes consumed, output bytes, status, the
    Game as it stood at the end)."""
    console = Console(source)
    game = Game(console, Draws())
    try:
        game.play()
    except Ending as ending:
        if ending.code == BREAK:
            console.text("*Break*")
        else:
            console.line_end()
            console.text(ERROR_TEXTS.get(ending.code, "Unprintable error"))
            console.text(" in module KORVA    at address ")
            console.text(ending.address)
            console.line_end()
    return Played(bytes(console.consumed), bytes(console.out), 0, game)
