#!/usr/bin/env python3
"""An independent model of KORVALE run through pipes, used to compose the
expected output of the golden transcripts from the game's rules.

It knows only what a run looks like when both standard streams are files:
line ends are CR LF, the stream column drives the fit rule and tab_to,
clear_screen writes nothing, an answer is written whole after its "? " once
Enter (byte 13) completes it, a beep is the byte 7 written when it happens.
The game rules (move rules, the computer's scan and tie draws, the human's
refusal order, the result report) are modelled from the rules themselves and
share no code with the program.
"""

import struct

WIDTH = 80
MODULE = b"KORVA   "
# Where the program reports its run-time errors (hhhh:hhhh), filled in from
# the program's own choice of code units and places.
ADDRESS = {
    "input_past_end": b"1E71:0001",  # the line reader
    "number_overflow": b"1D3E:0101",  # number_value: beyond the double range
    "Type mismatch": b"1D3E:0102",  # number_value: a % suffix not met
    "store_overflow": b"1D3E:0201",  # storing the row as a single-precision real
}


class RunEnded(Exception):
    pass


# ---------------------------------------------------------------- reals


def store_single(value):
    """A double stored as a single-precision real (None means Overflow)."""
    limit = (2 - 2**-24) * 2.0**127
    if abs(value) >= limit:
        return None
    return struct.unpack("<f", struct.pack("<f", value))[0]


def number_value(text):
    """The leading decimal number of a text. Returns (value, error) where
    error is None, "Overflow" or "Type mismatch". Radix numbers are not
    modelled (no transcript uses them)."""
    i = 0
    n = len(text)
    while i < n and text[i] in b" \t\n":
        i += 1
    assert not (i < n and text[i] == ord("&")), "radix numbers not modelled"

    def skip(j):
        while j < n and text[j] in b" \t\n\r":
            j += 1
        return j

    i = skip(i)
    sign = 1
    if i < n and text[i] in b"+-":
        sign = -1 if text[i] == ord("-") else 1
        i = skip(i + 1)
    digits = ""
    point = False
    frac_digits = 0
    exponent_letter = False
    exponent = 0
    while i < n:
        ch = text[i]
        if ord("0") <= ch <= ord("9"):
            digits += chr(ch)
            if point:
                frac_digits += 1
            i = skip(i + 1)
        elif ch == ord(".") and not point:
            point = True
            i = skip(i + 1)
        else:
            break
    if i < n and text[i] in b"EeDd":
        exponent_letter = True
        i = skip(i + 1)
        esign = 1
        if i < n and text[i] in b"+-":
            esign = -1 if text[i] == ord("-") else 1
            i = skip(i + 1)
        edigits = ""
        while i < n and ord("0") <= text[i] <= ord("9"):
            edigits += chr(text[i])
            i = skip(i + 1)
        exponent = esign * min(int(edigits or "0"), 32767)
    value = 0.0
    if digits.strip("0"):
        mantissa = int(digits)
        scale = exponent - frac_digits
        from fractions import Fraction

        exact = Fraction(mantissa) * (Fraction(10) ** scale)
        if exact >= Fraction(2**1024 - 2**970):
            return None, "Overflow"
        value = sign * float(exact)
    if i < n and text[i] == ord("%"):
        whole = digits != "" and not point and not exponent_letter
        if not (whole and -32768 <= value <= 32767):
            return None, "Type mismatch"
    if i < n and text[i] == ord("&"):
        whole = digits != "" and not point and not exponent_letter
        if not (whole and -(2**31) <= value <= 2**31 - 1):
            return None, "Type mismatch"
    return value, None


# ---------------------------------------------------------------- console


