#!/usr/bin/python3
"""A stand-in for the program at a terminal, for the terminal driver's test.

It asks its questions as the game does ("SHOULD I PLAY MY BEST STRATEGY? "
first, then "YOUR MOVE -- (ROW COL)? " after each answer), echoes each key,
and answers each Enter with a reply whose size depends on the answer: line
feeds that the terminal's line-end conversion (left on) doubles into CR LF,
several write calls, and for the answer "BIG" more than the terminal's
buffer holds, so that the writer waits for the reader. "N" ends it. At the
end it writes, into the file named by TERMINAL_BENCH_FAKE_LOG, the bytes the
terminal received for the first screen and for each key (marking the Enters
that answer the move question), and its write calls to the terminal.
"""
import os
import sys
import termios
import tty

terminal_writes = 0
sizes = []
moves = set()  # the keys that are the Enter of an answer to the move question


def write(data):
    """One write call; the size the terminal receives (LF as CR LF) added to the current key."""
    global terminal_writes
    os.write(1, data)
    terminal_writes += 1
    sizes[-1] += len(data) + data.count(b"\n")


def main():
    log = os.environ["TERMINAL_BENCH_FAKE_LOG"]
    tty.setraw(0)
    settings = termios.tcgetattr(0)
    settings[1] |= termios.OPOST | termios.ONLCR
    termios.tcsetattr(0, termios.TCSANOW, settings)
    sizes.append(0)
    write(b"FAKE\r\n\nSHOULD I PLAY MY BEST STRATEGY? ")
    line = b""
    asked_move = False
    while True:
        key = os.read(0, 1)
        if not key:
            break
        sizes.append(0)
        if key != b"\r":
            line += key
            write(key)
            continue
        if asked_move:
            moves.add(len(sizes) - 1)
        if line == b"N":
            write(b"\r\nTHANKS\r\n")
            break
        rows = 400 if line == b"BIG" else 2 + len(line)
        write(b"\n")
        for part in range(3):
            write(b"".join(b"%d ROW %s\n" % (row, line) for row in range(part, rows, 3)))
        write(b"\nYOUR MOVE -- (ROW COL)? ")
        asked_move = True
        line = b""
    with open(log, "w") as out:
        out.write("screen %d\n" % sizes[0])
        for key, size in enumerate(sizes[1:], 1):
            out.write("key %d %d%s\n" % (key, size, " move" if key in moves else ""))
        out.write("writes %d\n" % terminal_writes)
    return 0


if __name__ == "__main__":
    sys.exit(main())
