#!/usr/bin/env python3
"""Plays random sessions through the program and through the model, and
requires the same output bytes and the same exit status.

usage: differential.py PROGRAM [--sessions N] [--seed S] [--keep DIR]
"""
import argparse
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import model  # noqa: E402

LETTERS = "ABCDEFGH"


def row_forms(rng, r):
    return rng.choice([
        str(r), str(r), str(r), " %d" % r, "+%d" % r, "%d.0" % r, "%dE0" % r, "%d.%s" % (r, "0" * rng.randint(1, 30)),
        "&H%X" % r, "&O%o" % r, "&%o" % r, "%d#" % r, "%d!" % r, "%d%%" % r, "%d&" % r, "0%d" % r,
        "%d e" % r, "%sE%d" % (str(r) + "0" * 3, -3), "%d 0E-1" % r, "\t%d" % r,
    ])


def junk_move(rng):
    return rng.choice([
        "9 A", "-1 A", "3 c", "3 C X", "1 2 A", "3,C", "\"3,C\"", "C3", "", "2.5 C", "1E-40 D", "1E-50 D",
        "0.4 E", "8.0000001 A", "3 E5", "&HFFFF A", "&HFFFF& A", "& H5 A", "%", "%A", "2.5% A", "40000% A",
        "1E39 A", "1E309 A", "1D2 A", "3.4028235E38 A", "3.5& B", ".5 C", "4.5.6 D", "&HG", "..%", "E5%",
        "\"Y\" N", "  \"4 F\"  ", "1" + " " * 260 + "5 A", "12345678901234567890 A", "-0 A", "0 A", "+ A",
        "7" * 300, "40000" + "\r" * 250 + "%", "40000" + " " * 249 + "%", "&H" + "1" * 260 + " A",
        "-1E-400 A", "\r-5 A", "&H123456789% A", "E5& A", "1" * 254 + "%", "3" + " " * 251 + "E1 C",
    ])


def edit_noise(rng, text):
    """Types `text` with editing keys along the way that leave it unchanged."""
    out = bytearray()
    for ch in text.encode("latin-1"):
        k = rng.random()
        if k < 0.04:
            out += b"Z\x08"                   # a wrong key, then Backspace
        elif k < 0.06:
            out += b"\x1e"                    # Up: a beep
        elif k < 0.07:
            out += b"Q\x1d\x7f"               # type, Left, Delete
        out.append(ch)
    k = rng.random()
    if k < 0.05:
        out = bytearray(b"JUNK\x1b") + out    # erased by Esc
    elif k < 0.08:
        out += b"\x0b\x0e"                    # Home, End
    elif k < 0.10 and len(out) > 0:
        out = out + b"\x1d\x12" + b"\x1c"     # Left, Insert, Right
    elif k < 0.11:
        out += b"\n"                          # a line feed does nothing
    return bytes(out)


# Bytes for answers typed at random: the editing codes, control characters
# that are typed into the line, blanks, digits, letters, commas, quotes and
# 8-bit codes. Byte 3 (the break) and 13 (Enter) are left to the session.
CHAOS = (bytes(range(0, 3)) + bytes(range(4, 13)) + bytes(range(14, 32)) + b"\x7f\x80\xfe\xff"
         + b"     0123456789ABCDEFGHabc,\"E.+-&%#!")


def chaos_line(rng):
    length = rng.choice([rng.randint(0, 12), rng.randint(0, 40), rng.randint(250, 300)])
    return bytes(rng.choice(CHAOS) for _ in range(length))


class Session:
    def __init__(self, rng):
        self.rng = rng
        self.answers = 0
        self.limit = rng.choice([20, 60, 150, 400, 400, 400])
        self.wild = rng.random() < 0.3

    def __call__(self, context):
        rng = self.rng
        self.answers += 1
        if self.answers > self.limit:
            return None
        if rng.random() < 0.002:
            return rng.choice([b"3 D\x03", b"\x03", b"A"])
        kind = context["kind"]
        game = context["game"]
        if kind in ("strategy", "first", "again"):
            text = rng.choice(["Y", "N", "YES", "NO", " N", "y", "n", "", "X", "\"N\"", "N,Y", "No way"])
            if kind == "again" and self.answers > self.limit * 0.8:
                text = "N"
        elif kind == "symbol":
            text = rng.choice(["X", "O", "x", "o", " O", "OX", "Y", ""])
        elif kind == "forfeit":
            text = rng.choice(["Y", "N", "YES", "", "y"])
        else:
            moves = game.legal_moves(game.human_piece)
            p = rng.random()
            if moves and p < (0.55 if self.wild else 0.9):
                r, c = rng.choice(moves)
                sep = rng.choice([" ", "", "  ", " , "[:1]])
                text = row_forms(rng, r) + sep + LETTERS[c - 1]
                if rng.random() < 0.1:
                    text = "  " + text + "  "
            elif p < 0.93 or not moves:
                text = rng.choice(["0", "0", "C3", ""]) if not moves or rng.random() < 0.5 else junk_move(rng)
            else:
                r, c = rng.randint(1, 8), rng.randint(1, 8)
                text = "%d %s" % (r, LETTERS[c - 1])
            if rng.random() < 0.03:
                text = junk_move(rng)
        if rng.random() < 0.03:
            data = chaos_line(rng)
        else:
            data = edit_noise(rng, text) if rng.random() < 0.3 else text.encode("latin-1")
        return data + (b"\r\n" if rng.random() < 0.7 else b"\r")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--sessions", type=int, default=500)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", default=None)
    args = parser.parse_args()
    failures = 0
    endings = {}
    for n in range(args.sessions):
        rng = random.Random(args.seed * 1000003 + n)
        session = Session(rng)
        consumed, expected, status = model.run(session)
        answers = consumed
        result = subprocess.run([args.program], input=answers, stdout=subprocess.PIPE, timeout=30)
        actual = result.stdout
        tail = expected[-40:]
        kind = ("break" if tail.endswith(b"*Break*") else "error" if b"at address" in tail
                else "normal" if tail.endswith(b"THANKS FOR PLAYING\r\n") else "other")
        endings[kind] = endings.get(kind, 0) + 1
        if actual != expected or result.returncode != status:
            failures += 1
            if args.keep:
                os.makedirs(args.keep, exist_ok=True)
                base = os.path.join(args.keep, "session%d" % n)
                open(base + ".in", "wb").write(answers)
                open(base + ".expected", "wb").write(expected)
                open(base + ".actual", "wb").write(actual)
            if failures <= 3:
                at = next((i for i in range(min(len(actual), len(expected))) if actual[i] != expected[i]),
                          min(len(actual), len(expected)))
                print("session %d differs at byte %d (status %d):" % (n, at, result.returncode))
                print("  expected: %r" % expected[max(0, at - 60):at + 60])
                print("  actual:   %r" % actual[max(0, at - 60):at + 60])
    passed = args.sessions - failures
    print("endings: %s" % ", ".join("%s %d" % kv for kv in sorted(endings.items())))
    print("%d passed, %d failed" % (passed, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
