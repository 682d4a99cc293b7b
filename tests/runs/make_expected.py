#!/usr/bin/env python3
"""An independent, plain reimplementation of the conversion, used to write the expected files of
the larger whole-run cases, and to cross-check the hand-written small ones.

It knows only what those cases need: a dialog answered without refusals, the tool scan (lines
ended by CR, LF or CR LF; a tool line without "C" only selects its tool; the format from the file,
a side file nc_param.txt beside it and the shape of its tool sizes; the lines nothing reads), the
tool summary, the PDIF document skeleton with its time stamp fixed at 7 September 1998 15:05:10,
the hole records, the drill program (routes and arcs drawn as straight slots, incremental and
offset coordinates, patterns), and the drill table. Numbers are single precision; expressions are evaluated in extended
precision (64-bit significand) and rounded to single precision when stored, done here exactly
with fractions.

    make_expected.py          writes the generated cases (drill files, after/, expected.console)
    make_expected.py --write CASE...
                              writes after/ and expected.console of hand-written cases from
                              their given/ files and answers.txt
    make_expected.py --check  recomputes every case's PDIF file and the console up to the
                              ">>Generating .PDF file<<" line, and reports where the case differs
"""

import decimal
import math
import pathlib
import re
import sys
from fractions import Fraction

HERE = pathlib.Path(__file__).resolve().parent
CASES = HERE / "cases"
EXAMPLES = HERE.parent.parent / "examples"

CRLF = "\r\n"
QUOTE = '"'


# Numbers ------------------------------------------------------------------------------------

def round_to_bits(value, bits):
    """The nearest binary number with `bits` significant bits, ties to even (no range limits)."""
    value = Fraction(value)
    if value == 0:
        return Fraction(0)
    sign = -1 if value < 0 else 1
    magnitude = abs(value)
    exponent = math.floor(math.log2(magnitude.numerator) - math.log2(magnitude.denominator))
    while Fraction(2) ** exponent > magnitude:
        exponent -= 1
    while Fraction(2) ** (exponent + 1) <= magnitude:
        exponent += 1
    unit = Fraction(2) ** (exponent - bits + 1)
    scaled = magnitude / unit
    whole = math.floor(scaled)
    rest = scaled - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2 == 1):
        whole += 1
    return sign * whole * unit


def single(value):
    return round_to_bits(value, 24)


def extended(value):
    return round_to_bits(value, 64)


def floor_single(value):
    return single(math.floor(value))


def round_to_index(value):
    """Nearest whole number, halves to the even neighbour."""
    whole = math.floor(value)
    rest = value - whole
    if rest > Fraction(1, 2) or (rest == Fraction(1, 2) and whole % 2 == 1):
        whole += 1
    return whole


def number_text(value):
    """Sign position, then at most 7 significant digits in fixed or exponent form."""
    value = Fraction(value)
    sign = "-" if value < 0 else " "
    magnitude = abs(value)
    if magnitude == 0:
        return " 0"
    exact = decimal.Context(prec=400).divide(decimal.Decimal(magnitude.numerator),
                                             decimal.Decimal(magnitude.denominator))
    # The exact decimal expansion, rounded to 16 significant digits.
    rounded = decimal.Context(prec=16, rounding=decimal.ROUND_HALF_EVEN).plus(exact)
    digits_tuple = rounded.as_tuple()
    digits = "".join(map(str, digits_tuple.digits))
    exponent = digits_tuple.exponent
    digits, exponent = strip_zeros(digits, exponent)
    if len(digits) > 7:
        eighth = int(digits[7])
        kept = int(digits[:7])
        exponent += len(digits) - 7
        if eighth >= 5:
            kept += 1
        digits, exponent = strip_zeros(str(kept), exponent)
    n, e = len(digits), exponent
    if e >= -7 and n + e <= 7:
        if n + e <= 0:
            body = "." + "0" * (-(n + e)) + digits
        else:
            padded = digits + "0" * max(e, 0)
            whole, fraction = padded[:n + e], padded[n + e:]
            body = whole + ("." + fraction if fraction else "")
    else:
        power = n + e - 1
        body = digits[0] + ("." + digits[1:] if n > 1 else "") + "E" + (
            "-" if power < 0 else "+") + "%02d" % abs(power)
    return sign + body


def strip_zeros(digits, exponent):
    stripped = digits.rstrip("0")
    return stripped, exponent + len(digits) - len(stripped)


def trimmed(value):
    return number_text(value).strip(" ")


def text_value(text):
    """The numeric value of a text, as the double nearest to the number read (0 for none)."""
    text = text.lstrip(" ")[:128]
    text = "".join(c for c in text if c not in " \t\r\n").upper()
    i = 0
    number = ""
    if i < len(text) and text[i] in "+-":
        number += text[i]
        i += 1
    seen_point = False
    seen_digit = False
    while i < len(text) and (text[i].isdigit() or (text[i] == "." and not seen_point)):
        seen_point |= text[i] == "."
        seen_digit |= text[i].isdigit()
        number += text[i]
        i += 1
    if not seen_digit:
        return Fraction(0)
    if i < len(text) and text[i] in "ED":
        j = i + 1
        power = ""
        if j < len(text) and text[j] in "+-":
            power += text[j]
            j += 1
        start = j
        while j < len(text) and text[j].isdigit():
            power += text[j]
            j += 1
        if j > start:
            number += "E" + power
    return Fraction(float(number))


# Number formats -----------------------------------------------------------------------------
#
# What the file says about its coordinates, and what its numbers show, written out from the
# rules of the dialects on their own: unit, zero mode and digits each take the strongest source
# (header, then M71/M72 for the unit, then comments, then the numbers, then the usual default).

NUMBER = re.compile(r"([XY])[+-]?(\d*)(\.?)")
PROGRAM_NUMBERS = re.compile(r"G0[0-3]|G93|M02|M1[5-7]")
FORMAT_COMMENT = re.compile(r"FORMAT\s*[=:]\s*\{?\s*(\d{1,3})[:.](\d{1,3})", re.IGNORECASE)
TOOL_COMMENT = re.compile(r";T(\d)")


class Format:
    def __init__(self):
        self.unit, self.unit_from = "inch", "assumed"
        self.integer, self.decimals, self.digits_from = 2, 4, "assumed"
        self.lz, self.zeros_from = False, "assumed"
        self.points = self.decimal = self.slots = False
        self.incremental, self.incremental_from = False, "assumed"
        self.plain = True


def side_file_format(folder):
    """What a side file named nc_param.txt (any case) in the drill file's folder says: a dict of
    unit, digits, zeros and incremental, each only when the file gives it."""
    path = folder / "nc_param.txt"
    if not path.is_file():
        matches = sorted(p for p in folder.iterdir() if p.name.lower() == "nc_param.txt")
        path = matches[0] if matches else None
    try:
        text = path.read_bytes().decode("latin-1") if path else ""
    except OSError:
        text = ""
    given = {}
    for line in re.split(r"\r\n|\r|\n", text):
        words = re.split(r"[ \t]+", line.strip(" \t"))
        if len(words) < 2:
            continue
        key, value = words[0].upper(), words[1].upper()
        if key in given:
            continue  # the first line of a key holds
        if key in ("INTEGER-PLACES", "DECIMAL-PLACES") and value.isdigit():
            given[key] = int(value)
        elif key == "OUTPUT-UNITS" and value in ("ENGLISH", "METRIC"):
            given[key] = "inch" if value == "ENGLISH" else "metric"
        elif key in ("SUPPRESS-LEAD-ZEROES", "SUPPRESS-TRAIL-ZEROES") and value in ("YES", "NO"):
            given[key] = value == "YES"
        elif key == "COORDINATES" and value in ("ABSOLUTE", "INCREMENTAL"):
            given[key] = value == "INCREMENTAL"
    side = {}
    if "OUTPUT-UNITS" in given:
        side["unit"] = given["OUTPUT-UNITS"]
    if "INTEGER-PLACES" in given and "DECIMAL-PLACES" in given:
        side["digits"] = (given["INTEGER-PLACES"], given["DECIMAL-PLACES"])
    lead, trail = given.get("SUPPRESS-LEAD-ZEROES"), given.get("SUPPRESS-TRAIL-ZEROES")
    if lead and not trail:
        side["zeros"] = "TZ"
    elif trail and not lead:
        side["zeros"] = "LZ"
    elif lead is False and trail is False:
        side["zeros"] = "TZ"
    if "COORDINATES" in given:
        side["incremental"] = given["COORDINATES"]
    return side


