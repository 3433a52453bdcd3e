#!/usr/bin/env python3
"""Composes the golden transcripts tests/transcripts/NAME.in and NAME.out from
the independent model of a whole piped run in tests/model/model.py (the one
the differential test plays random sessions through).

Each scenario gives the answers to the questions; a move answer is either
scripted or chosen by a seeded policy among the legal squares (row 0 and Y
when there is none). Whole games are searched by seed so that they end the
way the scenario needs (full board, wipe-out, two forfeits, a rating band).
Running this script again writes the same files.

  tests/model/make_transcripts.py [--check]   (--check: compare, write nothing)
"""

import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import model  # noqa: E402

OUT_DIR = os.path.join(HERE, "..", "transcripts")
CRLF = b"\r\n"


def line(text):
    return (text.encode() if isinstance(text, str) else text) + CRLF


class Script:
    """Answers: a queue of scripted answers per question, and for move
    answers past the queue a policy per game (None ends the input there).
    It is the model's source of input and keeps every byte it gave, also
    those the run ends before reading: they are the transcript's answers."""

    def __init__(self, answers, policies=(), again=None):
        self.answers = list(answers)
        self.policies = list(policies)
        self.again = again
        self.given = bytearray()

    def __call__(self, context):
        more = self.answer(context["kind"], context["game"])
        if more is not None:
            self.given += more
        return more

    def answer(self, kind, game):
        if self.answers:
            item = self.answers.pop(0)
            if callable(item):
                return item(game)
            return item
        if kind in ("move", "forfeit"):
            policy = self.policy_for(game)
            if policy is None:
                return None
            return policy(game)
        if kind == "again" and self.again:
            return self.again(game)
        return None

    def policy_for(self, game):
        index = len(game.games)
        return self.policies[index] if index < len(self.policies) else None


def seeded_policy(seed, pick="random"):
    rng = random.Random(seed)

    def choose(game):
        moves = game.legal_moves(game.human_piece)
        if not moves:
            return line("0") + line("Y")
        if pick == "random":
            r, c = rng.choice(moves)
        else:
            scored = [(game.gain(r, c, game.human_piece), rng.random(), (r, c)) for r, c in moves]
            scored.sort(reverse=(pick == "most"))
            r, c = scored[0][2]
        return line("%d %s" % (r, "ABCDEFGH"[c - 1]))

    return choose


def forfeit_after_computer(seed, pick="random"):
    """Plays like seeded_policy, but forfeits at once after the computer
    forfeits, so that the game ends by two forfeits."""
    inner = seeded_policy(seed, pick)

    def choose(game):
        last = game.turns[-1] if game.turns else None
        if last and last.side == "computer" and last.square is None:
            return line("0") + line("Y")
        return inner(game)

    return choose


class Transcript:
    """A composed transcript: the answers given, the output, the game."""

    def __init__(self, script):
        played = model.play_run(script)
        self.answers = bytes(script.given)
        self.out = played.out
        self.game = played.game


def run_script(script):
    transcript = Transcript(script)
    return transcript, transcript.game


def bonus_decided(game, index):
    """Whether the edge bonus made the computer, in the game of that index,
    take a square that turns fewer pieces than the most it could have."""
    return any(t.game == index and t.side == "computer" and t.square and t.gain < t.most for t in game.turns)


def again_answers(count):
    """Y to the play-again question count times, then N."""
    state = {"left": count}

    def answer(game):
        if state["left"] > 0:
            state["left"] -= 1
            return line("Y") + line("X") + line("Y")
        return line("N")

    return answer


def search(make_script, want, seeds=range(1, 5000)):
    for seed in seeds:
        transcript, game = run_script(make_script(seed))
        if want(game, transcript):
            return seed, transcript, game
    raise SystemExit("no seed found")


SCENARIOS = {}


