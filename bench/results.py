#!/usr/bin/env python3
"""The table bench/run ends with: reads the benchmark scripts' output (files
named on the command line) and prints one row per line of the form

  RESULT {"measure": "...", "app": N, "reference": N, "unit": "ms|µs|MiB|MB/s",
          "goal": "<=" or ">=", "limit": N}

with the ratio app/reference and whether the goal (ratio <= or >= limit)
holds. A line may add "note": a measured limit that stops the goal on this
machine, and why; notes of goals that fall short are printed under the table.
A line "NOTE text" is printed under the table whatever the results: how a
script had to run its references (once, however often it was said).
Lines that say a script was not found or failed are repeated there too, and
so is the name of a file (a script's output, NAME.log) with no RESULT line."""

import json
import os
import sys

PREFIX = "RESULT "
NOTE = "NOTE "
FIELDS = ("measure", "app", "reference", "unit", "goal", "limit")


def parse(line):
    """The result a line carries, or a diagnostic text why it carries none."""
    try:
        result = json.loads(line[len(PREFIX):])
    except json.JSONDecodeError as error:
        return None, f"unreadable RESULT line ({error.msg}): {line.strip()}"
    missing = [name for name in FIELDS if name not in result]
    if missing:
        return None, f"RESULT line without {', '.join(missing)}: {line.strip()}"
    if result["goal"] not in ("<=", ">="):
        return None, f"RESULT line with goal {result['goal']!r}, not '<=' or '>=': {line.strip()}"
    try:
        for name in ("app", "reference", "limit"):
            result[name] = float(result[name])
    except (TypeError, ValueError):
        return None, f"RESULT line with a value that is not a number: {line.strip()}"
    if result["reference"] <= 0:
        return None, f"RESULT line with a reference of {result['reference']:g}: {line.strip()}"
    return result, None


def number(value):
    return f"{value:.0f}" if abs(value) >= 100 else f"{value:.3g}"


def rows(results):
    for result in results:
        ratio = result["app"] / result["reference"]
        holds = ratio <= result["limit"] if result["goal"] == "<=" else ratio >= result["limit"]
        yield (result["measure"], f"{number(result['app'])} {result['unit']}",
               f"{number(result['reference'])} {result['unit']}", f"{ratio:.2f}",
               f"{result['goal']} {result['limit']:g}", "holds" if holds else "short"), holds


def main(paths):
    results, remarks, said_notes = [], [], []
    for path in paths:
        name = os.path.splitext(os.path.basename(path))[0]
        found, said = 0, False
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith(NOTE):
                    if line[len(NOTE):].strip() not in said_notes:
                        said_notes.append(line[len(NOTE):].strip())
                elif line.startswith(PREFIX):
                    found += 1
                    result, problem = parse(line)
                    if result:
                        results.append(result)
                    else:
                        remarks.append(problem)
                elif line.startswith(f"{name}: ") and line.rstrip().endswith((" not found", " failed")):
                    remarks.append(line.rstrip())
                    said = True
        if not found and not said:
            remarks.append(f"{name}: printed no RESULT lines")
    header = ("measure", "app", "reference", "ratio", "goal", "result")
    table = [(row, holds) for row, holds in rows(results)]
    widths = [max(len(header[i]), *(len(row[i]) for row, _ in table)) for i in range(len(header))]
    print("  ".join(text.ljust(width) for text, width in zip(header, widths)).rstrip())
    print("  ".join("-" * width for width in widths))
    for row, _ in table:
        print("  ".join(text.ljust(width) if i == 0 else text.rjust(width)
                        for i, (text, width) in enumerate(zip(row, widths))).rstrip())
    notes = [f"{result['measure']}: {result['note']}"
             for result, (_, holds) in zip(results, table) if not holds and result.get("note")]
    for text in said_notes + notes + remarks:
        print(text)
    if not results:
        print("no RESULT lines")


if __name__ == "__main__":
    main(sys.argv[1:])