def tool_size_digits(lines):
    """The digits that every tool line's size shows, zero-padded as 000.40000, or None."""
    shapes = set()
    for line in lines:
        if line.startswith("T") and "C" in line:
            size = re.match(r"[\d.]*", line[line.index("C") + 1:]).group(0)
            shape = re.fullmatch(r"(0\d+)\.(\d*)", size)
            shapes.add((len(shape.group(1)), len(shape.group(2))) if shape else None)
    if len(shapes) == 1 and None not in shapes:
        return shapes.pop()
    return None


def format_of(lines, side=None):
    """The format from the drill file's lines (the tool scan's view of them), then from what
    the side file says and the tool sizes show."""
    side = side or {}
    stated_unit = code_unit = comment_unit = None
    stated_zeros = header_digits = comment_digits = None
    decimal_stated = False
    stated_incremental = None
    format_one = any(re.match(r"FMAT,1(\D|$)", line) for line in lines)
    lengths, zero_led = set(), set()
    points = without_points = slots = False

    def numbers(text):
        nonlocal points, without_points, slots
        for match in NUMBER.finditer(text):
            digits, point = match.group(2), match.group(3)
            if point:
                points = True
            elif digits:
                without_points = True
                lengths.add(len(digits))
                if len(digits) > 1 and digits[0] == "0":
                    zero_led.add(len(digits))
        slots = slots or "G85" in text

    for line in lines:
        if line.startswith("T"):
            text = line[1:]
            if "C" in text:
                text = text[text.index("C") + 1:]
            if text.startswith("X"):
                numbers(text)
        elif line[:1] in ("X", "Y", "R"):
            numbers(line)
        elif PROGRAM_NUMBERS.match(line):
            # The points of routes, origins and repeats show the format as holes do (an arc's
            # radius and centre offsets do not).
            numbers(line)
        for word, unit in (("INCH", "inch"), ("METRIC", "metric")):
            rest = line[len(word):]
            if line.startswith(word) and (rest == "" or rest.startswith(",")):
                stated_unit = stated_unit or unit
                for field in rest.split(",")[1:]:
                    field = field.strip(" \t")
                    if field in ("LZ", "TZ"):
                        stated_zeros = stated_zeros or field
                    elif (re.fullmatch(r"0*\.0*", field) and len(field) > 1 and
                          header_digits is None):
                        whole, fraction = field.split(".")
                        if len(whole) <= 9 and len(fraction) <= 9:
                            header_digits = (len(whole), len(fraction))
        if re.match(r"M7[12](\D|$)", line) or (format_one and re.match(r"M70(\D|$)", line)):
            code_unit = code_unit or ("metric" if line[2] == "1" else "inch", line[:3])
        if line in ("ICI,ON", "ICI,OFF") and stated_incremental is None:
            stated_incremental = line == "ICI,ON"
        if line.startswith(";"):
            found = re.search(r"FORMAT\s*[=:]\s*\{?\s*(.*)", line[1:], re.IGNORECASE)
            if found:
                body = found.group(1)
                if body.startswith("-:-"):
                    decimal_stated = True
                digits = re.match(r"(\d{1,3})[:.](\d{1,3})", body)
                if digits and comment_digits is None and int(digits.group(1)) + int(
                        digits.group(2)) > 0 and max(map(int, digits.groups())) <= 9:
                    comment_digits = (int(digits.group(1)), int(digits.group(2)))
                for word in body.split("/"):
                    word = word.strip(" \t").rstrip("}").strip(" \t").lower()
                    if word in ("inch", "inches", "metric", "mm"):
                        comment_unit = comment_unit or ("inch" if word.startswith("inch") else
                                                        "metric")
                    decimal_stated = decimal_stated or word == "decimal"
    f = Format()
    code_word = None
    if code_unit:
        code_unit, code_word = code_unit
    for unit, source in ((stated_unit, "header"), (code_unit, "code"), (comment_unit, "comment"),
                         (side.get("unit"), "side")):
        if unit:
            f.unit, f.unit_from = unit, source
            break
    f.code_word = code_word
    one_length = len(lengths) == 1
    tool_digits = tool_size_digits(lines)
    if header_digits or comment_digits:
        (f.integer, f.decimals), f.digits_from = (
            (header_digits, "header") if header_digits else (comment_digits, "comment"))
    elif decimal_stated:
        f.decimals, f.digits_from = 0, "comment"
    elif "digits" in side:
        (f.integer, f.decimals), f.digits_from = side["digits"], "side"
    elif tool_digits:
        (f.integer, f.decimals), f.digits_from = tool_digits, "tools"
    elif f.unit == "metric" and one_length and min(lengths) > 6:
        n = min(lengths)
        f.integer, f.decimals, f.digits_from = n // 2, n - n // 2, "numbers"
    elif f.unit == "metric":
        f.integer, f.decimals = 3, 3
    if stated_zeros:
        f.lz, f.zeros_from = stated_zeros == "LZ", "header"
    elif "zeros" in side:
        f.lz, f.zeros_from = side["zeros"] == "LZ", "side"
    elif len(zero_led) > 1:
        f.lz, f.zeros_from = True, "numbers"
    f.points, f.slots = points, slots
    if stated_incremental is not None:
        f.incremental, f.incremental_from = stated_incremental, "header"
    elif "incremental" in side:
        f.incremental, f.incremental_from = side["incremental"], "side"
    f.decimal = (points and not without_points) or (decimal_stated and f.digits_from == "comment")
    if f.decimal:
        f.lz = False
    if f.lz:
        same = not lengths or (one_length and min(lengths) == f.integer + 4)
    else:
        same = f.decimals == 4
    f.plain = f.unit == "inch" and not points and same and not f.incremental
    return f


def coordinates_line(f):
    if f.plain:
        return None
    names = {"header": "file header", "comment": "comment", "assumed": "unit assumed",
             "code": f.code_word, "side": "nc_param.txt", "tools": "tool sizes"}
    where = names[f.unit_from]
    later = {"header": ": header", "comment": ": comment", "numbers": ": guessed",
             "assumed": ": assumed", "side": ": nc_param.txt", "tools": ": tool sizes"}
    if f.decimal:
        what = "%s, decimal points" % f.unit
    else:
        what = "%s %d.%d, %s zeros kept" % (f.unit, f.integer, f.decimals,
                                            "leading" if f.lz else "trailing")
        if f.points:
            what += ", points as written"
    if f.incremental:
        what += ", incremental"
    parts = []
    if not f.decimal:
        if f.digits_from != f.unit_from:
            parts.append(("digits", f.digits_from))
        if f.zeros_from != f.unit_from and (f.lz or f.zeros_from != "assumed"):
            parts.append(("zeros", f.zeros_from))
    if f.incremental and f.incremental_from != f.unit_from:
        parts.append(("incremental", f.incremental_from))

    def line(sources):
        return "Coordinates: %s (%s)" % (what, sources)

    def merged(chosen):
        # Parts of one source named together, in the order they first come.
        groups = []
        for name, source in chosen:
            for group in groups:
                if group[1] == source:
                    group[0].append(name)
                    break
            else:
                groups.append(([name], source))
        return "; ".join(", ".join(names_) + later[source] for names_, source in groups)

    full = line(where + "".join("; " + name + later[source] for name, source in parts))
    outside = [(name, source) for name, source in parts if source in ("side", "tools")]
    # Within 79 columns: a line too long names the unit's source alone, unless that hides a part
    # from beside the file or the tool sizes; those are then named briefly, then alone.
    if len(full) <= 79:
        return full
    if outside:
        short = {"header": "header", "assumed": "assumed"}.get(f.unit_from, where)
        for candidate in (line(short + "; " + merged(parts)), line(merged(outside))):
            if len(candidate) <= 79:
                return candidate
        if len({source for _, source in outside}) == 1 and len(line(names[outside[0][1]])) <= 79:
            return line(names[outside[0][1]])
    return line(where)