class Run:
    """One run of the program: the input bytes, the output bytes."""

    def __init__(self, provide):
        self.out = bytearray()
        self.column = 1
        self.input = bytearray()
        self.at = 0
        # provide(kind, run) -> bytes to append to the input, or None.
        self.provide = provide
        self.kind = None

    # -- the character writer on a stream
    def char(self, ch):
        self.out.append(ch)
        self.column += 1

    def line_end(self):
        self.out += b"\r\n"
        self.column = 1

    def beep(self):
        self.out.append(7)

    def fit(self, length):
        free = max(0, WIDTH - self.column + 1)
        if length > free and self.column != 1:
            self.line_end()

    def text(self, s, end=False):
        if isinstance(s, str):
            s = s.encode()
        self.fit(len(s))
        for ch in s:
            self.char(ch)
        if end:
            self.line_end()

    def number(self, value):
        assert value == int(value) and 0 <= value <= 64, value
        s = (" " + str(int(value)) + " ").encode()
        self.fit(len(s))
        for ch in s:
            self.char(ch)

    def tab(self, n):
        target = ((n - 1) % WIDTH) + 1 if n >= 1 else 1
        if self.column > target:
            self.line_end()
        while self.column < target:
            self.char(ord(" "))

    # -- endings
    def error(self, message, address):
        self.line_end()
        self.out += message + b" in module " + MODULE + b" at address " + address
        self.line_end()
        raise RunEnded()

    # -- the line reader on a non-terminal input
    def read_byte(self):
        if self.at >= len(self.input):
            more = self.provide(self.kind, self)
            if more:
                self.input += more
        if self.at >= len(self.input):
            return None
        b = self.input[self.at]
        self.at += 1
        return b

    def read_line(self):
        line = []
        pos = 0
        insert = False

        def is_word(ch):
            return chr(ch).isascii() and chr(ch).isalnum()

        def type_char(ch):
            nonlocal pos
            if insert:
                if len(line) + 1 > 255:
                    self.beep()
                    return
                line.insert(pos, ch)
            else:
                if pos == len(line):
                    if len(line) + 1 > 255:
                        self.beep()
                        return
                    line.append(ch)
                else:
                    line[pos] = ch
            pos += 1

        while True:
            b = self.read_byte()
            if b is None:
                self.error(b"Input past end of file", ADDRESS["input_past_end"])
            if b in (13, 29, 28, 11, 14, 2, 6, 5, 27, 21, 10, 3):
                insert = False
            if b == 13:
                return bytes(line)
            if b == 10:
                continue
            if b == 3:
                self.out += b"*Break*"
                raise RunEnded()
            if b == 8:
                if pos > 0:
                    del line[pos - 1]
                    pos -= 1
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
                    type_char(ord(" "))
            elif b == 11:
                pos = 0
            elif b == 14:
                pos = len(line)
            elif b == 2:
                p = pos
                while p > 0 and not is_word(line[p - 1]):
                    p -= 1
                while p > 0 and is_word(line[p - 1]):
                    p -= 1
                pos = p
            elif b == 6:
                p = pos
                while p < len(line) and is_word(line[p]):
                    p += 1
                while p < len(line) and not is_word(line[p]):
                    p += 1
                pos = p
            elif b == 5:
                del line[pos:]
            elif b in (27, 21):
                line = []
                pos = 0
            elif b == 18:
                insert = not insert
            elif b == 9:
                count = 8 - pos % 8
                grown = len(line) + count if insert else max(len(line), pos + count)
                if grown > 255:
                    self.beep()
                else:
                    for _ in range(count):
                        type_char(ord(" "))
            elif b in (30, 31, 7, 12):
                self.beep()
            elif b == 0:
                type_char(254)
            else:
                type_char(b)

    def ask(self, kind):
        self.kind = kind
        while True:
            self.char(ord("?"))
            self.char(ord(" "))
            line = self.read_line()
            for ch in line:
                self.char(ch)
            self.line_end()
            item = take_item(line)
            if item is not None:
                return item
            self.line_end()
            for ch in b"Redo from start":
                self.char(ch)
            self.line_end()


def take_item(line):
    i = 0
    while i < len(line) and line[i] == 32:
        i += 1
    if i == len(line):
        return b""
    if line[i] == ord('"'):
        close = line.find(b'"', i + 1)
        if close < 0:
            return line[i + 1 :]
        if line[close + 1 :].strip(b" "):
            return None
        return line[i + 1 : close]
    if b"," in line[i:]:
        return None
    return line[i:].rstrip(b" ")


# ---------------------------------------------------------------- the game

X, O = -1, 1
STEPS = [(0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1), (1, 0), (1, 1)]
LETTERS = b"ABCDEFGH"
SYMBOLS = {X: b"X", 0: b".", O: b"O"}


class RandomFractions:
    def __init__(self):
        self.s = 327680

    def next(self):
        self.s = (16598013 * self.s + 12820163) % 2**24
        return self.s / 2**24


