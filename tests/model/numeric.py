"""Numeric reading, the store rule and to_index, modelled with exact rationals.

An independent re-reading of the program's numeric rules: a number is scanned
from the start of a text, its value formed as M * 10^s through powers of ten
held at a 64-bit significand, each product rounded to nearest-even at 64 bits,
then rounded to a double.
"""
from fractions import Fraction
import struct


class RunError(Exception):
    """A run-time error with the address its report names."""

    def __init__(self, number, address):
        super().__init__(number)
        self.number = number
        self.address = address


# Where the program raises the numeric errors: the numeric code unit, and the
# place of the failing operation within it.
OVERFLOW_IN_READING = "1D3E:0101"
MISMATCH_PERCENT = "1D3E:0102"
MISMATCH_AMPERSAND = "1D3E:0103"
OVERFLOW_IN_STORE = "1D3E:0201"
OVERFLOW_IN_INDEX = "1D3E:0202"


OVERFLOW = 6
TYPE_MISMATCH = 13

START_BLANKS = " \t\n"
BLANKS = " \t\n\r"
LIMIT = 255


def round_extended(x):
    """Nearest value with a 64-bit significand, ties to even (x > 0)."""
    if x == 0:
        return x
    num, den = x.numerator, x.denominator
    e = num.bit_length() - den.bit_length() - 64
    while True:
        scaled = Fraction(num, den) / (Fraction(2) ** e)
        if scaled >= 2 ** 64:
            e += 1
        elif scaled < 2 ** 63:
            e -= 1
        else:
            break
    q, r = divmod(scaled.numerator, scaled.denominator)
    half = Fraction(r, scaled.denominator)
    if half > Fraction(1, 2) or (half == Fraction(1, 2) and q % 2 == 1):
        q += 1
    return Fraction(q) * Fraction(2) ** e


POWERS = {k: round_extended(Fraction(10) ** k) for k in list(range(1, 8)) + list(range(8, 57, 8)) + list(range(64, 321, 64))}
RECIPROCALS = {k: round_extended(Fraction(1, 10 ** k)) for k in POWERS}

DOUBLE_LIMIT = (2 - Fraction(1, 2 ** 53)) * Fraction(2) ** 1023
SINGLE_LIMIT = (2 - Fraction(1, 2 ** 24)) * Fraction(2) ** 127


def scaled_value(m, s):
    x = Fraction(m)
    digits = []
    a = abs(s)
    place = 0
    while a:
        digits.append((a % 8, place))
        a //= 8
        place += 1
    for d, place in digits:
        if d == 0:
            continue
        k = d * (1, 8, 64)[place]
        x = round_extended(x * (POWERS[k] if s > 0 else RECIPROCALS[k]))
    return x


def number_value(text):
    """The double value of the number at the start of `text` (bytes)."""
    t = text
    n = len(t)
    i = 0
    while i < n and chr(t[i]) in START_BLANKS:
        i += 1
    if i < n and t[i] == ord("&"):
        return radix_number(t, i + 1)
    return decimal_number(t, i)


def decimal_number(t, start):
    n = len(t)
    end = min(n, start + LIMIT)
    i = start

    def skip(j):
        while j < end and chr(t[j]) in BLANKS:
            j += 1
        return j

    negative = False
    i = skip(i)
    if i < end and t[i] in b"+-":
        negative = t[i] == ord("-")
        i += 1
    digits = ""      # mantissa digits, point removed
    before_point = 0
    seen_point = False
    seen_exponent = False
    exponent = 0
    while True:
        i = skip(i)
        if i >= end:
            break
        c = chr(t[i])
        if c in "0123456789":
            digits += c
            if not seen_point:
                before_point += 1
            i += 1
        elif c == ".":
            if not seen_point:
                seen_point = True
                i += 1
            elif digits:
                break
            else:
                i += 1  # the second point belongs to a number with no digits
                break
        else:
            break
    i = skip(i)
    if i < end and chr(t[i]) in "EeDd":
        seen_exponent = True
        i += 1
        i = skip(i)
        exp_negative = False
        if i < end and t[i] in b"+-":
            exp_negative = t[i] == ord("-")
            i += 1
        written = 0
        while True:
            i = skip(i)
            if i < end and chr(t[i]) in "0123456789":
                written = min(32767, written * 10 + int(chr(t[i])))
                i += 1
            else:
                break
        exponent = -written if exp_negative else written
    # the suffix: the first non-blank character after the number, which
    # belongs to the number and so must stand within its 255 characters
    j = skip(i)
    suffix = chr(t[j]) if j < end else ""

    first_nonzero = next((k for k, d in enumerate(digits) if d != "0"), None)
    if first_nonzero is None:
        value = 0.0
    else:
        significant = digits[first_nonzero:]
        m = int((significant[:18]).ljust(18, "0"))
        z = first_nonzero
        s = exponent + before_point - z - 18
        s = max(-346, min(314, s))
        x = scaled_value(m, s)
        if x >= DOUBLE_LIMIT:
            raise RunError(OVERFLOW, OVERFLOW_IN_READING)
        value = float(x)
        if negative:
            value = -value
    check_suffix(suffix, bool(digits), seen_point or seen_exponent, value)
    return value


def check_suffix(suffix, has_digit, point_or_exponent, value):
    if suffix == "%":
        if not has_digit or point_or_exponent or value != int(value) or not (-32768 <= value <= 32767):
            raise RunError(TYPE_MISMATCH, MISMATCH_PERCENT)
    elif suffix == "&":
        if not has_digit or point_or_exponent or not (-2 ** 31 <= value <= 2 ** 31 - 1):
            raise RunError(TYPE_MISMATCH, MISMATCH_AMPERSAND)


def radix_number(t, i):
    n = len(t)
    base = 8
    if i < n and chr(t[i]) in "Hh":
        base = 16
        i += 1
    elif i < n and chr(t[i]) in "Oo":
        i += 1
    end = min(n, i + LIMIT)
    negative = False
    if i < end and t[i] in b"+-":
        negative = t[i] == ord("-")
        i += 1
    valid = "0123456789ABCDEF"[:base]
    value = 0
    has_digit = False
    while i < end and chr(t[i]).upper() in valid:
        d = valid.index(chr(t[i]).upper())
        if value * base + d >= 2 ** 32:
            break
        value = value * base + d
        has_digit = True
        i += 1
    suffix = chr(t[i]) if i < end else ""
    pattern = (-value if negative else value) % 2 ** 32
    if pattern <= 0xFFFF and suffix != "&":
        result = pattern - 0x10000 if pattern >= 0x8000 else pattern
    else:
        result = pattern - 2 ** 32 if pattern >= 2 ** 31 else pattern
    check_suffix(suffix, has_digit, False, float(result))
    return float(result)


def store_single(value):
    if abs(Fraction(value)) >= SINGLE_LIMIT:
        raise RunError(OVERFLOW, OVERFLOW_IN_STORE)
    return struct.unpack("<f", struct.pack("<f", value))[0]


def to_index(value):
    r = round(value)  # Python rounds half to even
    if not -32768 <= r <= 32767:
        raise RunError(OVERFLOW, OVERFLOW_IN_INDEX)
    return r
