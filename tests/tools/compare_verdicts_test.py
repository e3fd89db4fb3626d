#!/usr/bin/env python3
"""The conformance comparison fails on what it must not let pass: differences outside the table,
stale or repeated table rows, malformed or contradictory verdict lines, rows left unbuilt,
missing documents and an oracle that judged nothing."""
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "compare_verdicts.py")

HEADER = "# zerqana rule verdicts 1\n"
ORACLE = HEADER + """document a.xml
finding cen:064:BR-CO-04 error 1
finding ksa:002:BR-KSA-98 warning 1
document b.xml
"""


class CompareVerdicts(unittest.TestCase):
    def run_tool(self, oracle, library, known="", extra_sets=()):
        with tempfile.TemporaryDirectory() as d:
            def put(name, text):
                path = os.path.join(d, name)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
                return path
            args = [sys.executable, TOOL, "--known", put("known.txt", known),
                    "--set", "one", put("o1", oracle), put("l1", library)]
            for i, (o, l) in enumerate(extra_sets):
                args += ["--set", "set%d" % i, put("o%d" % (i + 2), o), put("l%d" % (i + 2), l)]
            p = subprocess.run(args, capture_output=True, text=True)
            return p.returncode, p.stdout + p.stderr

    def test_equal_verdicts_pass(self):
        rc, out = self.run_tool(ORACLE, ORACLE)
        self.assertEqual(rc, 0, out)
        self.assertIn("2 documents compared, 2 agree; 0 known differences (0 table rows used), 0 unexpected", out)

    def test_each_fault_fails(self):
        cases = {
            "a finding the library misses": ORACLE.replace("finding ksa:002:BR-KSA-98 warning 1\n", ""),
            "another severity": ORACLE.replace("BR-KSA-98 warning", "BR-KSA-98 error"),
            "a document missing": ORACLE.replace("document b.xml\n", ""),
            "an extra document": ORACLE + "document c.xml\n",
            "a row of no stage": ORACLE.replace("ksa:002:BR-KSA-98", "KSA:002:BR-KSA-98"),
            "a bare code": ORACLE.replace("ksa:002:BR-KSA-98", "BR-KSA-98"),
            "a count of zero": ORACLE.replace("BR-CO-04 error 1", "BR-CO-04 error 0"),
            "one row twice": ORACLE.replace("error 1\n", "error 1\nfinding cen:064:BR-CO-04 warning 1\n"),
            "a failure at no row": ORACLE.replace("document b.xml\n", "document b.xml\nfailure cen BR-43 boom\n"),
            "rows left unbuilt": "# unbuilt ksa:002:BR-KSA-98\n" + ORACLE,
        }
        for name, library in cases.items():
            with self.subTest(name):
                rc, out = self.run_tool(ORACLE, library)
                self.assertNotEqual(rc, 0, out)

    def test_an_oracle_that_judged_nothing_fails(self):
        rc, out = self.run_tool(HEADER, HEADER)
        self.assertNotEqual(rc, 0, out)

    def test_known_rows(self):
        library = ORACLE.replace("finding ksa:002:BR-KSA-98 warning 1\n", "")
        row = "oracle-only ksa:002:BR-KSA-98 a.xml a reason\n"
        rc, out = self.run_tool(ORACLE, library, row)
        self.assertEqual(rc, 0, out)
        self.assertIn("1 known differences (1 table rows used), 0 unexpected", out)
        # Used by a later set only: not stale.
        rc, out = self.run_tool(ORACLE, ORACLE, row, extra_sets=[(ORACLE, library)])
        self.assertEqual(rc, 0, out)
        refused = {
            "stale": row + "library-only cen:064:BR-CO-04 *.xml never happens\n",
            "stale, naming no document": row + "oracle-only cen:064:BR-CO-04 gone.xml renamed\n",
            "given twice": row + "oracle-only ksa:002:BR-KSA-98 a.xml again\n",
            "two rows for one difference": row + "oracle-only BR-KSA-98 * the same, by its code\n",
            "unknown kind": row + "orcale-only cen:064:BR-CO-04 a.xml a typo\n",
            "no reason": "oracle-only ksa:002:BR-KSA-98 a.xml\n",
        }
        for name, known in refused.items():
            with self.subTest(name):
                rc, out = self.run_tool(ORACLE, library, known)
                self.assertNotEqual(rc, 0, out)


if __name__ == "__main__":
    unittest.main()