class Game:
    def __init__(self, run):
        self.run = run
        self.random = RandomFractions()
        self.bonus = 0
        self.board = None
        self.computer = O
        self.human = X
        self.games = []  # (human, computer, pieces, how) for each game
        self.moves = []  # (side, (row, col, flips) or None for a forfeit)
        # Games (by index) in which the edge bonus made the computer take a
        # square that flips fewer pieces than its best plain count.
        self.bonus_decided = set()

    # -- the rules
    def flanked(self, r, c, mover):
        """The pieces a mover's piece on (r, c) would flip, per direction."""
        b = self.board
        runs = []
        for dr, dc in STEPS:
            rr, cc = r + dr, c + dc
            cells = []
            while 1 <= rr <= 8 and 1 <= cc <= 8 and b[rr][cc] == -mover:
                cells.append((rr, cc))
                rr += dr
                cc += dc
            if cells and 1 <= rr <= 8 and 1 <= cc <= 8 and b[rr][cc] == mover:
                runs.extend(cells)
        return runs

    def adjacent(self, r, c, opponent):
        for dr in (-1, 0, 1):
            for dc in (-1, 0, 1):
                rr, cc = r + dr, c + dc
                if 1 <= rr <= 8 and 1 <= cc <= 8 and self.board[rr][cc] == opponent:
                    return True
        return False

    def legal_moves(self, mover):
        return [
            (r, c)
            for r in range(1, 9)
            for c in range(1, 9)
            if self.board[r][c] == 0 and self.flanked(r, c, mover)
        ]

    def count(self, side):
        return sum(row.count(side) for row in self.board)

    def place(self, r, c, mover):
        flips = self.flanked(r, c, mover)
        self.board[r][c] = mover
        for rr, cc in flips:
            self.board[rr][cc] = mover
        return len(flips)

    # -- output
    def show_board(self):
        run = self.run
        run.text("", True)
        run.text("    A B C D E F G H       COMPUTER           HUMAN", True)
        for r in range(1, 9):
            run.number(r)
            for c in range(1, 9):
                run.text(" ")
                run.text(SYMBOLS[self.board[r][c]])
            if r == 1:
                run.tab(28)
                run.number(self.count(self.computer))
                run.tab(46)
                run.number(self.count(self.human))
            run.text("", True)
        run.text("", True)

    def ask_letter(self, kind, letters):
        while True:
            answer = self.run.ask(kind)
            if answer[:1] and answer[:1] in [bytes([l]) for l in letters]:
                return answer[:1]

    # -- turns
    def computer_turn(self):
        best, best_r, best_c = -1, 0, 0
        for r in range(1, 9):
            for c in range(1, 9):
                if self.board[r][c] != 0 or not self.adjacent(r, c, self.human):
                    continue
                flips = len(self.flanked(r, c, self.computer))
                if flips == 0:
                    continue
                score = flips
                if r in (1, 8):
                    score += self.bonus
                if c in (1, 8):
                    score += self.bonus
                if score < best:
                    continue
                if score == best and self.random.next() > 0.5:
                    continue
                best, best_r, best_c = score, r, c
        run = self.run
        if best > 0:
            most = max(len(self.flanked(r, c, self.computer)) for r, c in self.legal_moves(self.computer))
            if len(self.flanked(best_r, best_c, self.computer)) < most:
                self.bonus_decided.add(len(self.games))
        if best <= 0:
            run.text("I HAVE TO FORFEIT MY MOVE", True)
            self.moves.append(("computer", None))
            return False
        run.text("I WILL MOVE TO ")
        run.number(best_r)
        run.text(", ")
        run.text(bytes([LETTERS[best_c - 1]]), True)
        flips = self.place(best_r, best_c, self.computer)
        run.text("THAT GIVES ME ")
        run.number(flips)
        run.text(" OF YOUR PIECES", True)
        self.show_board()
        self.moves.append(("computer", (best_r, best_c, flips)))
        return True

    def human_turn(self):
        run = self.run
        question = True
        while True:
            if question:
                run.text("YOUR MOVE -- (ROW COL) ")
                question = False
            answer = run.ask("move")
            value, err = number_value(answer)
            if err == "Overflow":
                run.error(b"Overflow", ADDRESS["number_overflow"])
            if err:
                run.error(err.encode(), ADDRESS[err])
            row = store_single(value)
            if row is None:
                run.error(b"Overflow", ADDRESS["store_overflow"])
            last = answer[-1:]
            if row < 0 or row > 8 or row != int(row):
                continue
            if row == 0:
                run.text("ARE YOU FORFEITING YOUR TURN")
                reply = run.ask("forfeit")
                if reply[:1] == b"Y":
                    self.moves.append(("human", None))
                    return False
                question = True
                continue
            r = int(row)
            if not last or last[0] not in LETTERS:
                continue
            c = LETTERS.index(last[0]) + 1
            if self.board[r][c] != 0:
                run.text("SORRY, THAT SQUARE IS OCCUPIED; TRY AGAIN", True)
                continue
            if not self.adjacent(r, c, self.computer):
                run.text("SORRY, YOU ARE NOT NEXT TO ONE OF MY PIECES;", True)
                run.text("TRY AGAIN", True)
                continue
            flips = len(self.flanked(r, c, self.human))
            if flips == 0:
                run.text("SORRY, THAT DOESN'T FLANK A ROW; TRY AGAIN", True)
                continue
            run.text("THAT GIVES YOU ")
            run.number(flips)
            run.text(" OF MY PIECES", True)
            self.place(r, c, self.human)
            self.show_board()
            self.moves.append(("human", (r, c, flips)))
            return True

    def report(self):
        run = self.run
        h, c = self.count(self.human), self.count(self.computer)
        pieces = h + c
        run.text("", True)
        run.text("YOU HAVE ")
        run.number(h)
        run.text("PIECES AND I HAVE ")
        run.number(c)
        run.text("PIECES--")
        if h == c:
            run.text(" A TIE !!", True)
            band = None
        else:
            run.text("YOU WON !" if h > c else "SORRY, I WON THAT ONE.", True)
            rating = store_single(64.0 * abs(c - h) / pieces)
            if rating < 11:
                band = "SQUEAKER ! !"
            elif rating < 25:
                band = "HOT GAME !"
            elif rating < 39:
                band = "FIGHT."
            elif rating < 53:
                band = "WALKAWAY"
            else:
                band = "PERFECT GAME!!!"
            run.text("THAT WAS A ")
            run.text(band, True)
        run.text("", True)
        return band

    def play(self):
        """The whole run; returns normally only through RunEnded."""
        run = self.run
        run.tab(20)
        run.text("*** KORVALE ***", True)
        run.text("", True)
        run.text("SHOULD I PLAY MY BEST STRATEGY")
        self.bonus = 2 if self.ask_letter("strategy", b"NY") == b"Y" else 0
        while True:
            self.board = [[0] * 10 for _ in range(10)]
            self.board[4][4] = O
            self.board[4][5] = X
            self.board[5][4] = X
            self.board[5][5] = O
            run.text("DO YOU WANT TO HAVE X OR O ")
            if self.ask_letter("symbol", b"XO") == b"O":
                self.computer, self.human = X, O
            else:
                self.computer, self.human = O, X
            run.text("DO YOU WANT TO GO FIRST")
            computer_first = self.ask_letter("first", b"NY") == b"N"
            if not computer_first:
                self.show_board()
            side = "computer" if computer_first else "human"
            forfeited = False
            while True:
                moved = self.computer_turn() if side == "computer" else self.human_turn()
                if moved:
                    forfeited = False
                    other = self.human if side == "computer" else self.computer
                    if self.count(other) == 0 or self.count(X) + self.count(O) == 64:
                        how = "wipe-out" if self.count(other) == 0 else "full"
                        break
                else:
                    if forfeited:
                        how = "two forfeits"
                        break
                    forfeited = True
                side = "human" if side == "computer" else "computer"
            band = self.report()
            self.games.append(
                (self.count(self.human), self.count(self.computer), how, band)
            )
            run.text("DO YOU WANT TO PLAY ANOTHER GAME")
            if self.ask_letter("again", b"YN") == b"N":
                run.text("THANKS FOR PLAYING", True)
                raise RunEnded()


def run_model(provide):
    run = Run(provide)
    game = Game(run)
    run.game = game
    try:
        game.play()
    except RunEnded:
        pass
    return run, game