def coordinate_value(text, f):
    """The value in inches or mm of a coordinate number, or None when it cannot be read."""
    match = re.fullmatch(r"([+-]?)(\d*)(\.(\d*))?", text)
    if not match or not (match.group(2) or match.group(4)):
        return None
    sign = -1 if match.group(1) == "-" else 1
    digits = match.group(2)
    if match.group(3):
        whole, fraction = digits, (match.group(4) or "")[:12]
    elif f.lz:
        whole = (digits + "0" * f.integer)[:f.integer]
        fraction = digits[f.integer:][:12]
    else:
        whole = digits[:-f.decimals] if f.decimals else digits
        if len(digits) <= f.decimals:
            whole = ""
        fraction = ("0" * f.decimals + digits)[-f.decimals:][:12] if f.decimals else ""
    if len(whole.lstrip("0")) > 15:
        return None
    value = Fraction(int(whole or "0")) + (Fraction(int(fraction), 10 ** len(fraction))
                                           if fraction else 0)
    return sign * value


def mils(value, f):
    exact = value * 1000 if f.unit == "inch" else value * 10000 / 254
    return math.trunc(exact)


def old_text(raw):
    return raw[:-1].lstrip("0") or "0"


def coordinate_text(raw, f):
    value = coordinate_value(raw, f)
    if value is None:
        raise HoleLineFailure(raw)
    whole = mils(value, f)
    old = old_text(raw)
    if re.fullmatch(r"[+-]?\d{1,18}", old) and int(old) == whole:
        return old, value
    return str(whole), value


def metric_mils(text):
    """A diameter in mm to the nearest whole mil, halves up."""
    match = re.match(r"[ \t]*([+-]?(\d*)(\.\d*)?)", text)
    if not match or not re.search(r"\d", match.group(1)):
        return Fraction(0)
    return Fraction(math.floor(Fraction(match.group(1)) * 10000 / 254 + Fraction(1, 2)))



# Output lines -------------------------------------------------------------------------------

class Lines:
    """A PDIF output: items, zone advances and CR LF line ends, with its column counter."""

    def __init__(self):
        self.text = []
        self.column = 0

    def item(self, text):
        self.text.append(text)
        self.column += sum(1 for c in text if ord(c) >= 32)

    def zone(self):
        blanks = 14 - self.column % 14
        self.item(" " * blanks)

    def end(self, text=""):
        self.item(text)
        self.text.append(CRLF)
        self.column = 0

    def data(self):
        return "".join(self.text).encode("latin-1")


# Drill file ---------------------------------------------------------------------------------

def drill_lines(data):
    """Lines ended by CR, LF or CR LF; NUL dropped; byte 26 ends the file."""
    data = data.split(b"\x1a", 1)[0].replace(b"\x00", b"")
    lines, line, i = [], bytearray(), 0
    while i < len(data):
        byte = data[i]
        i += 1
        if byte == 13:
            if i < len(data) and data[i] == 10:
                i += 1
            lines.append(line.decode("latin-1"))
            line = bytearray()
        elif byte == 10:
            lines.append(line.decode("latin-1"))
            line = bytearray()
        else:
            line.append(byte)
    if line:
        lines.append(line.decode("latin-1"))
    return lines


class Tool:
    def __init__(self):
        self.defined = 0
        self.holes = Fraction(0)
        self.diameter = Fraction(0)
        self.radius = ""
        self.layer = ""
        self.list_entry = ""
        self.lv_entry = ""


def tool_scan(lines, side=None):
    f = format_of(lines, side)
    program = is_program(lines, f)
    tools = [Tool() for _ in range(501)]
    current = Fraction(0)
    given = {}  # row -> the diameter text after "C" of its last defining tool line
    commented = {}  # row -> mils from a ";T<n> Holesize ... = size ... MILS|MM" comment
    for line in lines:
        text = line
        if line.startswith("T"):
            tool_text = line[1:]
            current = single(text_value(tool_text))
            row = tools[round_to_index(current)]
            named_before = row.defined == 1
            row.defined = 1
            p = tool_text.find("C") + 1
            if p > 0:
                diameter_text = tool_text[p:]
                given[round_to_index(current)] = diameter_text
                v = text_value(diameter_text)
                row.diameter = floor_single(extended(extended(v * 1000) + Fraction(1, 2)))
                row.radius = radius_text(row.diameter)
            else:
                # A bare tool line only selects its tool.
                diameter_text = tool_text
                if not named_before:
                    row.diameter = Fraction(0)
                    row.radius = "0"
            row.layer = QUOTE + "XCL" + trimmed(current) + QUOTE
            text = diameter_text
        if program:
            pass  # counted below, by what the drill program draws
        elif text.startswith("X") or line.startswith("Y"):
            row = tools[round_to_index(current)]
            row.holes = single(row.holes + 1)
        if line.startswith("R") and not program:
            count = re.match(r"R(\d*)", line).group(1)
            if len(count) <= 4:
                row = tools[round_to_index(current)]
                row.holes = single(row.holes + int(count or "0"))
        comment = re.match(r";T(\d+).*Holesize.*?=([^=]*)", line)
        if comment and (" MILS" in line) != (" MM" in line):
            size = comment.group(2)
            commented[int(comment.group(1))] = (
                Fraction(math.floor(Fraction(re.match(r"\s*([\d.]+)", size).group(1)) +
                                    Fraction(1, 2))) if " MILS" in line else metric_mils(size))
    if program:
        def count(kind, tool, *points):
            if kind in ("hole", "slot") or (kind == "piece" and points[2]):
                row = tools[round_to_index(tool)]
                row.holes = single(row.holes + 1)
        DrillProgram(f, Fraction(0), count).scan(lines)
    for n, tool in enumerate(tools):
        if n in given and f.unit == "metric":
            tool.diameter = metric_mils(given[n])
        elif n not in given and n in commented and tool.defined == 1:
            tool.diameter = commented[n]
        else:
            continue
        tool.radius = radius_text(tool.diameter)
    return tools, current, f


def radius_text(d):
    radius = d / 2 if d == 2 * math.floor(d / 2) else (d + 1) / 2
    return trimmed(single(radius))


def console_item(value):
    return number_text(value) + " "


def tool_summary(tools, mode):
    rows = ["", zone_row(["Tool", "Count", "Diam", "Radius"]),
            zone_row(["----", "-----", "----", "------"])]
    for n in range(1, 501):
        tool = tools[n]
        if tool.defined != 1:
            continue
        rows.append(zone_row([console_item(n), console_item(tool.holes),
                              console_item(tool.diameter), tool.radius]))
        if mode in "HB":
            tool.list_entry = QUOTE + "XCL" + trimmed(n) + QUOTE + " 2 "
            tool.lv_entry = "2 "
    rows.append("")
    return rows


def zone_row(items):
    """Console items, each but the last followed by a zone advance (all fit in 80 columns)."""
    row = ""
    for item in items[:-1]:
        row += item
        row += " " * (14 - len(row) % 14)
    return row + items[-1]


# Document -----------------------------------------------------------------------------------

TIME_STAMP = '{DBtime "Sep. 7, 1998         3:05 p.m.         "}'

HEAD_ROWS = ["", "", "{ENVIRONMENT", "{PDIFvrev 4.00}", '{Program "PDIF-OUT Version 5.10"}',
             '{DBtype "PC-Board"}', "{DBvrev 1.04}", TIME_STAMP, '{DBunit "MIL"}', "{DBgrid 1}",
             "{Lyrstr"]
