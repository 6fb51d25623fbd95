#!/usr/bin/env bash
# Checks that no source of the system turns text into a number or a number
# into text through the process locale (users run pt_BR.UTF-8, where the C
# library reads and writes a decimal comma).  Refused outside platform/text,
# in the system, its tools and its tests (the benchmarks print for people):
#   - strtod, strtof, strtold, atof, std::stod, std::stof, std::stold;
#   - printf/scanf-family formats with a floating conversion (%f %g %e %a),
#     except "%.0f", which writes no decimal point;
#   - numbers through iostreams: any >> from a stream, a << of a floating
#     value or manipulator, std::to_string of a floating value, and
#     std::locale::global, imbue or a named std::locale;
# Use text/numbers.h (readDecimal, readInteger, decimalText, significantText)
# or text/format.h (formatFixed with '.') instead.  A line proven safe may
# carry the marker comment "// locale-safe: <why>".
# Prints file:line and what was found, and exits 1 when anything was.
set -euo pipefail
cd "$(dirname "$0")/.."
files=$(git ls-files -- 'platform/*.cpp' 'platform/*.h' 'src/*.cpp' 'src/*.h' 'erp/*.cpp' 'erp/*.h' \
  'host/*.cpp' 'host/*.h' 'tools/*.cpp' 'tools/*.h' 'tests/*.cpp' 'tests/*.h' | grep -v '^platform/text/')
# shellcheck disable=SC2086
if ! /usr/bin/python3 - $files <<'PY'
import re, sys

# Sources that run only in the "C" locale, each with the reason; a line of
# theirs is listed as file plus the text it holds.
KNOWN = {
    ("erp/pg_demo.cpp", "\"%.15g\""): "COPY rows of est026-erp, a program that never sets a locale",
    ("tools/est026-erp/main.cpp", "<< secs"): "a time for people; streams keep the classic locale",
    ("platform/sheet/sheet.cpp", "std::to_string(width)"): "an error message for people",
}

def strip(text):
    """The text without comments (line breaks kept) and, apart, with string
    and character literals blanked too."""
    code, blank = [], []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            keep = "\n" * text.count("\n", i, j)
            code.append(keep); blank.append(keep); i = j
        elif c in "\"'":
            m = re.match(r"R\"([^(]*)\(", text[i - 1:i + 20]) if i and text[i - 1] == "R" and c == "\"" else None
            if m:
                end = text.find(")" + m.group(1) + "\"", i)
                j = n if end < 0 else end + len(m.group(1)) + 2
            else:
                j = i + 1
                while j < n and text[j] != c and text[j] != "\n":
                    j += 2 if text[j] == "\\" else 1
                j += 1
            lit = text[i:j]
            code.append(lit)
            blank.append(c + re.sub(r"[^\n]", " ", lit[1:-1]) + c if len(lit) >= 2 else lit)
            i = j
        else:
            code.append(c); blank.append(c); i += 1
    return "".join(code), "".join(blank)

PARSE = re.compile(r"\b(strtod|strtof|strtold|atof)\s*\(|\b(?:std::)?sto(d|f|ld)\s*\(")
PRINTF = re.compile(r"\b(v?s?n?printf|fprintf|v?sscanf|fscanf|scanf)\s*\(")
CONV = re.compile(r"%([-+ #0']*)(\d+|\*)?(\.(\d+|\*))?(hh|h|ll|l|L|q|j|z|t)?([a-zA-Z%])")
LOCALE = re.compile(r"std::locale::global\s*\(|\.imbue\s*\((?!\s*std::locale::classic\s*\(\s*\)\s*\))|std::locale\s*\(\s*\"")
STREAM_DECL = re.compile(r"std::(?:basic_)?(?:i|o|io)?(?:string|f)?stream\b\s*&?\s*(\w+)")
INT_CAST = re.compile(r"^\s*(static_cast<\s*(const\s+)?(unsigned\s+)?(long\s+long|long|int|short|char|size_t|u?int\d+_t|std::u?int\d+_t|qint64)\s*>|\(\s*(unsigned\s+)?(long\s+long|long|int|size_t|u?int\d+_t)\s*\))")
FLOATISH = re.compile(r"(?<![\w.])(\d+\.\d*|\.\d+|\d+[eE][-+]?\d+)(?![\w.])|std::(fixed|scientific|setprecision|hexfloat|defaultfloat|showpoint)\b"
                      r"|\.(asFloat|toDouble|asDateTime|toDateTime|asCurrency)\s*\(|static_cast<\s*(long\s+double|double|float)\s*>|\(\s*(double|float)\s*\)")

