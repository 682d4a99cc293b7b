#!/usr/bin/env python3
"""An independent, plain reimplementation of the conversion, used to write the expected files of
the larger whole-run cases, and to cross-check the hand-written small ones.

It knows only what those cases need: a dialog answered without refusals, the tool scan (lines
ended by CR, LF or CR LF; a tool line without "C" only selects its tool), the tool summary, the
PDIF document skeleton with its time stamp fixed at 7 September 1998 15:05:10, the hole records,
and the drill table. Numbers are single precision; expressions are evaluated in extended
precision (64-bit significand) and rounded to single precision when stored, done here exactly
with fractions.

    make_expected.py          writes the generated cases (drill files, after/, expected.console)
    make_expected.py --check  recomputes every case's PDIF file and the console up to the
                              ">>Generating .PDF file<<" line, and reports where the case differs
"""

import decimal
import math
import pathlib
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


def tool_scan(lines):
    tools = [Tool() for _ in range(501)]
    current = Fraction(0)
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
                v = text_value(diameter_text)
                row.diameter = floor_single(extended(extended(v * 1000) + Fraction(1, 2)))
                d = row.diameter
                radius = d / 2 if d == 2 * math.floor(d / 2) else (d + 1) / 2
                row.radius = trimmed(single(radius))
            else:
                # A bare tool line only selects its tool.
                diameter_text = tool_text
                if not named_before:
                    row.diameter = Fraction(0)
                    row.radius = "0"
            row.layer = QUOTE + "XCL" + trimmed(current) + QUOTE
            text = diameter_text
        if text.startswith("X"):
            row = tools[round_to_index(current)]
            row.holes = single(row.holes + 1)
    return tools, current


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


def hole_pass(out, lines, mode, tools, current):
    layer_line = ""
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
        if text.startswith("X"):
            rest = text[1:]
            p = rest.find("Y") + 1
            if p - 2 < 0 or len(rest) - p < 1:
                raise HoleLineFailure(line)
            x = rest[:p - 2].lstrip("0") or "0"
            y = rest[p:][:-1].lstrip("0") or "0"
            tool = tools[round_to_index(current)]
            if mode in "HB":
                out.end("{C " + x + " " + y + " " + tool.radius + "}")
            if mode in "TB":
                out.end(LABEL_LAYER)
                out.end("{T " + QUOTE + trimmed(current) + QUOTE + " " + x + " " + y + "}")
            if mode in "HB":
                out.end(layer_line)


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
    tools, current = tool_scan(lines)
    console = ["=== clear screen ===", BANNER, "{{any}}", ""] + dialog_rows
    console.append(">>Reading .DRL file to find tool sizes<<")
    console += tool_summary(tools, o.mode)
    console.append(">>Generating .PDF file<<")
    out = Lines()
    document_head(out, o.output_name, o.mode, tools)
    try:
        hole_pass(out, lines, o.mode, tools, current)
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
    generate()