LAYER_ROWS = [
    '"$$NULL" 0}',
    "{Lyrphid 23 23 23 24 24 24 25 25 25 26 26 26 29 30 126 30 29 126 ",
    "31 32 126 32 31 126 33 34 126 34 33 126 35 36 126 36 35 126 37 38 126 ",
    "38 37 126 39 40 126 40 39 126 41 42 126 42 41 126 43 44 126 44 43 126}",
    "{Ssymtbl 0 -1 126 126}", "{PCLR 100}", "{PSIZ 64}", "{Polyap 8}", "{ROTP 0}", "}", "",
    "{USER", "{VIEW", "{Mode DETL}", "{Vw 381 56 4}", "{Lv 1 "]
BODY_OPEN_ROWS = [
    "}", "{Gs 25 25}", "{RCTL 0 20 0}", "}", "}", "", "{DISPLAY", "", '[Ls "SOLID"][Wd 12]',
    '[Ts 80][Tj "LB"][Tr 0][Tm "N"]', "}", "", "{SYMBOL", "{PIN_DEF", "}", "", "{PIC", "}", "",
    "{ATR", "{IN", "{Org 0 0}", "{Ty 255}", "}", "}", "}", "", "{DETAIL", "{ANNOTATE"]
CLOSING_ROWS = ["}", "", "{NET_DEF", "}", "", "{PAD_STACK", "}", "", "{SUBCOMP", "}", "}", "}"]

LINE_STYLE = '[Ls "SOLID"][Wd 0]'
LABEL_STYLE = '[Tj "CC"][Tr 0][Tm "N"]'
LABEL_LAYER = '[Ly "XCTTAB"]'


def document_head(out, output_name, mode, tools):
    out.end("{COMPONENT " + output_name[:-3] + "DCB")
    for row in HEAD_ROWS:
        out.end(row)
    for n in range(1, 501):
        if tools[n].defined == 1:
            out.end(tools[n].list_entry)
    if mode in "TB":
        out.end('"XCTTAB" 3 ')
    out.end('"DRLTAB" 1 ')
    for row in LAYER_ROWS:
        out.end(row)
    for n in range(1, 501):
        if tools[n].defined == 1:
            out.end(tools[n].lv_entry)
    if mode in "TB":
        out.end("2 ")
    out.end("2 ")
    for row in BODY_OPEN_ROWS:
        out.end(row)


class HoleLineFailure(Exception):
    pass


# Drill programs -----------------------------------------------------------------------------
#
# Routes, arcs, incremental coordinates, offsets and patterns: a small machine that stands at a
# position, drills or cuts with its tool up or down, and hands out holes, slots and the straight
# pieces of routes as events: ("tool", tool), ("hole", tool, p), ("slot", tool, p, q) and
# ("piece", tool, p, q, first), where a point is (x text, y text).

PROGRAM_LINE = re.compile(r"G0[0-3]|M15|G91|G93|M25")


def is_program(lines, f):
    return f.incremental or any(PROGRAM_LINE.match(line) for line in lines)


def lines_not_read(lines, f):
    """The number of lines that nothing reads although they hold positions, and the first of
    them as (line number, text). An arc that cannot be drawn (no centre, a zero radius) is
    known only to the drill program, which also knows when a bare line continues an arc."""
    numbers = {number for number, line in enumerate(lines, start=1) if not_read(line)}
    if is_program(lines, f):
        program = DrillProgram(f, Fraction(0), lambda *event: None)
        program.unread = numbers.add
        program.scan(lines)
    if not numbers:
        return 0, None
    first = min(numbers)
    return len(numbers), (first, lines[first - 1])


def not_read(line):
    if line.startswith(";"):
        return False
    if re.match(r"M9[78]|G3[2-5]|G84", line):
        return True
    if line.startswith("M02") and re.search(r"M[789]0", line[3:]):
        return True
    if re.match(r"[XYRT]|G0[0-5]|G8[15]|G9[0-3]|M1[5-7]|M0[128]|M25", line):
        return False
    return bool(re.search(r"[XY][\d+.-]", line))


def not_read_line(count, first):
    number, text = first
    if count == 1:
        head = "Not read: 1 line, line %d: " % number
    else:
        head = "Not read: %d lines, the first line %d: " % (count, number)
    return (head + text)[:79]


def double_mils(value, f):
    """A coordinate's exact value (1e-12 units) in mils, as a double."""
    exact = int(value * 10 ** 12)
    if f.unit == "inch":
        return float(exact) / 1e9
    return float(exact) / 1e12 / 25.4 * 1000


def half_away(value):
    whole = math.floor(abs(value) + 0.5)
    return -whole if value < 0 else whole


# Arcs whose inner points come within this of a half mil, or whose piece count is as near an
# integer, could round otherwise with another maths library: a case should avoid them.
CLOSE_CALLS = []


def arc_points(p, q, clockwise, centre_offset, radius):
    """The inner points of an arc from p to q (double mils) as whole mils, or None when the arc
    cannot be drawn (no centre, or a zero radius)."""
    (px, py), (qx, qy) = p, q
    if centre_offset is not None:
        if centre_offset == (0, 0):
            return None  # the centre on the start: a zero radius
        cx, cy = px + centre_offset[0], py + centre_offset[1]
    elif radius is not None and radius != 0:
        r = abs(radius)
        dx, dy = qx - px, qy - py
        d = math.hypot(dx, dy)
        mx, my = (px + qx) / 2, (py + qy) / 2
        if d > 2 * r or d == 0:
            cx, cy = mx, my
        else:
            h = math.sqrt(r * r - (d / 2) * (d / 2))
            # The centre left of the way from p to q for a counter-clockwise arc, right of it
            # for a clockwise one: the arc then sweeps at most half a turn.
            side = -h if clockwise else h
            cx, cy = mx - side * dy / d, my + side * dx / d
    else:
        return None
    r = math.hypot(px - cx, py - cy)
    a0 = math.atan2(py - cy, px - cx)
    a1 = math.atan2(qy - cy, qx - cx)
    sweep = (a0 - a1) if clockwise else (a1 - a0)
    sweep %= 2 * math.pi
    if sweep == 0:
        sweep = 2 * math.pi
    step = math.pi / 2 if r <= 0.25 else min(math.pi / 2, 2 * math.acos(1 - 0.25 / r))
    pieces = max(1, math.ceil(sweep / step))
    if abs(sweep / step - round(sweep / step)) < 1e-6:
        CLOSE_CALLS.append(("piece count", sweep / step))
    points = []
    for k in range(1, pieces):
        a = a0 - k * sweep / pieces if clockwise else a0 + k * sweep / pieces
        x, y = cx + r * math.cos(a), cy + r * math.sin(a)
        for v in (x, y):
            if abs(abs(v) - math.floor(abs(v)) - 0.5) < 0.01:
                CLOSE_CALLS.append(("inner point", v))
        points.append((half_away(x), half_away(y)))
    return points


FIELDS = re.compile(r"([XYAIJ])([+-]?\d*(?:\.\d*)?)")