def first_game_ending(make_script, how):
    """The transcript and game of the first seed whose first game ends `how`."""
    _seed, transcript, game = search(make_script, lambda g, r: g.games and g.games[0].how == how)
    return transcript, game


def scenario(fn):
    SCENARIOS[fn.__name__] = fn
    return fn


# ---------------------------------------------------------------- openings


@scenario
def opening_computer_first():
    # The human plays X and lets the computer (O) open: E3, counts 4 and 1.
    return run_script(Script([line("N"), line("X"), line("N")]))


@scenario
def opening_human_o():
    # The human plays O and lets the computer (X) open: D3.
    return run_script(Script([line("N"), line("O"), line("N")]))


# ---------------------------------------------------------------- games


def single_game(strategy, symbol, first, policy):
    return Script([line(strategy), line(symbol), line(first)], [policy], again=lambda game: line("N"))


@scenario
def full_board_game():
    return first_game_ending(lambda s: single_game("N", "X", "Y", seeded_policy(s)), "full")


@scenario
def best_strategy_full_game():
    return first_game_ending(lambda s: single_game("Y", "O", "N", seeded_policy(s)), "full")


@scenario
def two_forfeits():
    return first_game_ending(
        lambda s: single_game("N", "X", "Y", forfeit_after_computer(s, "least")), "two forfeits")


@scenario
def wipe_out():
    return first_game_ending(lambda s: single_game("N", "X", "N", seeded_policy(s, "least")), "wipe-out")


@scenario
def rating_bands():
    # One run, several games: every rating band and a tie, each game played
    # by the policy found for it, the strategy answered once at the start.
    bands = ["SQUEAKER ! !", "HOT GAME !", "FIGHT.", "WALKAWAY", "PERFECT GAME!!!", None]
    chosen = []
    for band in bands:
        def make(s, chosen=tuple(chosen)):
            policies = [seeded_policy(p, k) for p, k in chosen] + [seeded_policy(s[0], s[1])]
            return Script(
                [line("Y"), line("X"), line("Y")],
                policies,
                again=lambda game, n=len(chosen): line("N")
                if len(game.games) > n
                else line("Y") + line("X") + line("Y"),
            )

        candidates = [(s, k) for s in range(1, 3000) for k in ("random", "most", "least")]
        found = None
        for cand in candidates:
            transcript, game = run_script(make(cand))
            if len(game.games) == len(chosen) + 1 and game.games[-1].rating == band:
                found = cand
                break
        if found is None:
            raise SystemExit("no game for band %r" % band)
        chosen.append(found)
    return transcript, game


@scenario
def second_game_keeps_strategy():
    # Best strategy; the first game ends by two forfeits, the second game is
    # played on until the bonus has made the computer choose differently.
    seed, transcript, game = search(
        lambda s: Script(
            [line("Y"), line("X"), line("Y")],
            [forfeit_after_computer(s, "least"), seeded_policy(s)],
            again=again_answers(1),
        ),
        lambda g, r: len(g.games) == 2 and g.games[0].how == "two forfeits" and bonus_decided(g, 1),
    )
    return transcript, game


# ---------------------------------------------------------------- answers


@scenario
def question_answers():
    # Lower case, words, blanks before the letter and empty answers.
    return run_script(
        Script(
            [
                line("yes"),
                line(""),
                line("  Y"),
                line("x"),
                line("YES"),
                line(" O"),
                line("n"),
                line("NO"),
            ]
        )
    )


@scenario
def move_refusals():
    # The human plays X and moves first: X on E4 and D5, O on D4 and E5.
    return run_script(
        Script(
            [
                line("N"),
                line("X"),
                line("Y"),
                line("9 A"),  # row out of range
                line("-1 A"),  # row out of range
                line("3 c"),  # lower-case column
                line("3 C X"),  # the last character is no column letter
                line("1 2 A"),  # row 12
                line("3 E5"),  # row 300000
                line("4.5 C"),  # a fractional row
                line("1E-40 D"),  # a subnormal row
                line("4 D"),  # occupied
                line("1 A"),  # not next to an O
                line("3 C"),  # next to D4 but flanks nothing
                line("C3"),  # row 0: the forfeit question
                line("N"),
                line(""),  # row 0 again
                line("y"),  # lower case does not forfeit
                line("1E-50 A"),  # stores as 0
                line("NO"),
                line("  3D  "),  # D3, a legal move
            ]
        )
    )


