#!/usr/bin/env python3
"""Reads the boards out of golden transcripts and checks every move between
two boards against the move rules, independently of how the transcript was
made: exactly one empty square gains a piece, the pieces that change are
exactly those it flanks, the reported square and gain match, and the counts
beside row 1 are the pieces of each side.

  tests/model/check_transcript_boards.py [PATH...]

A PATH is a transcript or a folder of them (NAME.out); without one, the
golden transcripts beside this folder. It fails when a move breaks the rules
and when the transcripts show no move at all.
"""

import glob
import os
import re
import sys

STEPS = [(0, 1), (-1, 1), (-1, 0), (-1, -1), (0, -1), (1, -1), (1, 0), (1, 1)]
HEADING = "    A B C D E F G H       COMPUTER           HUMAN"


def boards(text):
    """Yields (board, computer_count, human_count, report) in order; report
    is the move line before the board: ("me", row, col, gain),
    ("you", None, None, gain) or None."""
    lines = text.split("\r\n")
    report = None
    for i, ln in enumerate(lines):
        m = re.match(r"I WILL MOVE TO  (\d) , ([A-H])$", ln)
        if m:
            report = ["me", int(m.group(1)), "ABCDEFGH".index(m.group(2)) + 1, None]
        m = re.match(r"THAT GIVES (ME|YOU)  (\d+)  OF (YOUR|MY) PIECES$", ln)
        if m:
            if m.group(1) == "YOU":
                report = ["you", None, None, None]
            report[3] = int(m.group(2))
        if ln == HEADING:
            rows = lines[i + 1 : i + 9]
            board = {}
            for r, row in enumerate(rows, 1):
                assert row.startswith(" %d " % r), row
                for c in range(1, 9):
                    board[(r, c)] = row[4 + 2 * (c - 1)]
            # The computer's count from column 29, the human's from 47.
            m = re.match(r" 1  (?:[XO.] ){7}[XO.] +(\d+) +(\d+) $", rows[0])
            assert m and m.start(1) == 28 and m.start(2) == 46, repr(rows[0])
            assert all(len(row) == 19 for row in rows[1:]), rows
            yield board, int(m.group(1)), int(m.group(2)), report
            report = None


def flanked(board, r, c, mover):
    other = "O" if mover == "X" else "X"
    out = set()
    for dr, dc in STEPS:
        run = []
        rr, cc = r + dr, c + dc
        while board.get((rr, cc)) == other:
            run.append((rr, cc))
            rr, cc = rr + dr, cc + dc
        if run and board.get((rr, cc)) == mover:
            out.update(run)
    return out


def check(path):
    text = open(path, "rb").read().decode("latin-1")
    previous = None
    moves = 0
    for board, computer, human, report in boards(text):
        x = sum(v == "X" for v in board.values())
        o = sum(v == "O" for v in board.values())
        assert sorted((computer, human)) == sorted((x, o)), (path, computer, human, x, o)
        if report is None:  # the board shown at the start of a game
            assert x == 2 and o == 2, path
            previous = board
            continue
        placed = []
        if previous is not None:
            placed = [sq for sq in board if previous[sq] == "." and board[sq] != "."]
        if len(placed) != 1:
            # A new game began between the two boards (its opening move).
            start = {sq: "." for sq in board}
            start.update({(4, 4): "O", (4, 5): "X", (5, 4): "X", (5, 5): "O"})
            previous = start
            placed = [sq for sq in board if previous[sq] == "." and board[sq] != "."]
        assert len(placed) == 1, (path, placed)
        (r, c) = placed[0]
        mover = board[(r, c)]
        changed = {sq for sq in board if previous[sq] not in (".", board[sq])}
        expected = flanked(previous, r, c, mover)
        assert changed == expected and expected, (path, (r, c), changed, expected)
        kind, rr, cc, gain = report
        assert gain == len(expected), (path, (r, c), gain, len(expected))
        if kind == "me":
            assert (rr, cc) == (r, c), (path, (rr, cc), (r, c))
        previous = board
        moves += 1
    return moves


def transcripts(paths):
    for path in paths:
        if os.path.isdir(path):
            yield from sorted(glob.glob(os.path.join(path, "*.out")))
        else:
            yield path


def main(paths):
    if not paths:
        paths = [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "transcripts")]
    total = 0
    for path in transcripts(paths):
        n = check(path)
        print("%-60s %3d moves checked" % (path, n))
        total += n
    if total == 0:
        print("no move found to check")
        return 1
    print("all %d moves legal, flips and counts as the rules give" % total)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