class DrillProgram:
    def __init__(self, f, current, emit):
        self.f, self.current, self.emit = f, current, emit
        # Before anything the drill stands at 0,0.
        self.position = {"X": ("0", Fraction(0)), "Y": ("0", Fraction(0))}
        self.origin = {"X": Fraction(0), "Y": Fraction(0)}
        self.incremental = f.incremental
        self.down = False
        self.motion = "G01"
        self.pieces = 0
        self.pattern = None
        self.recording = False
        self.recorded_route = None
        self.unread = lambda number: None
        self.number = 0

    def run(self, lines):
        for self.number, line in enumerate(lines, start=1):
            self.line(line)
        self.lift()

    def scan(self, lines):
        """As run, for the tool scan's count: a line that cannot be read counts by its shape (a
        cut, a hole, a repeat), as the scan has always counted hole lines, and the scan goes on."""
        for self.number, line in enumerate(lines, start=1):
            try:
                self.line(line)
            except HoleLineFailure:
                cut = line[:1] in ("X", "Y") or re.match(r"G0[123]", line)
                if self.down and cut:
                    if self.pieces == 0:
                        self.emit("piece", self.current, None, None, True)
                        self.recorded_route = ["route", [None]]
                        self.record(self.recorded_route)
                    self.pieces += 1
                elif line[:1] in ("X", "Y"):
                    self.emit("hole", self.current, None)
                    self.record(("hole", None))
                elif line.startswith("R"):
                    count = re.match(r"R(\d*)", line).group(1)
                    if len(count) <= 4:
                        for _ in range(int(count or "0")):
                            self.emit("hole", self.current, None)
        self.lift()

    def fields(self, rest, letters, most):
        raws = {}
        for _ in range(most):
            match = FIELDS.match(rest)
            if not match or match.group(1) not in letters:
                break
            raws[match.group(1)] = match.group(2)
            rest = rest[match.end():]
        return raws, rest

    def value(self, raw):
        value = coordinate_value(raw, self.f)
        if value is None:
            raise HoleLineFailure(raw)
        return value

    def point(self, raws, start=None):
        start = start or self.position
        point = {}
        for axis in "XY":
            if axis not in raws:
                point[axis] = start[axis]
                continue
            text, read = coordinate_text(raws[axis], self.f)
            value = start[axis][1] + read if self.incremental else self.origin[axis] + read
            point[axis] = (text, value) if value == read else (str(mils(value, self.f)), value)
        return point

    def line(self, line):
        code = line[:3]
        if line.startswith("T"):
            self.lift()
            self.current = single(text_value(line[1:]))
            self.emit("tool", self.current)
        elif line[:1] in ("X", "Y"):
            if self.down:
                self.cut(self.motion, line)
            else:
                self.hole_line(line)
        elif line.startswith("R"):
            self.repeat(line)
        elif code == "G00":
            raws, rest = self.fields(line[3:], "XY", 2)
            line_end(rest)
            self.position = self.point(raws)
        elif code in ("G01", "G02", "G03"):
            if self.down:
                self.motion = code
                self.cut(code, line[3:])
            else:
                raws, rest = self.fields(line[3:], "XY" if code == "G01" else "XYAIJ", 5)
                line_end(rest)
                self.position = self.point({axis: raws[axis] for axis in "XY" if axis in raws})
                # An arc that could not be drawn is not read, whether the tool is down or not.
                if code != "G01" and "I" not in raws and "J" not in raws and (
                        "A" not in raws or self.value(raws["A"]) == 0):
                    self.unread(self.number)
        elif code == "M15":
            self.down, self.motion, self.pieces = True, "G01", 0
            self.recorded_route = None
        elif code in ("M16", "M17"):
            raws, rest = self.fields(line[3:], "XY", 2)
            line_end(rest)
            self.position = self.point(raws)
            self.lift()
        elif code in ("G05", "G81"):
            self.lift()
        elif code == "G90":
            self.incremental = False
        elif code == "G91":
            self.incremental = True
        elif code == "G93":
            raws, rest = self.fields(line[3:], "XY", 2)
            line_end(rest)
            self.origin = {axis: self.value(raws[axis]) if axis in raws else Fraction(0)
                           for axis in "XY"}
        elif code == "M25":
            self.pattern, self.recording = [], True
        elif code == "M01":
            self.recording = False
        elif code == "M02" and not re.search(r"M[789]0", line[3:]):
            raws, rest = self.fields(line[3:], "XY", 2)
            line_end(rest)
            self.copy({axis: self.value(raws[axis]) if axis in raws else Fraction(0)
                       for axis in "XY"})
        elif code == "M08":
            self.pattern, self.recording = None, False

    def lift(self):
        self.down = False
        self.recorded_route = None

    def record(self, item):
        if self.recording and self.pattern is not None:
            self.pattern.append(item)

    def texts(self, point):
        return point["X"][0], point["Y"][0]

    def values(self, point):
        return point["X"][1], point["Y"][1]

    def hole_line(self, line):
        raws, rest = self.fields(line, "XY", 2)
        start = self.point(raws)
        if rest.startswith("G85"):
            raws, rest = self.fields(rest[3:], "XY", 2)
            if not raws:
                raise HoleLineFailure(line)
            line_end(rest)
            end = self.point(raws, start)
            self.emit("slot", self.current, self.texts(start), self.texts(end))
            self.record(("slot", self.values(start), self.values(end)))
            self.position = end
        else:
            line_end(rest)
            self.emit("hole", self.current, self.texts(start))
            self.record(("hole", self.values(start)))
            self.position = start

    def repeat(self, line):
        count = re.match(r"R(\d*)", line).group(1)
        rest = line[1 + len(count):]
        step = {"X": Fraction(0), "Y": Fraction(0)}
        if rest:
            raws, rest = self.fields(rest, "XY", 2)
            if not raws:
                raise HoleLineFailure(line)
            step.update({axis: self.value(raw) for axis, raw in raws.items()})
        line_end(rest)
        if not 1 <= len(count) <= 4:
            raise HoleLineFailure(line)
        for _ in range(int(count)):
            for axis in "XY":
                value = self.position[axis][1] + step[axis]
                self.position[axis] = (str(mils(value, self.f)), value)
            self.emit("hole", self.current, self.texts(self.position))
            self.record(("hole", self.values(self.position)))

    def piece(self, start, end):
        first = self.pieces == 0
        self.emit("piece", self.current, self.texts(start), self.texts(end), first)
        self.pieces += 1
        # Each piece is kept with both its ends: a piece need not begin where the one before
        # it ended (an arc that could not be drawn still moves the position).
        if first:
            self.recorded_route = ["route", []]
            self.record(self.recorded_route)
        if self.recorded_route is not None:
            if self.recorded_route[1] == [None]:
                self.recorded_route[1] = []
            self.recorded_route[1].append((self.values(start), self.values(end)))

    def cut(self, motion, rest):
        # Text after the numbers of a cut (a G85, an arc's letters on a straight cut) cannot
        # be read.
        raws, rest = self.fields(rest, "XY" if motion == "G01" else "XYAIJ", 5)
        line_end(rest)
        end = self.point({axis: raws[axis] for axis in "XY" if axis in raws})
        if motion == "G01":
            self.piece(self.position, end)
        else:
            self.arc(motion == "G02", raws, end)
        self.position = end

    def arc(self, clockwise, raws, end):
        f = self.f
        start = self.position
        centre = radius = None
        if "I" in raws or "J" in raws:
            centre = tuple(double_mils(self.value(raws[k]), f) if k in raws else 0.0
                           for k in "IJ")
        elif "A" in raws:
            radius = double_mils(self.value(raws["A"]), f)
        p = tuple(double_mils(v, f) for v in self.values(start))
        q = tuple(double_mils(v, f) for v in self.values(end))
        inner = arc_points(p, q, clockwise, centre, radius)
        if inner is None:
            self.unread(self.number)
            return
        unit = Fraction(1, 1000) if f.unit == "inch" else Fraction(254, 10000)
        at = start
        for x, y in inner:
            point = {"X": (str(x), x * unit), "Y": (str(y), y * unit)}
            self.piece(at, point)
            at = point
        self.piece(at, end)

    def copy(self, offset):
        if not self.pattern:
            return
        last = None

        def moved(values):
            nonlocal last
            if values is None:
                return None  # a line that could not be read, counted by the tool scan
            point = {}
            for axis, value in zip("XY", values):
                value += offset[axis]
                point[axis] = (str(mils(value, self.f)), value)
            last = point
            return self.texts(point)

        for item in self.pattern:
            if item[0] == "hole":
                self.emit("hole", self.current, moved(item[1]))
            elif item[0] == "slot":
                self.emit("slot", self.current, moved(item[1]), moved(item[2]))
            else:
                for k, ends in enumerate(item[1]):
                    start, end = ends or (None, None)
                    self.emit("piece", self.current, moved(start), moved(end), k == 0)
        if last is not None:
            self.position = last


FIELD = re.compile(r"([XY])([+-]?\d*(?:\.\d*)?)")