@scenario
def redo_from_start():
    return run_script(
        Script(
            [
                line("N,Y"),
                line("N"),
                line("X"),
                line("Y"),
                line("3,C"),
                line('"3 D" X'),
                line('"3 D"'),
            ]
        )
    )


@scenario
def human_forfeits_then_computer_moves():
    return run_script(
        Script([line("N"), line("X"), line("Y"), line("0"), line("Y"), line("0"), line("YES")])
    )


@scenario
def overflow_row():
    return run_script(Script([line("N"), line("X"), line("Y"), line("1E39 A")]))


@scenario
def overflow_beyond_double():
    return run_script(Script([line("N"), line("X"), line("Y"), line("1E309 A")]))


@scenario
def type_mismatch_row():
    return run_script(Script([line("N"), line("X"), line("Y"), line("2.5% A")]))


@scenario
def input_ends_inside_answer():
    return run_script(Script([line("N"), line("X"), line("Y"), b"3 D"]))


@scenario
def input_ends_after_lf_lines():
    # Lines ended by LF alone never complete an answer.
    return run_script(Script([b"N\nX\nY\n"]))


@scenario
def break_in_answer():
    return run_script(Script([line("N"), line("X"), line("Y"), b"3 D\x03" + line("4 D")]))


@scenario
def editing_keys():
    return run_script(
        Script(
            [
                b"N\n\r\n",  # a line feed does nothing
                line(b"Q\x08X"),  # Backspace
                line(b"Y"),
                line(b"4 F\x1b3 D\x1d\x1d\x1d\x12 "),  # Esc, Left, Insert: " 3 D"
            ]
        )
    )


@scenario
def editing_keys_more():
    return run_script(
        Script(
            [
                line(b"N"),
                line(b"O"),
                line(b"Y"),
                line(b"3\x1e\x1fE\x07"),  # Up, Down and Ctrl-G beep: 3E
                line(b"7\x0b6\x0e\x09F"),  # Home, End, Tab: "6" + 7 blanks + "F"
                line(b"5 F\x1d\x1d\x05"),  # Ctrl-End cuts to "5"
                line(b"ABC\x7f\x0b\x7f\x08"),  # Delete at the end, Home, Delete, Backspace
            ]
        )
    )


def main():
    check = "--check" in sys.argv
    names = [a for a in sys.argv[1:] if not a.startswith("--")] or list(SCENARIOS)
    bad = 0
    for name in names:
        transcript, game = SCENARIOS[name]()
        answers = transcript.answers
        expected = transcript.out
        summary = ", ".join("%d-%d %s %s" % g for g in game.games)
        print("%-36s %5d bytes in, %6d out  %s" % (name, len(answers), len(expected), summary))
        paths = [os.path.join(OUT_DIR, name + ext) for ext in (".in", ".out")]
        for path, data in zip(paths, (answers, expected)):
            if check:
                if not os.path.exists(path) or open(path, "rb").read() != data:
                    print("  differs:", path)
                    bad += 1
            else:
                with open(path, "wb") as f:
                    f.write(data)
    if check and names == list(SCENARIOS):
        # Every transcript in the folder is one the model composes.
        for entry in sorted(os.listdir(OUT_DIR)):
            stem, ext = os.path.splitext(entry)
            if ext in (".in", ".out") and stem not in SCENARIOS:
                print("  composed by no scenario:", os.path.join(OUT_DIR, entry))
                bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
