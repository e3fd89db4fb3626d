#!/usr/bin/env python3
"""Compares the library's rule verdicts with the authority's (tools/rule_oracle.sh) per document.

Both inputs are verdict files (format 1, UTF-8, one record per line, '#' starts a comment):

    document PATH                  starts a document; PATH is the rest of the line
    finding ROW SEVERITY COUNT     ROW = stage:NNN:CODE (cen:064:BR-CO-04), SEVERITY = error or
                                   warning, COUNT = number of failed elements (1 or more); one
                                   finding per row and document
    failure STAGE ROW MESSAGE      the rules could not be evaluated: STAGE is cen, ksa or "-"
                                   (before any rule, e.g. unreadable XML), ROW the rule being
                                   evaluated or "-"; MESSAGE is free text

The oracle writes a failure when the authority's stylesheet stops with an error (it then has no
findings for that stage, but it still runs the other stage); the library stops at its first
failure, so the stages after a library failure are not compared.

A difference is one of these kinds, keyed by a rule:
    oracle-only      the authority reports ROW, the library does not
    library-only     the library reports ROW, the authority does not
    severity         both report ROW with different severities
    count            both report ROW, at a different number of elements (only with --counts)
    oracle-failure   the authority's stylesheet failed at ROW, the library evaluated the stage
    library-failure  the library failed at ROW, the authority evaluated the stage
    failure-rule     both failed in the stage, at different rules (keyed by the oracle's ROW)

Known differences (--known FILE): one per line, whitespace-separated:
    KIND  RULE  DOCUMENTS  REASON...
RULE is a full row id (ksa:002:BR-KSA-98), a code (BR-KSA-98, matching every row with that code)
or "*"; DOCUMENTS is a glob over document paths ("*" for all). A difference that matches a row
is expected; any other difference fails the comparison (exit status 1), and so does a difference
that two rows match, a row that matches no difference of any set compared (stale), a row given
twice, or a kind not listed above.

Rows the library has not built: the library's file names them in a comment line
"# unbuilt ROW ROW ..." (written by rules_dump). Every row is built, so such a line fails the
comparison: the rows it names would otherwise go unchecked.

Each --set names one pair of verdict files (the oracle's and the library's over the same
documents) and the label its summary line gets; the known differences are matched over all sets
together, so that a row is stale only when no set uses it.

Usage: compare_verdicts.py --set LABEL ORACLE LIBRARY [--set ...] [--known FILE] [--counts]
"""
import argparse
import fnmatch
import re
import sys

STAGES = ("cen", "ksa")
KINDS = ("oracle-only", "library-only", "severity", "count", "oracle-failure", "library-failure",
         "failure-rule")
ROW = re.compile(r"(cen|ksa):[0-9]{3}:\S+")


class Doc:
    def __init__(self):
        self.findings = {}   # row -> (severity, count)
        self.failures = {}   # stage -> row ("-" stage for a failure before any rule)


def read(path, unbuilt=None):
    docs, order, cur = {}, [], None
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if unbuilt is not None and line.startswith("# unbuilt"):
                unbuilt.update(line.split()[2:])
                continue
            if not line or line.startswith("#"):
                continue
            word, _, rest = line.partition(" ")
            if word == "document":
                if rest in docs:
                    sys.exit("%s:%d: document %s given twice" % (path, n, rest))
                cur = docs[rest] = Doc()
                order.append(rest)
            elif cur is None:
                sys.exit("%s:%d: record before the first document" % (path, n))
            elif word == "finding":
                parts = rest.split(" ")
                if (len(parts) != 3 or not ROW.fullmatch(parts[0]) or parts[1] not in ("error", "warning")
                        or not parts[2].isdigit() or int(parts[2]) < 1):
                    sys.exit("%s:%d: malformed finding: %s" % (path, n, line))
                if parts[0] in cur.findings:
                    sys.exit("%s:%d: second finding of %s in one document" % (path, n, parts[0]))
                cur.findings[parts[0]] = (parts[1], int(parts[2]))
            elif word == "failure":
                parts = rest.split(" ", 2)
                if len(parts) < 2 or parts[0] not in STAGES + ("-",) or not (parts[1] == "-" or ROW.fullmatch(parts[1])):
                    sys.exit("%s:%d: malformed failure: %s" % (path, n, line))
                cur.failures.setdefault(parts[0], parts[1])
            else:
                sys.exit("%s:%d: unknown record: %s" % (path, n, line))
    return docs, order


def stage_of(row):
    return row.split(":", 1)[0]


def code_of(row):
    return row.split(":", 2)[-1]