def read_point(rest, f, point):
    """X and/or Y at the front of rest into point (text, value); what is left of rest."""
    seen = False
    for _ in range(2):
        match = FIELD.match(rest)
        if not match:
            break
        point[match.group(1)] = coordinate_text(match.group(2), f)
        rest = rest[match.end():]
        seen = True
    if not seen:
        raise HoleLineFailure(rest)
    return rest


def line_end(rest):
    if rest.strip(" \t"):
        raise HoleLineFailure(rest)


def program_pass(out, lines, mode, tools, current, f):
    layer_line = ""

    def slot(tool, p, q, first=True):
        row = tools[round_to_index(tool)]
        (x1, y1), (x2, y2) = p, q
        if mode in "HB":
            out.end("{C " + x1 + " " + y1 + " " + row.radius + "}")
            out.end("{C " + x2 + " " + y2 + " " + row.radius + "}")
            out.end("[Wd " + trimmed(row.diameter) + "]")
            out.end("{L " + x1 + " " + y1 + " " + x2 + " " + y2 + "}")
            out.end("[Wd 0]")
        if not first:
            return
        if mode in "TB":
            out.end(LABEL_LAYER)
            out.end("{T " + QUOTE + trimmed(tool) + QUOTE + " " + x1 + " " + y1 + "}")
        if mode in "HB":
            out.end(layer_line)

    def event(kind, tool, *points):
        nonlocal layer_line
        row = tools[round_to_index(tool)]
        if kind == "tool":
            layer_line = "[Ly " + row.layer + "]"
            out.end(layer_line if mode in "HB" else LABEL_LAYER)
            out.end(LINE_STYLE)
            size = trimmed(row.diameter) if row.diameter >= 50 else "50"
            out.item("[Ts " + size + "]")
            out.end(LABEL_STYLE)
        elif kind == "hole":
            x, y = points[0]
            if mode in "HB":
                out.end("{C " + x + " " + y + " " + row.radius + "}")
            if mode in "TB":
                out.end(LABEL_LAYER)
                out.end("{T " + QUOTE + trimmed(tool) + QUOTE + " " + x + " " + y + "}")
            if mode in "HB":
                out.end(layer_line)
        elif kind == "slot":
            slot(tool, points[0], points[1])
        else:
            slot(tool, points[0], points[1], points[2])

    DrillProgram(f, current, event).run(lines)


def hole_pass(out, lines, mode, tools, current, f):
    if is_program(lines, f):
        return program_pass(out, lines, mode, tools, current, f)
    layer_line = ""
    plain = f.plain and not f.slots
    # Before the first hole the drill is at the origin.
    last = {"X": ("0", Fraction(0)), "Y": ("0", Fraction(0))}

    def hole(x, y):
        tool = tools[round_to_index(current)]
        if mode in "HB":
            out.end("{C " + x + " " + y + " " + tool.radius + "}")
        if mode in "TB":
            out.end(LABEL_LAYER)
            out.end("{T " + QUOTE + trimmed(current) + QUOTE + " " + x + " " + y + "}")
        if mode in "HB":
            out.end(layer_line)

    for line in lines:
        text = line
        if line.startswith("T"):
            text = line[1:]
            current = single(text_value(text))
            tool = tools[round_to_index(current)]
            layer_line = "[Ly " + tool.layer + "]"
            out.end(layer_line if mode in "HB" else LABEL_LAYER)
            out.end(LINE_STYLE)
            size = trimmed(tool.diameter) if tool.diameter >= 50 else "50"
            out.item("[Ts " + size + "]")
            out.end(LABEL_STYLE)
        if plain and text.startswith("X") and "Y" in text:
            rest = text[1:]
            p = rest.find("Y") + 1
            if p - 2 < 0 or len(rest) - p < 1:
                raise HoleLineFailure(line)
            raw_x, raw_y = rest[:p - 1], rest[p:]
            x, y = old_text(raw_x), old_text(raw_y)
            # A text that would be a lone sign is written as its whole mils.
            if x in ("+", "-"):
                x = str(mils(coordinate_value(raw_x, f), f))
            if y in ("+", "-"):
                y = str(mils(coordinate_value(raw_y, f), f))
            hole(x, y)
            last = {"X": (x, coordinate_value(raw_x, f)), "Y": (y, coordinate_value(raw_y, f))}
        elif text.startswith("X") or text.startswith("Y"):
            rest = read_point(text, f, last)
            if rest.startswith("G85"):
                end = dict(last)
                rest = read_point(rest[3:], f, end)
                line_end(rest)
                tool = tools[round_to_index(current)]
                (x1, _), (y1, _), (x2, _), (y2, _) = last["X"], last["Y"], end["X"], end["Y"]
                if mode in "HB":
                    out.end("{C " + x1 + " " + y1 + " " + tool.radius + "}")
                    out.end("{C " + x2 + " " + y2 + " " + tool.radius + "}")
                    out.end("[Wd " + trimmed(tool.diameter) + "]")
                    out.end("{L " + x1 + " " + y1 + " " + x2 + " " + y2 + "}")
                    out.end("[Wd 0]")
                if mode in "TB":
                    out.end(LABEL_LAYER)
                    out.end("{T " + QUOTE + trimmed(current) + QUOTE + " " + x1 + " " + y1 + "}")
                if mode in "HB":
                    out.end(layer_line)
                last = end
            else:
                line_end(rest)
                hole(last["X"][0], last["Y"][0])
        elif text.startswith("R"):
            count = re.match(r"R(\d*)", text).group(1)
            step = {"X": ("0", Fraction(0)), "Y": ("0", Fraction(0))}
            rest = text[1 + len(count):]
            if rest:
                rest = read_point(rest, f, step)
            line_end(rest)
            if not 1 <= len(count) <= 4 or last["X"][1] is None or last["Y"][1] is None:
                raise HoleLineFailure(line)
            for _ in range(int(count)):
                for axis in "XY":
                    value = last[axis][1] + step[axis][1]
                    last[axis] = (str(mils(value, f)), value)
                hole(last["X"][0], last["Y"][0])


def size_text(diameter):
    u = trimmed(single(extended(diameter / 1000)))
    if "E" in u:
        return u
    if "." not in u:
        return u + ".000"
    u += "000"
    return u[:4] if u.startswith(".") else u[:5]


def drill_table(out, origin_x, origin_y, scale, tools):
    def text(value):
        return trimmed(value)

    def column(c):
        return floor_single(extended(extended(scale * c) + origin_x))

    h = floor_single(extended(scale * 100))
    offset = single(-h)
    left, top = floor_single(origin_x), floor_single(origin_y)

    def y():
        return single(extended(origin_y + offset))

    out.end("[Ly " + QUOTE + "DRLTAB" + QUOTE + "]")
    out.end("[Ls " + QUOTE + "SOLID" + QUOTE + "][Wd 12]")
    out.end("[Ts " + text(h) + "][Tj " + QUOTE + "CC" + QUOTE + "][Tr 0][Tm " + QUOTE + "N" +
            QUOTE + "]")
    for header, c in (("NP", 2100), ("QTY", 1800), ("TOL", 1300), ("SIZE", 700), ("TOOL", 200)):
        out.end("{T " + QUOTE + header + QUOTE + " " + text(column(c)) + " " + text(y()) + "}")
    out.end("[Wd 0]")
    for t in range(1, 501):
        tool = tools[t]
        if tool.defined != 1:
            continue
        offset = single(extended(offset - h))
        out.end("{L " + text(left) + " " + text(y()) + " " + text(column(2200)) + " " +
                text(y()) + "}")
        offset = single(extended(offset - h))
        for row_text, c in (("X", 2100), (text(t), 200), (text(tool.holes), 1800),
                            (size_text(tool.diameter), 700), ("+/-.003", 1300)):
            out.end("{T " + QUOTE + row_text + QUOTE + " " + text(column(c)) + " " + text(y()) +
                    "}")
    offset = single(extended(offset - h))
    bottom = text(y())
    for c in (400, 1000, 1600, 2000):
        out.end("{L " + text(column(c)) + " " + text(top) + " " + text(column(c)) + " " + bottom +
                "}")
    out.item("{L " + text(left) + " " + text(top) + " ")
    out.zone()
    out.item(text(left) + " " + bottom + " " + text(column(2200)) + " ")
    out.zone()
    out.end(bottom + " " + text(column(2200)) + " " + text(top) + " " + text(left) + " " +
            text(top) + "}")


