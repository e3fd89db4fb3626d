#!/usr/bin/env python3
"""Compares the library's rule verdicts with the authority's (tools/rule_oracle.sh) per document.

Both inputs are verdict files (format 1, UTF-8, one record per line, '#' starts a comment):

    document PATH                  starts a document; PATH is the rest of the line
    finding ROW SEVERITY COUNT     ROW = stage:NNN:CODE (cen:064:BR-CO-04), SEVERITY = error or
                                   warning, COUNT = number of failed elements (1 or more)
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
is expected; any other difference fails the comparison (exit status 1).

Rows the library has not built yet: the library's file names them in a comment line
"# unbuilt ROW ROW ..." (written by rules_dump). Such a row is never evaluated, so it is left
out of the comparison on both sides; the summary says how many rows and oracle findings that
left out. The comparison tightens by itself as rows get built.

Usage: compare_verdicts.py --oracle FILE --library FILE [--known FILE] [--counts] [--label TEXT]
"""
import argparse
import fnmatch
import sys

STAGES = ("cen", "ksa")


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
                if len(parts) != 3 or parts[1] not in ("error", "warning") or not parts[2].isdigit():
                    sys.exit("%s:%d: malformed finding: %s" % (path, n, line))
                cur.findings[parts[0]] = (parts[1], int(parts[2]))
            elif word == "failure":
                parts = rest.split(" ", 2)
                if len(parts) < 2 or parts[0] not in STAGES + ("-",):
                    sys.exit("%s:%d: malformed failure: %s" % (path, n, line))
                cur.failures.setdefault(parts[0], parts[1])
            else:
                sys.exit("%s:%d: unknown record: %s" % (path, n, line))
    return docs, order


def stage_of(row):
    return row.split(":", 1)[0]


def code_of(row):
    return row.split(":", 2)[-1]


def without_rows(doc, rows):
    """The document with the findings and failures of `rows` left out, and how many were."""
    if not rows:
        return doc, 0
    kept = Doc()
    kept.findings = {r: v for r, v in doc.findings.items() if r not in rows}
    kept.failures = {s: r for s, r in doc.failures.items() if r not in rows}
    return kept, len(doc.findings) - len(kept.findings) + len(doc.failures) - len(kept.failures)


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
            rows.append({"line": n, "kind": parts[0], "rule": parts[1], "docs": parts[2],
                         "reason": parts[3], "used": 0})
    return rows


def matches(known, kind, row, doc):
    rule = known["rule"]
    return (known["kind"] == kind and fnmatch.fnmatchcase(doc, known["docs"])
            and (rule == "*" or rule == row or (":" not in rule and rule == code_of(row))))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--oracle", required=True)
    ap.add_argument("--library", required=True)
    ap.add_argument("--known")
    ap.add_argument("--counts", action="store_true", help="also compare the number of failed elements")
    ap.add_argument("--label", default="")
    args = ap.parse_args()

    oracle, order = read(args.oracle)
    unbuilt = set()
    library, _ = read(args.library, unbuilt)
    known = read_known(args.known)
    missing = [d for d in order if d not in library]
    extra = [d for d in library if d not in oracle]
    for d in missing:
        print("MISSING  %s: no library verdict" % d)
    for d in extra:
        print("EXTRA    %s: no oracle verdict" % d)

    expected = unexpected = agreed = skipped = 0
    for doc in order:
        if doc not in library:
            continue
        oracle_doc, left_out = without_rows(oracle[doc], unbuilt)
        skipped += left_out
        diffs = list(differences(oracle_doc, library[doc], args.counts))
        if not diffs:
            agreed += 1
        for kind, row in diffs:
            hit = next((k for k in known if matches(k, kind, row, doc)), None)
            if hit:
                hit["used"] += 1
                expected += 1
            else:
                unexpected += 1
                print("DIFF     %-15s %-28s %s" % (kind, row, doc))
    # A row whose documents are all in the other verdict file is not stale here.
    for k in known:
        if not k["used"] and any(fnmatch.fnmatchcase(d, k["docs"]) for d in order):
            print("UNUSED   known difference on line %d (%s %s %s)" % (k["line"], k["kind"], k["rule"], k["docs"]))
    label = args.label + ": " if args.label else ""
    print("%s%d documents compared, %d agree; %d known differences (%d table rows used), %d unexpected"
          % (label, len(order) - len(missing), agreed, expected, sum(1 for k in known if k["used"]),
             unexpected + len(missing) + len(extra)))
    if unbuilt:
        print("%s%d rows not built in the library were not compared (%d oracle findings and failures left out)"
              % (label, len(unbuilt), skipped))
    return 1 if unexpected or missing or extra else 0


if __name__ == "__main__":
    sys.exit(main())