def differences(oracle, library, counts):
    """Yields (kind, row) for one document."""
    if "-" in oracle.failures or "-" in library.failures:
        if not ("-" in oracle.failures and "-" in library.failures):
            side = "oracle-failure" if "-" in oracle.failures else "library-failure"
            yield side, (oracle if side == "oracle-failure" else library).failures["-"]
        return
    for stage in STAGES:
        o_fail, l_fail = oracle.failures.get(stage), library.failures.get(stage)
        if o_fail and l_fail:
            if o_fail != l_fail:
                yield "failure-rule", o_fail
        elif o_fail:
            yield "oracle-failure", o_fail
        elif l_fail:
            yield "library-failure", l_fail
        else:
            o_rows = {r: v for r, v in oracle.findings.items() if stage_of(r) == stage}
            l_rows = {r: v for r, v in library.findings.items() if stage_of(r) == stage}
            for row in sorted(set(o_rows) | set(l_rows)):
                if row not in l_rows:
                    yield "oracle-only", row
                elif row not in o_rows:
                    yield "library-only", row
                elif o_rows[row][0] != l_rows[row][0]:
                    yield "severity", row
                elif counts and o_rows[row][1] != l_rows[row][1]:
                    yield "count", row
        if l_fail:
            return  # the library stops at its first failure: later stages were never run


def read_known(path):
    rows = []
    if not path:
        return rows
    with open(path, encoding="utf-8") as f:
        for n, raw in enumerate(f, 1):
            line = raw.strip()
            if not line or line.startswith("#"):
                continue
            parts = line.split(None, 3)
            if len(parts) < 4:
                sys.exit("%s:%d: expected KIND RULE DOCUMENTS REASON" % (path, n))
            if parts[0] not in KINDS:
                sys.exit("%s:%d: unknown kind of difference: %s" % (path, n, parts[0]))
            twice = next((r for r in rows if (r["kind"], r["rule"], r["docs"]) == tuple(parts[:3])), None)
            if twice:
                sys.exit("%s:%d: the difference of line %d given again" % (path, n, twice["line"]))
            rows.append({"line": n, "kind": parts[0], "rule": parts[1], "docs": parts[2],
                         "reason": parts[3], "used": 0})
    return rows


def matches(known, kind, row, doc):
    rule = known["rule"]
    return (known["kind"] == kind and fnmatch.fnmatchcase(doc, known["docs"])
            and (rule == "*" or rule == row or (":" not in rule and rule == code_of(row))))


def compare(label, oracle_path, library_path, known, counts):
    """Compares one pair of verdict files; returns the number of unexpected differences."""
    oracle, order = read(oracle_path)
    unbuilt = set()
    library, _ = read(library_path, unbuilt)
    label = label + ": " if label else ""
    if not order:
        print("%sthe oracle's file %s judges no document" % (label, oracle_path))
        return 1
    missing = [d for d in order if d not in library]
    extra = [d for d in library if d not in oracle]
    for d in missing:
        print("MISSING  %s: no library verdict" % d)
    for d in extra:
        print("EXTRA    %s: no oracle verdict" % d)
    for row in sorted(unbuilt):
        print("UNBUILT  %s: the library did not evaluate the row" % row)

    expected = unexpected = agreed = 0
    used_here = set()  # lines of the table this set uses
    for doc in order:
        if doc not in library:
            continue
        diffs = list(differences(oracle[doc], library[doc], counts))
        if not diffs:
            agreed += 1
        for kind, row in diffs:
            hits = [k for k in known if matches(k, kind, row, doc)]
            for hit in hits:
                hit["used"] += 1
                used_here.add(hit["line"])
            if len(hits) == 1:
                expected += 1
            elif hits:
                unexpected += 1
                print("OVERLAP  %-15s %-28s %s: lines %s of the table" % (kind, row, doc, ", ".join(str(k["line"]) for k in hits)))
            else:
                unexpected += 1
                print("DIFF     %-15s %-28s %s" % (kind, row, doc))
    failed = unexpected + len(missing) + len(extra) + len(unbuilt)
    print("%s%d documents compared, %d agree; %d known differences (%d table rows used), %d unexpected"
          % (label, len(order) - len(missing), agreed, expected, len(used_here), failed))
    return failed


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--set", nargs=3, action="append", required=True, metavar=("LABEL", "ORACLE", "LIBRARY"),
                    help="one pair of verdict files and the label of its summary")
    ap.add_argument("--known")
    ap.add_argument("--counts", action="store_true", help="also compare the number of failed elements")
    args = ap.parse_args()

    known = read_known(args.known)
    failed = 0
    for label, oracle_path, library_path in args.set:
        failed += compare(label, oracle_path, library_path, known, args.counts)
    for k in known:
        if not k["used"]:
            failed += 1
            print("STALE    known difference on line %d (%s %s %s) matches no difference"
                  % (k["line"], k["kind"], k["rule"], k["docs"]))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
