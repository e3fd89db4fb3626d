#!/usr/bin/env python3
"""Writes the long seeds of the XML loader's fuzz program (fuzz/seeds/xml_loader_fuzz).

From 64 KiB on, the loader sizes a tree's arrays from one count of the text's markup
(lexical::first_capacities), and the fuzzer only reaches that count from seeds that long: its
mutations keep a seed's length about where it is. The seeds are the authority's simplified
invoice (tests/fixtures/samples) grown to the lengths that matter, the densest well-formed
markup, and the invoice with a run of "<" where the count must not take each one for markup:
in text, in a comment, a CDATA section, a processing instruction and an attribute value (the
text and attribute ones are ill-formed). The same script always writes the same bytes.

Usage: python3 tools/make_loader_seeds.py [OUT_DIR]   (default: fuzz/seeds/xml_loader_fuzz)
"""
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLE = os.path.join(ROOT, "tests", "fixtures", "samples", "Simplified", "Invoice", "Simplified_Invoice.xml")
KIB = 1024
# The length from which the loader counts the markup, and the one up to which it keeps its
# working vectors for the next load.
COUNTED = 64 * KIB
KEPT = 256 * KIB
RUN = "<" * COUNTED

LINE_OPEN = "<cac:InvoiceLine>"
LINE_CLOSE = "</cac:InvoiceLine>"
PROFILE = "<cbc:ProfileID>reporting:1.0"


def with_lines_to(sample, length):
    """The sample with its first invoice line repeated until the text is `length` long."""
    start = sample.index(LINE_OPEN)
    end = sample.index(LINE_CLOSE, start) + len(LINE_CLOSE)
    line = sample[start:end] + "\n    "
    count = -(-(length - len(sample)) // len(line))
    return sample[:start] + line * count + sample[start:]


def inserted(sample, at, text):
    return sample[:at] + text + sample[at:]


def seeds(sample):
    root_end = sample.index(">", sample.index("<Invoice "))  # the ">" of the root's start tag
    profile = sample.index(PROFILE) + len(PROFILE)
    return {
        "long_invoice.xml": with_lines_to(sample, 96 * KIB),
        "longer_invoice.xml": with_lines_to(sample, KEPT + 24 * KIB),
        "dense_markup.xml": "<r>" + "x<a/>" * (COUNTED // 5) + "x</r>",
        "lt_in_text.xml": inserted(sample, profile, RUN),
        "lt_in_comment.xml": inserted(sample, root_end + 1, "<!--" + RUN + "-->"),
        "lt_in_cdata.xml": inserted(sample, profile, "<![CDATA[" + RUN + "]]>"),
        "lt_in_pi.xml": inserted(sample, root_end + 1, "<?run " + RUN + "?>"),
        "lt_in_attribute.xml": inserted(sample, root_end, ' run="' + RUN + '"'),
    }


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "fuzz", "seeds", "xml_loader_fuzz")
    with open(SAMPLE, encoding="utf-8", newline="") as f:
        sample = f.read()
    for name, text in seeds(sample).items():
        with open(os.path.join(out, name), "w", encoding="utf-8", newline="") as f:
            f.write(text)


if __name__ == "__main__":
    main()