# Dialog -------------------------------------------------------------------------------------

PROMPTS = [
    ("Input File Name (.DRL): ", True),
    ("Output File Name (.PDF): ", False),
    ("Holes (H), Tool(T), or Both (B) <B>: ", True),
    ("Auto Generate DCB Yes(Y) or No (N) <Y>: ", True),
    ("Drill Table X Origin (db units) <0>: ", True),
    ("Drill Table Y Origin (db units) <0>: ", True),
    ("Drill Table Scale Factor (.01 - 4.0) <1.0>: ", True),
]


def with_extension(name, extension):
    name = name.upper()
    if name.endswith(extension):
        return name
    return name.split(".", 1)[0] + extension


def overlay(*writes):
    """A console row after writing each text from column 1 in turn."""
    row = ""
    for text in writes:
        row = text + row[len(text):]
    return row


def field(line):
    text = line.lstrip(" \t")
    return text.split(",", 1)[0].rstrip(" ")


class Options:
    pass


def dialog(typed_lines):
    """The options and the console rows 4 to 11 for answers that are all accepted."""
    answers = [field(line) for line in typed_lines[:7]]
    o = Options()
    o.input_name = with_extension(answers[0], ".DRL")
    o.output_name = with_extension(answers[1] or o.input_name, ".PDF")
    o.mode = (answers[2] or "B").upper()
    o.database = (answers[3] or "Y").upper() == "Y"

    def origin(answer):
        return floor_single(text_value(answer)) if answer else Fraction(0)

    o.origin_x, o.origin_y = origin(answers[4]), origin(answers[5])
    scale_answer = (answers[6] or "1.0").upper()
    o.scale = single(text_value(scale_answer))
    echoes = [o.input_name, o.output_name, o.mode, "YES" if o.database else "NO",
              trimmed(o.origin_x), trimmed(o.origin_y), scale_answer]
    rows = []
    for (prompt, erased), typed, echo in zip(PROMPTS, typed_lines, echoes):
        erase = [prompt[:-1] + " " * 20] if erased else []
        if prompt.startswith("Input"):
            erase = [prompt[:-1] + " " * 24]
        rows.append(overlay(*erase, prompt + typed, prompt + echo))
    rows.append("Scale Factor =" + console_item(o.scale))
    return o, rows


BANNER = "CONVERT EXCELON DRILL FILE TO PDIF (PCB) - REV 3.14   3/29/96"


def convert(given, typed_lines):
    """The PDIF bytes (None after a failing hole line) and the console up to the head line."""
    o, dialog_rows = dialog(typed_lines)
    drill_path = find_without_case(given, o.input_name)
    lines = drill_lines(drill_path.read_bytes())
    tools, current, f = tool_scan(lines, side_file_format(drill_path.parent))
    console = ["=== clear screen ===", BANNER, "{{any}}", ""] + dialog_rows
    console.append(">>Reading .DRL file to find tool sizes<<")
    console += tool_summary(tools, o.mode)
    if coordinates_line(f):
        console.append(coordinates_line(f))
    count, first = lines_not_read(lines, f)
    if count:
        console.append(not_read_line(count, first))
    console.append(">>Generating .PDF file<<")
    out = Lines()
    document_head(out, o.output_name, o.mode, tools)
    try:
        hole_pass(out, lines, o.mode, tools, current, f)
    except HoleLineFailure:
        return o, out.data(), console
    drill_table(out, o.origin_x, o.origin_y, o.scale, tools)
    for row in CLOSING_ROWS:
        out.end(row)
    return o, out.data(), console


def find_without_case(root, name):
    path = root
    for part in name.split("/"):
        exact = path / part
        if exact.exists():
            path = exact
            continue
        matches = sorted(p for p in path.iterdir() if p.name.upper() == part.upper())
        path = matches[0] if matches else exact
    return path


# Generated cases ----------------------------------------------------------------------------

# The control board: tools as a CAD program defines them in the header, in inches, with feed
# and speed; holes per tool.
CONTROL_TOOLS = [
    ("0.0120", 200, 100), ("0.0150", 200, 100), ("0.0200", 180, 90), ("0.0280", 160, 80),
    ("0.0320", 150, 75), ("0.0354", 140, 70), ("0.0394", 130, 65), ("0.0420", 120, 60),
    ("0.0512", 100, 50), ("0.0625", 90, 45), ("0.1250", 60, 30), ("0.1575", 50, 25)]