def operands(chain):
    """The operands of a << chain, split at top level."""
    out, depth, cur, i = [], 0, "", 0
    while i < len(chain):
        c = chain[i]
        if c in "([{": depth += 1
        elif c in ")]}": depth -= 1
        if depth == 0 and chain.startswith("<<", i):
            out.append(cur); cur = ""; i += 2; continue
        cur += c; i += 1
    out.append(cur)
    return out

NOT_TYPES = {"return", "else", "case", "throw", "delete", "new", "goto", "sizeof", "co_return", "co_yield", "and", "or", "not"}

def declared_floating(text, name, at):
    """Whether the nearest declaration of `name` before `at` is of a floating type."""
    last = None
    for d in re.finditer(r"\b([A-Za-z_][\w:<>]*)\s*[&*]*\s+" + re.escape(name) + r"\s*[=;,)\[{(]", text[:at]):
        if d.group(1) not in NOT_TYPES:
            last = d.group(1)
    return last in ("double", "float")

def floating(expr, text, at):
    """Whether an operand written at `at` of `text` is a floating value."""
    if INT_CAST.match(expr):
        return False
    if FLOATISH.search(expr):
        return True
    return any(declared_floating(text, v, at) for v in re.findall(r"(?<![\w.>:])([A-Za-z_]\w*)\b(?!\s*[(.\[]|\s*->|::)", expr))

bad = 0
def report(path, line, what):
    global bad
    bad += 1
    print(f"{path}:{line}: {what}", file=sys.stderr)

for path in sys.argv[1:]:
    original = open(path, encoding="utf-8", errors="replace").read()
    lines = original.split("\n")
    code, blank = strip(original)
    code_lines, blank_lines = code.split("\n"), blank.split("\n")
    safe = {k + 1 for k, l in enumerate(lines) if "// locale-safe:" in l}
    known = {k + 1 for k, l in enumerate(lines) for (f, t) in KNOWN if f == path and t in l}
    skip = safe | known
    streams = set(STREAM_DECL.findall(blank)) | {"std::cout", "std::cerr", "std::clog"}
    offsets = [0]
    for l in blank_lines:
        offsets.append(offsets[-1] + len(l) + 1)
    for no, (c, b) in enumerate(zip(code_lines, blank_lines), 1):
        if no in skip:
            continue
        for m in PARSE.finditer(b):
            report(path, no, f"{m.group(0).rstrip('( ')} reads numbers in the process locale: use text::readDecimal")
        for m in LOCALE.finditer(b):
            report(path, no, f"{m.group(0).strip()} makes streams follow a locale")
        for m in PRINTF.finditer(b):
            fmt = re.match(r'[^"]*?"((?:[^"\\]|\\.)*)"', c[m.end():])
            for conv in CONV.finditer(fmt.group(1) if fmt else ""):
                flags, _, dot, prec, _, kind = conv.groups()
                if kind in "eEfFgGaA" and not (kind == "f" and prec == "0" and not set(flags) & set("#'")):
                    report(path, no, f"{m.group(1)} with {conv.group(0)} writes or reads the locale decimal point: "
                           "use text::decimalText, text::significantText or text::formatFixed")
        for s in streams:
            if re.search(r"(?<![\w:])" + re.escape(s) + r"\s*>>", b):
                report(path, no, f"{s} >> reads through the stream locale: read the text, then text::readDecimal/readInteger")
        for m in re.finditer(r"\bstd::to_string\s*\(", b):
            depth, j = 1, m.end()
            while j < len(b) and depth:
                depth += {"(": 1, ")": -1}.get(b[j], 0); j += 1
            if floating(b[m.end():j - 1], blank, offsets[no - 1] + m.start()):
                report(path, no, "std::to_string of a floating value writes the locale decimal point: use text::decimalText")
    # << chains that start at a stream, statement by statement
    text_b = blank
    for m in re.finditer(r"(?<![\w:])(" + "|".join(re.escape(s) for s in streams) + r")\s*<<([^;]*);", text_b):
        pos = m.start(2)
        for op in operands(m.group(2)):
            at = pos
            pos += len(op) + 2
            if floating(op, text_b, at):
                line = text_b.count("\n", 0, at + len(op) - len(op.lstrip())) + 1
                if line not in skip:
                    report(path, line, f"{m.group(1)} << {op.strip()}: a number through a stream; write it with text::decimalText")
sys.exit(1 if bad else 0)
PY
then
  echo "numbers: use text/numbers.h, not the process locale (see the list above)" >&2
  exit 1
fi
echo "numbers: no locale-dependent number conversion outside platform/text"