def control_holes():
    """Hole positions per tool number, in ten-thousandths of an inch."""
    seed = 20240611
    holes = {t: [] for t in range(1, 13)}

    def random(limit):
        nonlocal seed
        seed = (seed * 1103515245 + 12345) % 2 ** 31
        return seed % limit

    for _ in range(96):  # vias wherever the router put them
        holes[1].append((3000 + random(34000), 2500 + random(25000)))
    for _ in range(20):
        holes[2].append((4000 + random(32000), 3000 + random(24000)))
    for k in range(20):  # axial resistors, 0.4 in between leads
        x, y = 21500 + (k % 5) * 2500, 6350 + (k // 5) * 1500
        holes[3] += [(x, y), (x + 4000, y)]
    for x0, y0 in ((6250, 24000), (12250, 24000)):  # two 14-pin packages
        holes[4] += [(x0, y0 - i * 1000) for i in range(7)]
        holes[4] += [(x0 + 3000, y0 - 6000 + i * 1000) for i in range(7)]
    for x0, y0 in ((6250, 14500), (12250, 14500)):  # two 16-pin packages
        holes[5] += [(x0, y0 - i * 1000) for i in range(8)]
        holes[5] += [(x0 + 3000, y0 - 7000 + i * 1000) for i in range(8)]
    for i in range(12):  # a two-row header, 2.54 mm pitch
        holes[6] += [(18504 + i * 1000, 27559), (18504 + i * 1000, 28559)]
    holes[7] += [(35433, 4724 + i * 1000) for i in range(20)]  # a one-row header
    holes[8] += [(3937 + (i % 6) * 1575, 3150 + (i // 6) * 2362) for i in range(12)]
    holes[9] += [(29134 + (i % 4) * 1969, 2756 + (i // 4) * 1969) for i in range(8)]
    holes[10] += [(16535 + i * 2000, 4331) for i in range(6)]
    holes[11] += [(1969, 1969), (38031, 1969), (1969, 29528), (38031, 29528)]
    holes[12] += [(20000, 1575), (20000, 29921), (1575, 15748), (38425, 15748)]
    return holes


def control_drill_file(line_end):
    lines = ["M48", ";DRILL FILE CONTROL BOARD REV C", ";FORMAT={2:4/ absolute / inch / "
             "leading zeros}", ";TYPE=PLATED", "FMAT,2", "INCH,LZ"]
    for number, (size, feed, speed) in enumerate(CONTROL_TOOLS, start=1):
        lines.append("T%02dC%sF%03dS%d" % (number, size, feed, speed))
    lines += ["%", "G90", "G05"]
    for number, positions in control_holes().items():
        lines.append("T%02d" % number)
        lines += ["X%06dY%06d" % position for position in positions]
    lines.append("M30")
    return (line_end.join(lines) + line_end).encode("ascii")


CONTROL_ANSWERS = ["CONTROL", "", "B", "N", "1000", "5000", "0.5"]

# Drill files as the CAD tools of each dialect write them (written for these cases).
DIALECT_CASES = [
    # An inch file in the style of a schematic-and-board package: M72 in the header, leading zeros
    # kept and trailing zeros dropped, so that the numbers' lengths vary.
    ("dialect_inch_leading_zeros", "BOARD.DRL", CRLF, [
        "%", "M48", ";GenerationSoftware,Board,Layout,7.2", "M72", "INCH,LZ", "T01C0.0236",
        "T02C0.0394", "T03C0.1260", "%", "G90", "T01", "X0125Y01", "X0135Y01", "X0145Y0105",
        "X02Y0205", "T02", "X0175Y0095", "X0185Y0095", "X0195Y0095", "X0205Y0095", "T03",
        "X001Y001", "X028Y001", "X028Y025", "M30"]),
    # A metric file in the style of a board tool that states its format in a comment and writes
    # modal coordinates: only the axis that changes.
    ("dialect_metric_modal", "PCB.DRL", CRLF, [
        "M48", ";Layer_Color=9474304", ";FILE_FORMAT=3:3", "METRIC,TZ", ";TYPE=PLATED",
        "T1F00S00C0.800", "T2F00S00C1.000", "T3F00S00C3.200", "%", "T01", "G05", "G90",
        "X12700Y25400", "X15240", "X17780", "Y27940", "X15240", "X12700", "T02", "X050800Y010160",
        "Y012700", "Y015240", "Y017780", "T03", "X3000Y3000", "X97000", "Y57000", "X3000", "M30"]),
    # A decimal metric file in the style of an open-source suite: the format comment, decimal
    # numbers with the trailing zeros dropped, and an oval hole as a G85 slot.
    ("dialect_decimal_metric_slots", "KIT.DRL", "\n", [
        "M48", "; DRILL file {Suite 8.0} date 2024-03-01", "; FORMAT={-:-/ absolute / metric / "
        "decimal}", "; #@! TF.FileFunction,Plated,1,2,PTH", "FMAT,2", "METRIC", "T1C0.400",
        "T2C1.020", "T3C1.200", "%", "G90", "G05", "T1", "X112.395Y-73.66", "X118.11Y-80.01",
        "X125.73Y-80.01", "T2", "X100.33Y-91.44", "X102.87Y-91.44", "X105.41Y-91.44", "T3",
        "X135.2Y-85.5G85X135.2Y-83.1", "X140.Y-85.5G85X142.4Y-85.5", "T0", "M30"]),
    # A file without any header in the style of an older layout package: leading zeros present,
    # trailing zeros dropped, tools only selected.
    ("dialect_headerless_leading_zeros", "OLDPCB.DRL", CRLF, [
        "T01", "X01Y01", "X0115Y01", "X013Y01", "X0145Y012", "T02", "X0205Y0075", "X021Y0075",
        "X0215Y00825", "M30"]),
    # Tools defined only in comments, in mils and in mm, in the style of a large package that
    # keeps the digit format in a side file; every number written in full (2.4 inch).
    ("dialect_comment_tools", "ART.DRL", CRLF, [
        ";LEADER: 12", ";HEADER:", ";CODE  : ASCII", ";FILE  : art-1-2.drl for layers TOP and BOTTOM",
        ";T1 Holesize 1. = 35.000000 Tolerance = +0.000000/-0.000000 PLATED MILS Quantity = 4",
        ";T2 Holesize 2. = 3.200000 Tolerance = +0.000000/-0.000000 NON_PLATED MM Quantity = 2",
        "%", "G90", "T01", "X001500Y001500", "X002500Y001500", "X003500Y001500",
        "X004500Y001500", "T02", "X000500Y000500", "X009500Y000500", "M30"]),
    # A metric file whose format is stated only in a comment in the style of a large package.
    ("dialect_format_comment_mm", "PLANT.DRL", CRLF, [
        "; Format : 3.3 / Absolute / MM / Leading", "; Contents : Thru / Drill", "M48", "T01C0.500",
        "T02C1.100", "%", "T01", "X025400Y012700", "X027940Y012700", "T02", "X050800Y-006350",
        "M30"]),
    # Repeats and signs, in the style of a drilling-machine program: R repeats the hole before.
    ("dialect_repeats_and_signs", "PANEL.DRL", CRLF, [
        "M48", "INCH,TZ", "T1C0.040", "T2C0.125", "%", "T1", "X+10000Y+10000", "R09X+1000",
        "X-20000Y-5000", "R4Y-01000", "T2", "X5000Y5000", "R1X90000", "M30"]),
    # Metric at eight digits without a stated digit count, in the style of a router program: M71
    # alone, and lines that begin with Y.
    ("dialect_metric_eight_digits", "ROUTE.DRL", CRLF, [
        "M48", "M71", "T01C0.9", "%", "T01", "X00254000Y00127000", "Y00254000", "X00508000",
        "Y00127000", "M30"]),
]


def dialect_drill_file(line_end, lines):
    return (line_end.join(lines) + line_end).encode("ascii")


def write_case(name, drill_name, drill_data, typed_lines):
    case = CASES / name
    given, after = case / "given", case / "after"
    for folder in (given, after):
        folder.mkdir(parents=True, exist_ok=True)
        for old in folder.iterdir():
            old.unlink()
    (given / drill_name).write_bytes(drill_data)
    (after / drill_name).write_bytes(drill_data)
    (case / "answers.txt").write_text("".join(line + "\n" for line in typed_lines))
    options, pdif, console = convert(given, typed_lines)
    (after / options.output_name).write_bytes(pdif)
    (case / "expected.console").write_text("".join(row + "\n" for row in console))


def generate():
    write_case("realistic_board_mode_b", "CONTROL.DRL", control_drill_file(CRLF), CONTROL_ANSWERS)
    write_case("realistic_board_unix_line_ends", "CONTROL.DRL", control_drill_file("\n"),
               CONTROL_ANSWERS)
    write_case("example_board", "BOARD.DRL", (EXAMPLES / "BOARD.DRL").read_bytes(),
               ["BOARD", "", "", "N", "", "", ""])
    for name, drill_name, line_end, lines in DIALECT_CASES:
        write_case(name, drill_name, dialect_drill_file(line_end, lines),
                   [drill_name.split(".")[0], "", "B", "N", "", "", ""])


def write_expected(name):
    """Writes after/ and expected.console of a case whose given/ files and answers.txt were
    written by hand; after/ also keeps every given file, as the run leaves them."""
    case = CASES / name
    given, after = case / "given", case / "after"
    typed_lines = (case / "answers.txt").read_text().split("\n")
    after.mkdir(exist_ok=True)
    for old in after.iterdir():
        old.unlink()
    for kept in given.iterdir():
        (after / kept.name).write_bytes(kept.read_bytes())
    options, pdif, console = convert(given, typed_lines)
    (after / options.output_name).write_bytes(pdif)
    (case / "expected.console").write_text("".join(row + "\n" for row in console))
    for close_call in CLOSE_CALLS:
        print("%s: an arc comes close to a rounding step: %s %r" % ((name,) + close_call))
    CLOSE_CALLS.clear()


def check():
    """Recomputes each case and reports every place where its expected files disagree."""
    problems = 0
    for case in sorted(p for p in CASES.iterdir() if (p / "answers.txt").exists()):
        typed = (case / "answers.txt").read_text().split("\n")
        options, pdif, console = convert(case / "given", typed)
        after = case / "after"
        pdif_name = find_without_case(case / "given", options.output_name).relative_to(
            case / "given")
        candidates = [after / pdif_name, after / "RECEIVED.PDF"]
        found = [p for p in candidates if p.exists()]
        if not found:
            if not options.database:
                print("%s: no PDIF file in after/" % case.name)
                problems += 1
        elif found[0].read_bytes() != pdif:
            print("%s: %s differs from the reference" % (case.name, found[0].relative_to(case)))
            problems += 1
        expected_console = (case / "expected.console").read_text().split("\n")
        if expected_console[:len(console)] != console:
            print("%s: the console up to the head line differs from the reference" % case.name)
            problems += 1
    print("%d problem(s)" % problems)
    return problems == 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--check"]:
        sys.exit(0 if check() else 1)
    if sys.argv[1:2] == ["--write"]:
        for name in sys.argv[2:]:
            write_expected(name)
        sys.exit(0)
    generate()
