#!/usr/bin/env python3
"""Makes a fixed set of mutations of the authority's sample invoices for the conformance check.

Every mutation is one named change (an amount, a code, a date, an identifier, a party field, a
line added or removed, an allowance or charge variant) applied to one sample; the same script
always writes the same documents, byte for byte, so the authority's verdicts on them can be kept
in tests/fixtures/conformance/mutations.verdicts and compared with the library's.

Mutations stay valid against the UBL 2.1 schema (elements are inserted in the schema's order,
values keep their schema type): the rule stages only ever see schema-valid documents. Some
values are chosen to be lexically unusual but valid (a date with a zone, an amount with a plus
sign) because that is where two implementations of a rule part ways. The signature is not
renewed; the rule stages do not read it.

Usage: python3 tools/mutate_samples.py OUT_DIR [--now DATETIME] [--list]
  OUT_DIR   receives NAME.xml for every mutation and index.txt (name, sample, what changed)
  --now     the evaluation instant of the conformance run (default: the one in
            tools/conformance.sh); only the BR-KSA-98 window mutations depend on it
  --list    print the mutation names and exit
"""
import argparse
import copy
import datetime
import decimal
import os
import sys
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SAMPLES = os.path.join(ROOT, "tests", "fixtures", "samples")
SCHEMAS = os.path.join(ROOT, "core", "src", "invoice", "validation", "ubl-2.1")
DEFAULT_NOW = "2025-01-01T00:00:00Z"

NS = {
    "inv": "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2",
    "cac": "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2",
    "cbc": "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2",
    "ext": "urn:oasis:names:specification:ubl:schema:xsd:CommonExtensionComponents-2",
    "sig": "urn:oasis:names:specification:ubl:schema:xsd:CommonSignatureComponents-2",
    "sac": "urn:oasis:names:specification:ubl:schema:xsd:SignatureAggregateComponents-2",
    "sbc": "urn:oasis:names:specification:ubl:schema:xsd:SignatureBasicComponents-2",
    "ds": "http://www.w3.org/2000/09/xmldsig#",
    "xades": "http://uri.etsi.org/01903/v1.3.2#",
}
XSD = "http://www.w3.org/2001/XMLSchema"
for _prefix, _uri in NS.items():
    ET.register_namespace("" if _prefix == "inv" else _prefix, _uri)

# Short names of the samples that mutations start from.
BASES = {
    "std": "Standard/Invoice/Standard_Invoice.xml",
    "std-cn": "Standard/Credit/Standard_Credit_Note.xml",
    "std-dn": "Standard/Debit/Standard_Debit_Note.xml",
    "simp": "Simplified/Invoice/Simplified_Invoice.xml",
    "simp-cn": "Simplified/Credit/Simplified_Credit_Note.xml",
    "simp-dn": "Simplified/Debit/Simplified_Debit_Note.xml",
    "simp-zero": "Simplified/Invoice/Simplified Tax Invoice with Zero Rated Item.xml",
    "nominal": "Simplified/Invoice/Nominal supply invoice.xml",
    "export": "Standard/Invoice/Export invoice.xml",
    "exempt": "Standard/Invoice/Exempt Tax Invoice.xml",
    "oos": "Standard/Invoice/Out of Scope Standard Tax Invoice.xml",
    "summary": "Standard/Invoice/Summary Invoice.xml",
    "charge": "Standard/Invoice/Standard Invoice with Document Level Charge.xml",
    "rounding": "Standard/Invoice/Standard Invoice with Payable Rounding Adjustment.xml",
    "prepay": "Standard/Invoice/Advance Payment adjustments.xml",
    "prepay-fx": "Standard/Invoice/Advance Payment adjustments with foreign currency invoice.xml",
    "prepay-rate": "Standard/Invoice/Advance Payment adjustments with rate change scenarios.xml",
    "selfbill": "Standard/Invoice/Self-billing invoice.xml",
    "thirdparty": "Standard/Invoice/Third party billing.xml",
}
KINDS = ["std", "std-cn", "std-dn", "simp", "simp-cn", "simp-dn"]  # each document kind once
TWO = ["std", "simp"]
NOTES = ["std-cn", "std-dn", "simp-cn", "simp-dn"]
CENT = decimal.Decimal("0.01")


class Skip(Exception):
    """The mutation does not apply to this sample (it lacks the element to change)."""


# ---------------------------------------------------------------------------------------------
# Schema order: the child sequence of every UBL aggregate, read from the schema files, so that
# inserted elements land where the schema wants them.

def _local(ref):
    return ref.split(":")[-1]


def load_child_orders():
    orders, element_types = {}, {}
    files = [os.path.join(SCHEMAS, "maindoc", "UBL-Invoice-2.1.xsd"),
             os.path.join(SCHEMAS, "common", "UBL-CommonAggregateComponents-2.1.xsd")]
    for path in files:
        tree = ET.parse(path).getroot()
        for ctype in tree.findall("{%s}complexType" % XSD):
            seq = ctype.find("{%s}sequence" % XSD)
            if seq is not None:
                orders[ctype.get("name")] = [_local(e.get("ref")) for e in seq.findall("{%s}element" % XSD)]
        for el in tree.findall("{%s}element" % XSD):
            element_types[el.get("name")] = el.get("type")
    return orders, element_types


ORDERS, ELEMENT_TYPES = load_child_orders()


def child_order(parent):
    local = parent.tag.split("}")[1]
    return ORDERS[ELEMENT_TYPES.get(local, local + "Type").split(":")[-1]]


# ---------------------------------------------------------------------------------------------
# Document helpers.

def tag(name):
    prefix, local = name.split(":")
    return "{%s}%s" % (NS[prefix], local)


def E(name, text=None, children=(), **attrs):
    el = ET.Element(tag(name), {k.replace("_", ":"): v for k, v in attrs.items()})
    if text is not None:
        el.text = text
    for c in children:
        el.append(c)
    return el


class Doc:
    def __init__(self, root):
        self.root = root

    def all(self, path, under=None):
        base = self.root if under is None else under
        return base.findall(path, NS)

    def one(self, path, under=None):
        found = self.all(path, under)
        if not found:
            raise Skip(path)
        return found[0]

    def parent(self, el):
        for p in self.root.iter():
            for c in p:
                if c is el:
                    return p
        raise KeyError("no parent")

    def remove(self, el):
        self.parent(el).remove(el)

    def remove_all(self, path, under=None):
        found = self.all(path, under)
        if not found:
            raise Skip(path)
        for el in found:
            self.remove(el)

    def set(self, path, value, under=None):
        self.one(path, under).text = value

    def insert(self, parent, child):
        """Inserts child among parent's children at its place in the schema sequence."""
        order = child_order(parent)
        name = child.tag.split("}")[1]
        rank = order.index(name)
        at = len(parent)
        for i, c in enumerate(parent):
            cname = c.tag.split("}")[1]
            if cname in order and order.index(cname) > rank:
                at = i
                break
        child.tail = parent[at - 1].tail if at > 0 and len(parent) else "\n"
        parent.insert(at, child)
        return child

    def currency(self):
        return self.one("cbc:DocumentCurrencyCode").text.strip()

    def lines(self):
        lines = self.all("cac:InvoiceLine")
        if not lines:
            raise Skip("no lines")
        return lines

    def tax_total_with_subtotals(self):
        for t in self.all("cac:TaxTotal"):
            if t.find("cac:TaxSubtotal", NS) is not None:
                return t
        raise Skip("no tax subtotal")

    def serialize(self):
        return '<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(self.root, encoding="unicode") + "\n"


def dec(text):
    return decimal.Decimal(text.strip())


def money(value):
    return str(value.quantize(CENT, rounding=decimal.ROUND_HALF_UP))


def shift(text, delta):
    return money(dec(text) + decimal.Decimal(delta))


def tax_category(el):
    """(ID, percent) of a TaxCategory or ClassifiedTaxCategory element."""
    pct = el.find("cbc:Percent", NS)
    return (el.find("cbc:ID", NS).text.strip(), dec(pct.text) if pct is not None else decimal.Decimal(0))


# ---------------------------------------------------------------------------------------------
# Totals: after a change that should leave the document consistent, the amounts are computed
# again the way the rules compute them, so that only the intended change remains.

def has_prepayment(d):
    return bool(d.all("cac:InvoiceLine/cac:DocumentReference")) or bool(d.all("cac:PrepaidPayment"))


def line_net(d, line):
    qty = dec(d.one("cbc:InvoicedQuantity", line).text)
    price = dec(d.one("cac:Price/cbc:PriceAmount", line).text)
    base = d.all("cac:Price/cbc:BaseQuantity", line)
    if base and dec(base[0].text) != 0:
        price = price / dec(base[0].text)
    net = qty * price
    for ac in d.all("cac:AllowanceCharge", line):
        amount = dec(d.one("cbc:Amount", ac).text)
        net += amount if d.one("cbc:ChargeIndicator", ac).text.strip() in ("true", "1") else -amount
    return net.quantize(CENT, rounding=decimal.ROUND_HALF_UP)


def exemption(cat_id):
    return {"E": ("VATEX-SA-29", "Financial services mentioned in Article 29 of the VAT Regulations"),
            "Z": ("VATEX-SA-35", "Medicines and medical equipment"),
            "O": ("VATEX-SA-OOS", "Not subject to VAT")}.get(cat_id)


def recompute(d):
    if has_prepayment(d):
        raise Skip("prepayment totals are not recomputed")
    cur = d.currency()
    tax_cur = d.all("cbc:TaxCurrencyCode")
    if tax_cur and tax_cur[0].text.strip() != cur:
        raise Skip("tax currency differs")
    groups = {}  # (id, percent) -> taxable
    lines_total = decimal.Decimal(0)
    for line in d.lines():
        net = line_net(d, line)
        lines_total += net
        d.one("cbc:LineExtensionAmount", line).text = money(net)
        key = tax_category(d.one("cac:Item/cac:ClassifiedTaxCategory", line))
        groups[key] = groups.get(key, decimal.Decimal(0)) + net
        tt = d.all("cac:TaxTotal", line)
        if tt:
            tax = (net * key[1] / 100).quantize(CENT, rounding=decimal.ROUND_HALF_UP)
            d.one("cbc:TaxAmount", tt[0]).text = money(tax)
            for r in d.all("cbc:RoundingAmount", tt[0]):
                r.text = money(net + tax)
    allowances = charges = decimal.Decimal(0)
    for ac in d.all("cac:AllowanceCharge"):
        amount = dec(d.one("cbc:Amount", ac).text)
        is_charge = d.one("cbc:ChargeIndicator", ac).text.strip() in ("true", "1")
        key = tax_category(d.one("cac:TaxCategory", ac))
        groups[key] = groups.get(key, decimal.Decimal(0)) + (amount if is_charge else -amount)
        if is_charge:
            charges += amount
        else:
            allowances += amount
    total = d.tax_total_with_subtotals()
    templates = d.all("cac:TaxSubtotal", total)
    for s in templates:
        total.remove(s)
    tax_sum = decimal.Decimal(0)
    for (cat_id, pct), taxable in groups.items():
        same = [s for s in templates if tax_category(d.one("cac:TaxCategory", s)) == (cat_id, pct)]
        sub = copy.deepcopy(same[0] if same else templates[0])
        cat = d.one("cac:TaxCategory", sub)
        if not same:
            d.one("cbc:ID", cat).text = cat_id
            d.one("cbc:Percent", cat).text = money(pct)
            for name in ("cbc:TaxExemptionReasonCode", "cbc:TaxExemptionReason"):
                for el in d.all(name, cat):
                    cat.remove(el)
            if exemption(cat_id):
                code, reason = exemption(cat_id)
                d.insert(cat, E("cbc:TaxExemptionReasonCode", code))
                d.insert(cat, E("cbc:TaxExemptionReason", reason))
        tax = (taxable * pct / 100).quantize(CENT, rounding=decimal.ROUND_HALF_UP)
        tax_sum += tax
        d.one("cbc:TaxableAmount", sub).text = money(taxable)
        d.one("cbc:TaxAmount", sub).text = money(tax)
        d.insert(total, sub)
    for t in d.all("cac:TaxTotal"):
        d.one("cbc:TaxAmount", t).text = money(tax_sum)
    lmt = d.one("cac:LegalMonetaryTotal")
    exclusive = lines_total - allowances + charges
    prepaid = sum((dec(p.text) for p in d.all("cbc:PrepaidAmount", lmt)), decimal.Decimal(0))
    rounding = sum((dec(p.text) for p in d.all("cbc:PayableRoundingAmount", lmt)), decimal.Decimal(0))
    values = {"LineExtensionAmount": lines_total, "TaxExclusiveAmount": exclusive,
              "TaxInclusiveAmount": exclusive + tax_sum, "AllowanceTotalAmount": allowances,
              "ChargeTotalAmount": charges, "PayableAmount": exclusive + tax_sum - prepaid + rounding}
    for name, value in values.items():
        el = lmt.find("cbc:" + name, NS)
        if el is None and value != 0:
            el = d.insert(lmt, E("cbc:" + name, currencyID=cur))
        if el is not None:
            el.text = money(value)


# ---------------------------------------------------------------------------------------------
# The mutations. Each is registered with a name, the samples it applies to and one line that
# says what it changes; the function edits the parsed document in place.

MUTATIONS = []


def mutation(name, bases, what):
    def register(f):
        MUTATIONS.append((name, bases, what, f))
        return f
    return register


def simple(name, bases, what, path, value):
    mutation(name, bases, what)(lambda d, now: d.set(path, value))


def removal(name, bases, what, path):
    mutation(name, bases, what)(lambda d, now: d.remove_all(path))


# -- Amounts --------------------------------------------------------------------------------
def _bump(path, delta, index=0):
    def f(d, now):
        els = d.all(path)
        if len(els) <= index:
            raise Skip(path)
        els[index].text = shift(els[index].text, delta)
    return f


for _n, _p, _what in [
        ("line-net", "cac:InvoiceLine/cbc:LineExtensionAmount", "first line net amount"),
        ("total-lines", "cac:LegalMonetaryTotal/cbc:LineExtensionAmount", "sum of line net amounts"),
        ("total-exclusive", "cac:LegalMonetaryTotal/cbc:TaxExclusiveAmount", "total without VAT"),
        ("total-inclusive", "cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount", "total with VAT"),
        ("total-payable", "cac:LegalMonetaryTotal/cbc:PayableAmount", "amount due"),
        ("total-tax", "cac:TaxTotal/cbc:TaxAmount", "first document tax total"),
        ("subtotal-taxable", "cac:TaxTotal/cac:TaxSubtotal/cbc:TaxableAmount", "first category taxable amount"),
        ("subtotal-tax", "cac:TaxTotal/cac:TaxSubtotal/cbc:TaxAmount", "first category tax amount"),
        ("line-tax", "cac:InvoiceLine/cac:TaxTotal/cbc:TaxAmount", "first line VAT amount"),
        ("line-rounding", "cac:InvoiceLine/cac:TaxTotal/cbc:RoundingAmount", "first line amount with VAT"),
        ("price", "cac:InvoiceLine/cac:Price/cbc:PriceAmount", "first line item price")]:
    for _delta, _label in (("0.01", "cent"), ("1", "one")):
        mutation("amount-%s-plus-%s" % (_n, _label), KINDS if _label == "one" else TWO,
                 "%s raised by %s" % (_what, _delta))(_bump(_p, _delta))

mutation("amount-second-tax-total-plus-one", ["std", "simp", "prepay-fx"],
         "the second document tax total raised by 1")(_bump("cac:TaxTotal/cbc:TaxAmount", "1", 1))
mutation("amount-prepaid-plus-one", ["prepay", "std"],
         "prepaid amount raised by 1")(_bump("cac:LegalMonetaryTotal/cbc:PrepaidAmount", "1"))


def _three_decimals(path):
    def f(d, now):
        el = d.one(path)
        el.text = str(dec(el.text).quantize(decimal.Decimal("0.001"))) if "." in el.text else el.text + ".000"
        el.text = el.text[:-1] + "1"
    return f


for _n, _p in [("line-net", "cac:InvoiceLine/cbc:LineExtensionAmount"),
               ("total-lines", "cac:LegalMonetaryTotal/cbc:LineExtensionAmount"),
               ("total-exclusive", "cac:LegalMonetaryTotal/cbc:TaxExclusiveAmount"),
               ("total-inclusive", "cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount"),
               ("total-payable", "cac:LegalMonetaryTotal/cbc:PayableAmount"),
               ("total-tax", "cac:TaxTotal/cbc:TaxAmount"),
               ("subtotal-taxable", "cac:TaxTotal/cac:TaxSubtotal/cbc:TaxableAmount"),
               ("subtotal-tax", "cac:TaxTotal/cac:TaxSubtotal/cbc:TaxAmount"),
               ("allowance", "cac:AllowanceCharge/cbc:Amount"),
               ("price", "cac:InvoiceLine/cac:Price/cbc:PriceAmount"),
               ("quantity", "cac:InvoiceLine/cbc:InvoicedQuantity")]:
    mutation("amount-%s-three-decimals" % _n, ["std"] if _n != "allowance" else ["std", "charge"],
             "%s written with three decimals, the last one 1" % _n)(_three_decimals(_p))


def _negate(path):
    def f(d, now):
        el = d.one(path)
        el.text = "-" + el.text.strip().lstrip("+")
    return f


for _n, _p in [("price", "cac:InvoiceLine/cac:Price/cbc:PriceAmount"),
               ("quantity", "cac:InvoiceLine/cbc:InvoicedQuantity"),
               ("line-net", "cac:InvoiceLine/cbc:LineExtensionAmount"),
               ("payable", "cac:LegalMonetaryTotal/cbc:PayableAmount"),
               ("allowance", "cac:AllowanceCharge/cbc:Amount"),
               ("subtotal-taxable", "cac:TaxTotal/cac:TaxSubtotal/cbc:TaxableAmount")]:
    mutation("amount-%s-negative" % _n, TWO if _n != "allowance" else ["std", "charge"],
             "%s made negative" % _n)(_negate(_p))


def _lexical(path, form):
    def f(d, now):
        el = d.one(path)
        v = el.text.strip()
        el.text = {"plus": "+" + v, "spaces": "  " + v + "\n ",
                   "leading-zeros": "000" + v, "trailing-zeros": v + ("0000" if "." in v else ".0000")}[form]
    return f


for _form in ("plus", "spaces", "leading-zeros", "trailing-zeros"):
    for _n, _p in [("payable", "cac:LegalMonetaryTotal/cbc:PayableAmount"),
                   ("line-net", "cac:InvoiceLine/cbc:LineExtensionAmount"),
                   ("quantity", "cac:InvoiceLine/cbc:InvoicedQuantity"),
                   ("percent", "cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:Percent")]:
        mutation("lexical-%s-%s" % (_n, _form), ["std"] if _form != "spaces" else TWO,
                 "%s written with %s" % (_n, _form.replace("-", " ")))(_lexical(_p, _form))


@mutation("amount-quantity-zero", TWO, "first line quantity 0, amounts unchanged")
def _(d, now):
    d.set("cac:InvoiceLine/cbc:InvoicedQuantity", "0")


@mutation("amount-quantity-doubled-consistent", KINDS, "first line quantity doubled, totals recomputed")
def _(d, now):
    q = d.one("cac:InvoiceLine/cbc:InvoicedQuantity")
    q.text = str(dec(q.text) * 2)
    recompute(d)


@mutation("amount-recomputed", list(BASES), "all amounts recomputed from quantities and prices")
def _(d, now):
    recompute(d)


@mutation("amount-base-quantity-two", TWO, "price base quantity 2 added, totals unchanged")
def _(d, now):
    d.insert(d.one("cac:InvoiceLine/cac:Price"), E("cbc:BaseQuantity", "2", unitCode="PCE"))


@mutation("amount-base-quantity-two-consistent", TWO, "price base quantity 2 added, totals recomputed")
def _(d, now):
    d.insert(d.one("cac:InvoiceLine/cac:Price"), E("cbc:BaseQuantity", "2", unitCode="PCE"))
    recompute(d)


@mutation("amount-base-quantity-zero", TWO, "price base quantity 0 added")
def _(d, now):
    d.insert(d.one("cac:InvoiceLine/cac:Price"), E("cbc:BaseQuantity", "0", unitCode="PCE"))


@mutation("amount-payable-rounding", ["std", "rounding"], "payable rounding amount 0.05 added to the amount due only")
def _(d, now):
    lmt = d.one("cac:LegalMonetaryTotal")
    for el in d.all("cbc:PayableRoundingAmount", lmt):
        lmt.remove(el)
    d.insert(lmt, E("cbc:PayableRoundingAmount", "0.05", currencyID=d.currency()))
    d.one("cbc:PayableAmount", lmt).text = shift(d.one("cbc:PayableAmount", lmt).text, "0.05")


@mutation("amount-charge-total-without-charge", ["std"], "charge total 5.00 without any charge")
def _(d, now):
    d.insert(d.one("cac:LegalMonetaryTotal"), E("cbc:ChargeTotalAmount", "5.00", currencyID=d.currency()))


# -- Currency -------------------------------------------------------------------------------
@mutation("currency-one-amount-usd", TWO, "currencyID of the amount due set to USD")
def _(d, now):
    d.one("cac:LegalMonetaryTotal/cbc:PayableAmount").set("currencyID", "USD")


@mutation("currency-one-amount-brace", ["std"], "currencyID of the amount due written {")
def _(d, now):
    d.one("cac:LegalMonetaryTotal/cbc:PayableAmount").set("currencyID", "{")


@mutation("currency-line-amount-unknown", ["std"], "currencyID of the first line net amount set to XXY")
def _(d, now):
    d.one("cac:InvoiceLine/cbc:LineExtensionAmount").set("currencyID", "XXY")


def _document_currency(code):
    def f(d, now):
        for el in d.root.iter():
            if el.get("currencyID"):
                el.set("currencyID", code)
        d.set("cbc:DocumentCurrencyCode", code)
    return f


mutation("currency-document-unknown", ["std"], "document currency XXY everywhere")(_document_currency("XXY"))


@mutation("currency-document-lowercase", ["std"], "document currency written sar")
def _(d, now):
    d.set("cbc:DocumentCurrencyCode", "sar")


mutation("currency-document-usd-tax-sar", ["std", "simp"], "document currency USD, tax currency SAR, no SAR tax total")(
    _document_currency("USD"))


@mutation("currency-document-usd-consistent", ["std"], "document currency USD with a SAR tax total at 3.75")
def _(d, now):
    _document_currency("USD")(d, now)
    first = d.all("cac:TaxTotal")[0]
    d.one("cbc:TaxAmount", first).set("currencyID", "SAR")
    d.one("cbc:TaxAmount", first).text = money(dec(d.one("cbc:TaxAmount", first).text) * decimal.Decimal("3.75"))


removal("currency-tax-removed", TWO + ["export"], "tax currency code removed", "cbc:TaxCurrencyCode")
simple("currency-tax-usd", TWO, "tax currency USD", "cbc:TaxCurrencyCode", "USD")


@mutation("currency-exchange-rate", ["prepay-fx", "std"], "tax exchange rate block added (SAR to SAR, rate 1)")
def _(d, now):
    d.insert(d.root, E("cac:TaxExchangeRate", children=[
        E("cbc:SourceCurrencyCode", d.currency()), E("cbc:TargetCurrencyCode", "SAR"),
        E("cbc:CalculationRate", "1")]))


@mutation("currency-exchange-rate-mismatch", ["prepay-fx"], "tax exchange rate source EUR, target USD")
def _(d, now):
    d.insert(d.root, E("cac:TaxExchangeRate", children=[
        E("cbc:SourceCurrencyCode", "EUR"), E("cbc:TargetCurrencyCode", "USD"),
        E("cbc:CalculationRate", "3.75")]))


# -- Codes ----------------------------------------------------------------------------------
for _code in ("381", "383", "386", "389", "380", "999"):
    simple("code-type-%s" % _code, TWO, "invoice type code %s" % _code, "cbc:InvoiceTypeCode", _code)
for _name in ("0100000", "0200000", "0300000", "01000000", "0", "01", "0110000", "0101000", "0100100",
              "0100010", "0100001", "0111111", "01A0000", "0211010", "02000001"):
    mutation("code-subtype-%s" % _name, TWO, "invoice type name %s" % _name)(
        (lambda n: lambda d, now: d.one("cbc:InvoiceTypeCode").set("name", n))(_name))


@mutation("code-subtype-missing", TWO, "invoice type name attribute removed")
def _(d, now):
    el = d.one("cbc:InvoiceTypeCode")
    del el.attrib["name"]


@mutation("code-subtype-credit-without-billing-reference", ["std-cn", "simp-cn", "std-dn"], "billing reference removed")
def _(d, now):
    d.remove_all("cac:BillingReference")


@mutation("code-invoice-with-billing-reference", TWO, "billing reference added to an invoice")
def _(d, now):
    d.insert(d.root, E("cac:BillingReference", children=[
        E("cac:InvoiceDocumentReference", children=[E("cbc:ID", "SME00001")])]))


@mutation("code-note-without-reason", ["std-cn", "simp-dn"], "credit or debit note reason removed")
def _(d, now):
    d.remove_all("cac:PaymentMeans/cbc:InstructionNote")


@mutation("code-note-without-payment-means", ["std-cn"], "payment means removed from a credit note")
def _(d, now):
    d.remove_all("cac:PaymentMeans")


for _pm in ("1", "30", "42", "48", "ZZZ", "10 "):
    simple("code-payment-means-%s" % _pm.strip().replace(" ", "") + ("-space" if " " in _pm else ""),
           ["std"], "payment means code %r" % _pm, "cac:PaymentMeans/cbc:PaymentMeansCode", _pm)
removal("code-payment-means-removed", TWO, "payment means removed", "cac:PaymentMeans")

for _cat in ("Z", "E", "O", "X", "s"):
    simple("code-line-category-%s" % (_cat if _cat.isupper() else "lower-" + _cat), TWO,
           "first line tax category %s" % _cat, "cac:InvoiceLine/cac:Item/cac:ClassifiedTaxCategory/cbc:ID", _cat)
    simple("code-subtotal-category-%s" % (_cat if _cat.isupper() else "lower-" + _cat), ["std"],
           "first tax subtotal category %s" % _cat, "cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:ID", _cat)
for _pct in ("0", "5", "15.000", "100"):
    simple("code-line-percent-%s" % _pct, TWO, "first line VAT rate %s" % _pct,
           "cac:InvoiceLine/cac:Item/cac:ClassifiedTaxCategory/cbc:Percent", _pct)
simple("code-subtotal-percent-5", ["std", "exempt"], "first subtotal VAT rate 5",
       "cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:Percent", "5")


def _category_everywhere(cat_id, pct, reason=True):
    def f(d, now):
        for path in ("cac:InvoiceLine/cac:Item/cac:ClassifiedTaxCategory", "cac:AllowanceCharge/cac:TaxCategory",
                     "cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory"):
            for cat in d.all(path):
                d.one("cbc:ID", cat).text = cat_id
                d.one("cbc:Percent", cat).text = pct
                for name in ("cbc:TaxExemptionReasonCode", "cbc:TaxExemptionReason"):
                    for el in d.all(name, cat):
                        cat.remove(el)
                if reason and path.endswith("TaxSubtotal/cac:TaxCategory") and exemption(cat_id):
                    code, text = exemption(cat_id)
                    d.insert(cat, E("cbc:TaxExemptionReasonCode", code))
                    d.insert(cat, E("cbc:TaxExemptionReason", text))
        recompute(d)
    return f


for _cat, _pct in (("Z", "0.00"), ("E", "0.00"), ("O", "0.00"), ("S", "5.00")):
    mutation("code-all-category-%s" % _cat, ["std", "simp", "charge"],
             "every tax category %s at %s with its exemption reason, totals recomputed" % (_cat, _pct))(
                 _category_everywhere(_cat, _pct))
    if _cat != "S":
        mutation("code-all-category-%s-without-reason" % _cat, ["std"],
                 "every tax category %s without exemption reason, totals recomputed" % _cat)(
                     _category_everywhere(_cat, _pct, reason=False))

for _code in ("VATEX-SA-29", "VATEX-SA-32", "VATEX-SA-EDU", "VATEX-SA-OOS", "VATEX-SA-99", "vatex-sa-32"):
    simple("code-exemption-%s" % (_code.lower() + ("-lower" if _code.islower() else "")), ["export", "exempt"], "exemption reason code %s" % _code,
           "cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:TaxExemptionReasonCode", _code)
removal("code-exemption-code-removed", ["export", "exempt", "oos", "simp-zero"], "exemption reason code removed",
        "cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:TaxExemptionReasonCode")
removal("code-exemption-text-removed", ["export", "exempt", "oos"], "exemption reason text removed",
        "cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:TaxExemptionReason")


@mutation("code-exemption-education-empty-reason", ["simp-zero", "exempt"], "exemption reason code VATEX-SA-EDU with an empty reason text")
def _(d, now):
    d.set("cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:TaxExemptionReasonCode", "VATEX-SA-EDU")
    d.set("cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:TaxExemptionReason", "")


for _scheme in ("GST", "vat"):
    simple("code-tax-scheme-%s" % _scheme.lower() + ("-lower" if _scheme.islower() else ""), ["std"],
           "tax scheme of the first subtotal %s" % _scheme,
           "cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cac:TaxScheme/cbc:ID", _scheme)
simple("code-seller-tax-scheme-gst", ["std"], "seller tax scheme GST",
       "cac:AccountingSupplierParty/cac:Party/cac:PartyTaxScheme/cac:TaxScheme/cbc:ID", "GST")
for _profile in ("reporting:2.0", "clearance:1.0", ""):
    simple("code-profile-%s" % (_profile.replace(":", "-") or "empty"), ["std"], "profile %r" % _profile,
           "cbc:ProfileID", _profile)
removal("code-profile-removed", ["std"], "profile removed", "cbc:ProfileID")


@mutation("code-unit-unknown", ["std"], "first line unit code QQQ")
def _(d, now):
    d.one("cac:InvoiceLine/cbc:InvoicedQuantity").set("unitCode", "QQQ")


# -- Dates ----------------------------------------------------------------------------------
def _now(now):
    return datetime.datetime.fromisoformat(now.replace("Z", "+00:00"))


def _issue_at(delta):
    def f(d, now):
        when = _now(now) + delta
        d.set("cbc:IssueDate", when.strftime("%Y-%m-%d"))
        d.set("cbc:IssueTime", when.strftime("%H:%M:%S"))
    return f


H = datetime.timedelta(hours=1)
S = datetime.timedelta(seconds=1)
for _n, _delta in [("one-hour-ago", -H), ("24h-ago", -24 * H), ("24h-1s-ago", -24 * H + S),
                   ("24h+1s-ago", -24 * H - S), ("one-hour-ahead", H), ("one-day-ahead", 24 * H),
                   ("two-days-ago", -48 * H)]:
    mutation("date-issued-%s" % _n, ["simp", "simp-cn", "std"], "issued %s relative to the evaluation time" % _n)(
        _issue_at(_delta))

simple("date-issue-before-2000", ["std"], "issue date 1999-12-31", "cbc:IssueDate", "1999-12-31")
simple("date-issue-far-future", ["std"], "issue date 2099-01-01", "cbc:IssueDate", "2099-01-01")
simple("date-issue-leap-2100", ["std"], "issue date 2096-02-29", "cbc:IssueDate", "2096-02-29")
for _n, _v in [("zone-z", "Z"), ("zone-plus3", "+03:00")]:
    mutation("date-issue-%s" % _n, ["std", "simp"], "issue date with zone %s" % _v)(
        (lambda v: lambda d, now: d.set("cbc:IssueDate", d.one("cbc:IssueDate").text.strip() + v))(_v))
for _n, _v in [("zone-z", "12:21:28Z"), ("zone-plus3", "12:21:28+03:00"), ("fraction", "12:21:28.5"),
               ("fraction-zone", "12:21:28.123Z"), ("midnight-24", "24:00:00"),
               ("zero", "00:00:00")]:
    simple("date-issue-time-%s" % _n, ["std", "simp"], "issue time %r" % _v, "cbc:IssueTime", _v)
removal("date-issue-time-removed", ["std", "simp"], "issue time removed", "cbc:IssueTime")


@mutation("date-supply-removed", ["std", "simp", "summary"], "delivery removed")
def _(d, now):
    d.remove_all("cac:Delivery")


@mutation("date-supply-end-before-start", ["std", "summary", "exempt"], "supply end date one day before the supply date")
def _(d, now):
    delivery = d.one("cac:Delivery")
    start = datetime.date.fromisoformat(d.one("cbc:ActualDeliveryDate", delivery).text.strip()[:10])
    for el in d.all("cbc:LatestDeliveryDate", delivery):
        delivery.remove(el)
    d.insert(delivery, E("cbc:LatestDeliveryDate", (start - datetime.timedelta(days=1)).isoformat()))


@mutation("date-supply-end-only", ["std", "summary"], "supply end date without supply date")
def _(d, now):
    delivery = d.one("cac:Delivery")
    start = d.one("cbc:ActualDeliveryDate", delivery).text.strip()
    delivery.remove(d.one("cbc:ActualDeliveryDate", delivery))
    if not d.all("cbc:LatestDeliveryDate", delivery):
        d.insert(delivery, E("cbc:LatestDeliveryDate", start))


@mutation("date-supply-end-same-day", ["std"], "supply end date equal to the supply date")
def _(d, now):
    delivery = d.one("cac:Delivery")
    d.insert(delivery, E("cbc:LatestDeliveryDate", d.one("cbc:ActualDeliveryDate", delivery).text.strip()))


simple("date-supply-zone", ["std", "summary"], "supply date with zone Z", "cac:Delivery/cbc:ActualDeliveryDate", "2022-09-07Z")
simple("date-supply-1799", ["std"], "supply date 1799-12-31", "cac:Delivery/cbc:ActualDeliveryDate", "1799-12-31")
simple("date-prepayment-time-zone", ["prepay"], "prepayment issue time with zone",
       "cac:InvoiceLine/cac:DocumentReference/cbc:IssueTime", "12:28:17Z")
removal("date-prepayment-time-removed", ["prepay", "prepay-rate"], "prepayment issue time removed",
        "cac:InvoiceLine/cac:DocumentReference/cbc:IssueTime")
removal("date-prepayment-date-removed", ["prepay"], "prepayment issue date removed",
        "cac:InvoiceLine/cac:DocumentReference/cbc:IssueDate")


# -- Identifiers ----------------------------------------------------------------------------
for _n, _v in [("empty", ""), ("spaces", "8d487816 70b8"), ("symbols", "#8d487816"), ("long", "a" * 200),
               ("dots", "...")]:
    simple("id-uuid-%s" % _n, TWO, "UUID %r" % _v[:20], "cbc:UUID", _v)
simple("id-invoice-number-empty", TWO, "invoice number empty", "cbc:ID", "")
simple("id-invoice-number-long", ["std"], "invoice number of 128 characters", "cbc:ID", "N" * 128)


def _reference(ref_id):
    def find(d):
        for r in d.all("cac:AdditionalDocumentReference"):
            if r.find("cbc:ID", NS) is not None and (r.find("cbc:ID", NS).text or "").strip() == ref_id:
                return r
        raise Skip(ref_id)
    return find


ICV, PIH, QR = _reference("ICV"), _reference("PIH"), _reference("QR")
for _n, _v in [("letters", "abc"), ("negative", "-1"), ("zero", "0"), ("empty", ""), ("long", "1" * 40)]:
    mutation("id-icv-%s" % _n, TWO, "invoice counter %r" % _v)(
        (lambda v: lambda d, now: setattr(d.one("cbc:UUID", ICV(d)), "text", v))(_v))
mutation("id-icv-removed", TWO, "invoice counter reference removed")(lambda d, now: d.remove(ICV(d)))
mutation("id-pih-removed", TWO, "previous invoice hash reference removed")(lambda d, now: d.remove(PIH(d)))
mutation("id-qr-removed", TWO, "QR reference removed")(lambda d, now: d.remove(QR(d)))
for _n, _v in [("not-base64", "###"), ("empty", "")]:
    mutation("id-pih-%s" % _n, TWO, "previous invoice hash %r" % _v)(
        (lambda v: lambda d, now: setattr(d.one("cac:Attachment/cbc:EmbeddedDocumentBinaryObject", PIH(d)), "text", v))(_v))
    mutation("id-qr-%s" % _n, TWO, "QR %r" % _v)(
        (lambda v: lambda d, now: setattr(d.one("cac:Attachment/cbc:EmbeddedDocumentBinaryObject", QR(d)), "text", v))(_v))


@mutation("id-pih-mime-type", ["std"], "previous invoice hash mime code application/pdf")
def _(d, now):
    d.one("cac:Attachment/cbc:EmbeddedDocumentBinaryObject", PIH(d)).set("mimeCode", "application/pdf")


@mutation("id-icv-duplicated", ["std"], "invoice counter reference twice")
def _(d, now):
    d.insert(d.root, copy.deepcopy(ICV(d)))


@mutation("id-extra-reference", ["std"], "an additional document reference XYZ")
def _(d, now):
    d.insert(d.root, E("cac:AdditionalDocumentReference", children=[E("cbc:ID", "XYZ")]))


removal("id-signature-removed", TWO, "cac:Signature removed", "cac:Signature")
removal("id-extensions-removed", TWO, "UBL extensions (the signature) removed", "ext:UBLExtensions")
simple("id-signature-id-other", ["simp"], "cac:Signature ID changed", "cac:Signature/cbc:ID", "urn:example:other")
simple("id-signature-method-other", ["simp"], "cac:Signature method changed", "cac:Signature/cbc:SignatureMethod",
       "urn:example:method")

SELLER = "cac:AccountingSupplierParty/cac:Party"
BUYER = "cac:AccountingCustomerParty/cac:Party"
for _who, _path in (("seller", SELLER), ("buyer", BUYER)):
    for _n, _v in [("14-digits", "39999999990000"), ("not-starting-3", "299999999900003"),
                   ("not-ending-3", "399999999900001"), ("letters", "39999999990000A"), ("empty", "")]:
        simple("id-%s-vat-%s" % (_who, _n), ["std"] if _who == "buyer" else TWO,
               "%s VAT number %r" % (_who, _v), _path + "/cac:PartyTaxScheme/cbc:CompanyID", _v)
    removal("id-%s-vat-removed" % _who, TWO + (["export"] if _who == "buyer" else []),
            "%s VAT registration removed" % _who, _path + "/cac:PartyTaxScheme")
for _scheme in ("NAT", "TIN", "MOM", "OTH", "XYZ", "NA", "T I", ""):
    mutation("id-seller-scheme-%s" % (_scheme.replace(" ", "-") or "empty"), ["std"],
             "seller identification scheme %r" % _scheme)(
        (lambda s: lambda d, now: d.one(SELLER + "/cac:PartyIdentification/cbc:ID").set("schemeID", s))(_scheme))
simple("id-seller-identification-symbols", ["std"], "seller identification 10100-10000",
       SELLER + "/cac:PartyIdentification/cbc:ID", "10100-10000")
removal("id-seller-identification-removed", TWO, "seller identification removed", SELLER + "/cac:PartyIdentification")


@mutation("id-seller-scheme-missing", ["std"], "seller identification scheme attribute removed")
def _(d, now):
    del d.one(SELLER + "/cac:PartyIdentification/cbc:ID").attrib["schemeID"]


def _buyer_identification(scheme, value):
    def f(d, now):
        party = d.one(BUYER)
        for el in d.all("cac:PartyIdentification", party):
            party.remove(el)
        d.insert(party, E("cac:PartyIdentification", children=[E("cbc:ID", value, schemeID=scheme)]))
    return f


for _scheme, _value in [("NAT", "1234567890"), ("TIN", "3999999999"), ("CRN", "1010010000"), ("PAS", "A1234567"),
                        ("XYZ", "1234567890"), ("NAT", "12-34"), ("NA", "1234567890"), ("T I", "1234567890")]:
    mutation("id-buyer-scheme-%s-%s" % (_scheme.replace(" ", "-"), _value), ["std", "simp"],
             "buyer identification %s %s" % (_scheme, _value))(_buyer_identification(_scheme, _value))


@mutation("id-buyer-identification-without-vat", ["std", "simp", "export"], "buyer identified by NAT, VAT registration removed")
def _(d, now):
    _buyer_identification("NAT", "1234567890")(d, now)
    d.remove_all(BUYER + "/cac:PartyTaxScheme")


@mutation("id-line-id-duplicate", ["summary", "exempt"], "second line with the first line's ID")
def _(d, now):
    d.lines()[1].find("cbc:ID", NS).text = d.lines()[0].find("cbc:ID", NS).text


simple("id-line-id-letters", TWO, "first line ID 'A'", "cac:InvoiceLine/cbc:ID", "A")
simple("id-line-id-long", ["std"], "first line ID of 10 digits", "cac:InvoiceLine/cbc:ID", "1234567890")
simple("id-line-id-empty", ["std"], "first line ID empty", "cac:InvoiceLine/cbc:ID", "")
simple("id-billing-reference-empty", ["std-cn", "simp-cn"], "billing reference ID empty",
       "cac:BillingReference/cac:InvoiceDocumentReference/cbc:ID", "")
simple("id-prepayment-id-empty", ["prepay"], "prepayment document ID empty",
       "cac:InvoiceLine/cac:DocumentReference/cbc:ID", "")
simple("id-prepayment-type-388", ["prepay"], "prepayment document type 388",
       "cac:InvoiceLine/cac:DocumentReference/cbc:DocumentTypeCode", "388")


@mutation("id-order-reference-long", ["std"], "purchase order reference of 128 characters")
def _(d, now):
    d.insert(d.root, E("cac:OrderReference", children=[E("cbc:ID", "P" * 128)]))


@mutation("id-contract-reference-long", ["std"], "contract reference of 128 characters")
def _(d, now):
    d.insert(d.root, E("cac:ContractDocumentReference", children=[E("cbc:ID", "C" * 128)]))


@mutation("id-notes-two-languages", ["std"], "two invoice notes")
def _(d, now):
    d.insert(d.root, E("cbc:Note", "first", languageID="en"))
    d.insert(d.root, E("cbc:Note", "ثانية", languageID="ar"))


# -- Parties --------------------------------------------------------------------------------
for _who, _path in (("seller", SELLER), ("buyer", BUYER)):
    _bases = TWO if _who == "seller" else ["std", "simp", "export"]
    for _field in ("StreetName", "BuildingNumber", "CityName", "PostalZone", "CitySubdivisionName"):
        removal("party-%s-%s-removed" % (_who, _field.lower()), _bases, "%s %s removed" % (_who, _field),
                _path + "/cac:PostalAddress/cbc:" + _field)
    removal("party-%s-country-removed" % _who, ["std"], "%s country removed" % _who,
            _path + "/cac:PostalAddress/cac:Country")
    for _n, _v in [("3", "123"), ("5", "12345"), ("letters", "ABCD")]:
        simple("party-%s-building-%s" % (_who, _n), ["std"], "%s building number %r" % (_who, _v),
               _path + "/cac:PostalAddress/cbc:BuildingNumber", _v)
    for _n, _v in [("4", "1234"), ("6", "123456"), ("letters", "ABCDE")]:
        simple("party-%s-postal-%s" % (_who, _n), ["std"], "%s postal code %r" % (_who, _v),
               _path + "/cac:PostalAddress/cbc:PostalZone", _v)
    for _c in ("US", "XX", "sa"):
        simple("party-%s-country-%s" % (_who, _c.lower() + ("-lower" if _c.islower() else "")), ["std", "simp"],
               "%s country %s" % (_who, _c), _path + "/cac:PostalAddress/cac:Country/cbc:IdentificationCode", _c)
    removal("party-%s-name-removed" % _who, ["std", "simp"], "%s registration name removed" % _who,
            _path + "/cac:PartyLegalEntity")
    simple("party-%s-name-long" % _who, ["std"], "%s name of 1001 characters" % _who,
           _path + "/cac:PartyLegalEntity/cbc:RegistrationName", "N" * 1001)
removal("party-buyer-address-removed", ["std", "simp", "std-cn"], "buyer address removed", BUYER + "/cac:PostalAddress")


@mutation("party-buyer-emptied", ["simp", "std"], "buyer party reduced to an empty name")
def _(d, now):
    party = d.one(BUYER)
    for c in list(party):
        party.remove(c)
    d.insert(party, E("cac:PartyLegalEntity", children=[E("cbc:RegistrationName", "")]))


@mutation("party-buyer-same-vat-as-seller", ["std"], "buyer VAT number equal to the seller's")
def _(d, now):
    d.set(BUYER + "/cac:PartyTaxScheme/cbc:CompanyID", d.one(SELLER + "/cac:PartyTaxScheme/cbc:CompanyID").text)


@mutation("party-buyer-foreign-address", ["std", "export"], "buyer in the US with a state name")
def _(d, now):
    address = d.one(BUYER + "/cac:PostalAddress")
    d.one("cac:Country/cbc:IdentificationCode", address).text = "US"
    d.insert(address, E("cbc:CountrySubentity", "NY"))


@mutation("party-seller-additional-street", ["std"], "seller additional street name and plot")
def _(d, now):
    address = d.one(SELLER + "/cac:PostalAddress")
    d.insert(address, E("cbc:AdditionalStreetName", "Second street"))
    d.insert(address, E("cbc:PlotIdentification", "1234"))


@mutation("party-seller-two-identifications", ["std"], "seller with CRN and MOM identifications")
def _(d, now):
    party = d.one(SELLER)
    d.insert(party, E("cac:PartyIdentification", children=[E("cbc:ID", "1234567890", schemeID="MOM")]))


# -- Lines ----------------------------------------------------------------------------------
def _new_line(d, line_id, qty, price, cat="S", pct="15.00", name="Added item"):
    cur = d.currency()
    children = [E("cbc:ID", line_id), E("cbc:InvoicedQuantity", qty, unitCode="PCE"),
                E("cbc:LineExtensionAmount", "0.00", currencyID=cur),
                E("cac:TaxTotal", children=[E("cbc:TaxAmount", "0.00", currencyID=cur),
                                            E("cbc:RoundingAmount", "0.00", currencyID=cur)]),
                E("cac:Item", children=[E("cbc:Name", name), E("cac:ClassifiedTaxCategory", children=[
                    E("cbc:ID", cat), E("cbc:Percent", pct), E("cac:TaxScheme", children=[E("cbc:ID", "VAT")])])]),
                E("cac:Price", children=[E("cbc:PriceAmount", price, currencyID=cur)])]
    return E("cac:InvoiceLine", children=children)


def _add_line(cat, pct, consistent=True):
    def f(d, now):
        d.insert(d.root, _new_line(d, str(len(d.lines()) + 1), "3", "10.50", cat, pct))
        if consistent:
            recompute(d)
    return f


mutation("line-added", KINDS + ["exempt", "summary", "charge"], "a 15% line added, totals recomputed")(_add_line("S", "15.00"))
mutation("line-added-totals-stale", KINDS, "a 15% line added, totals unchanged")(_add_line("S", "15.00", False))
for _cat, _pct in (("Z", "0.00"), ("E", "0.00"), ("O", "0.00")):
    mutation("line-added-category-%s" % _cat, ["std", "simp"],
             "a %s line added, totals recomputed" % _cat)(_add_line(_cat, _pct))


@mutation("line-added-many", ["std", "simp"], "40 lines added, totals recomputed")
def _(d, now):
    for i in range(40):
        d.insert(d.root, _new_line(d, str(len(d.lines()) + 1), str(i + 1), "%d.%02d" % (i, i)))
    recompute(d)


@mutation("line-duplicated", ["std", "simp"], "first line copied with the same ID, totals recomputed")
def _(d, now):
    d.insert(d.root, copy.deepcopy(d.lines()[0]))
    recompute(d)


@mutation("line-removed", ["summary", "exempt", "prepay", "selfbill", "thirdparty", "simp-zero"], "last line removed, totals unchanged")
def _(d, now):
    lines = d.lines()
    if len(lines) < 2:
        raise Skip("one line")
    d.root.remove(lines[-1])


@mutation("line-removed-consistent", ["summary", "exempt", "simp-zero"], "last line removed, totals recomputed")
def _(d, now):
    lines = d.lines()
    if len(lines) < 2:
        raise Skip("one line")
    d.root.remove(lines[-1])
    recompute(d)


removal("line-item-name-removed", TWO, "first line item name removed", "cac:InvoiceLine/cac:Item/cbc:Name")
simple("line-item-name-long", ["std"], "first line item name of 1001 characters", "cac:InvoiceLine/cac:Item/cbc:Name", "I" * 1001)
removal("line-category-removed", TWO, "first line tax category removed", "cac:InvoiceLine/cac:Item/cac:ClassifiedTaxCategory")
removal("line-percent-removed", TWO, "first line VAT rate removed", "cac:InvoiceLine/cac:Item/cac:ClassifiedTaxCategory/cbc:Percent")
removal("line-price-removed", TWO, "first line price removed", "cac:InvoiceLine/cac:Price")
removal("line-tax-total-removed", TWO + ["prepay"], "line tax totals removed", "cac:InvoiceLine/cac:TaxTotal")
removal("line-rounding-removed", TWO, "line amounts with VAT removed", "cac:InvoiceLine/cac:TaxTotal/cbc:RoundingAmount")


@mutation("line-item-identifiers", ["std"], "item identifiers (buyer, seller, standard) added")
def _(d, now):
    item = d.one("cac:InvoiceLine/cac:Item")
    d.insert(item, E("cac:BuyersItemIdentification", children=[E("cbc:ID", "B-1")]))
    d.insert(item, E("cac:SellersItemIdentification", children=[E("cbc:ID", "S-1")]))
    d.insert(item, E("cac:StandardItemIdentification", children=[E("cbc:ID", "6291041500213", schemeID="GTIN")]))


@mutation("line-prepayment-without-reference", ["prepay"], "prepayment line without its document reference")
def _(d, now):
    d.remove_all("cac:InvoiceLine/cac:DocumentReference")


@mutation("line-prepayment-tax-changed", ["prepay", "prepay-rate"], "prepayment line subtotal tax raised by 1")
def _(d, now):
    el = d.one("cac:InvoiceLine/cac:TaxTotal/cac:TaxSubtotal/cbc:TaxAmount")
    el.text = shift(el.text, "1")


@mutation("line-prepayment-category-changed", ["prepay"], "prepayment line subtotal category Z")
def _(d, now):
    d.set("cac:InvoiceLine/cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:ID", "Z")


# -- Allowances and charges -----------------------------------------------------------------
def _allowance(charge, amount, reason=True, code=None, cat="S", pct="15", base=None, factor=None):
    cur = "SAR"
    children = [E("cbc:ChargeIndicator", "true" if charge else "false")]
    if code:
        children.append(E("cbc:AllowanceChargeReasonCode", code))
    if reason:
        children.append(E("cbc:AllowanceChargeReason", "charge" if charge else "discount"))
    if factor:
        children.append(E("cbc:MultiplierFactorNumeric", factor))
    children.append(E("cbc:Amount", amount, currencyID=cur))
    if base:
        children.append(E("cbc:BaseAmount", base, currencyID=cur))
    if cat:
        children.append(E("cac:TaxCategory", children=[E("cbc:ID", cat), E("cbc:Percent", pct),
                                                       E("cac:TaxScheme", children=[E("cbc:ID", "VAT")])]))
    return E("cac:AllowanceCharge", children=children)


def _doc_allowance(consistent=True, **kw):
    def f(d, now):
        ac = _allowance(**kw)
        for el in ac.iter():
            if el.get("currencyID"):
                el.set("currencyID", d.currency())
        d.insert(d.root, ac)
        if consistent:
            recompute(d)
    return f


_AC_VARIANTS = [
    ("allowance", dict(charge=False, amount="1.00")),
    ("charge", dict(charge=True, amount="1.00")),
    ("allowance-code-only", dict(charge=False, amount="1.00", reason=False, code="95")),
    ("charge-code-only", dict(charge=True, amount="1.00", reason=False, code="FC")),
    ("allowance-no-reason", dict(charge=False, amount="1.00", reason=False)),
    ("charge-no-reason", dict(charge=True, amount="1.00", reason=False)),
    ("allowance-bad-code", dict(charge=False, amount="1.00", code="ZZZ")),
    ("charge-bad-code", dict(charge=True, amount="1.00", code="ZZZ")),
    ("allowance-percentage", dict(charge=False, amount="0.40", base="4.00", factor="10")),
    ("allowance-percentage-wrong", dict(charge=False, amount="0.50", base="4.00", factor="10")),
    ("charge-percentage", dict(charge=True, amount="0.40", base="4.00", factor="10")),
    ("allowance-base-only", dict(charge=False, amount="0.40", base="4.00")),
    ("allowance-no-category", dict(charge=False, amount="1.00", cat=None)),
    ("charge-category-z", dict(charge=True, amount="1.00", cat="Z", pct="0")),
    ("allowance-category-e", dict(charge=False, amount="1.00", cat="E", pct="0")),
    ("allowance-category-o", dict(charge=False, amount="1.00", cat="O", pct="0")),
    ("allowance-percent-5", dict(charge=False, amount="1.00", pct="5")),
    ("allowance-three-decimals", dict(charge=False, amount="1.001")),
    ("allowance-negative", dict(charge=False, amount="-1.00")),
]
for _n, _kw in _AC_VARIANTS:
    _bases = ["std", "simp"] + (["std-cn", "charge"] if _n in ("allowance", "charge") else [])
    mutation("ac-document-%s" % _n, _bases, "document %s, totals recomputed" % _n.replace("-", " "))(
        _doc_allowance(**_kw))
mutation("ac-document-allowance-totals-stale", ["std"], "document allowance 1.00, totals unchanged")(
    _doc_allowance(consistent=False, charge=False, amount="1.00"))
mutation("ac-document-charge-totals-stale", ["std"], "document charge 1.00, totals unchanged")(
    _doc_allowance(consistent=False, charge=True, amount="1.00"))


@mutation("ac-document-charge-indicator-1", ["std", "simp"], "document charge written with indicator 1")
def _(d, now):
    _doc_allowance(charge=True, amount="1.00")(d, now)
    d.all("cac:AllowanceCharge/cbc:ChargeIndicator")[-1].text = "1"


@mutation("ac-existing-indicator-spaces", ["std", "charge"], "existing indicator written with blanks around it")
def _(d, now):
    el = d.one("cac:AllowanceCharge/cbc:ChargeIndicator")
    el.text = " " + el.text.strip() + " "


@mutation("ac-existing-indicator-zero", ["std"], "existing allowance indicator written 0")
def _(d, now):
    d.set("cac:AllowanceCharge/cbc:ChargeIndicator", "0")


@mutation("ac-existing-flipped", ["std", "charge", "prepay"], "existing allowance or charge flipped, totals unchanged")
def _(d, now):
    el = d.one("cac:AllowanceCharge/cbc:ChargeIndicator")
    el.text = "true" if el.text.strip() in ("false", "0") else "false"


@mutation("ac-existing-amount-changed", ["charge", "prepay"], "existing allowance or charge raised by 1, totals unchanged")
def _(d, now):
    el = d.one("cac:AllowanceCharge/cbc:Amount")
    el.text = shift(el.text, "1")


@mutation("ac-existing-removed", ["std", "charge", "prepay", "simp"], "document allowances and charges removed, totals unchanged")
def _(d, now):
    d.remove_all("cac:AllowanceCharge")


@mutation("ac-existing-removed-consistent", ["std", "charge"], "document allowances and charges removed, totals recomputed")
def _(d, now):
    d.remove_all("cac:AllowanceCharge")
    recompute(d)


def _line_allowance(charge, amount, consistent=True, reason=True):
    def f(d, now):
        line = d.lines()[0]
        ac = _allowance(charge, amount, reason=reason, cat=None)
        for el in ac.iter():
            if el.get("currencyID"):
                el.set("currencyID", d.currency())
        d.insert(line, ac)
        if consistent:
            recompute(d)
    return f


for _n, _charge in (("allowance", False), ("charge", True)):
    mutation("ac-line-%s" % _n, ["std", "simp", "std-cn"], "line %s 0.50, totals recomputed" % _n)(
        _line_allowance(_charge, "0.50"))
    mutation("ac-line-%s-totals-stale" % _n, ["std"], "line %s 0.50, totals unchanged" % _n)(
        _line_allowance(_charge, "0.50", consistent=False))
    mutation("ac-line-%s-no-reason" % _n, ["std"], "line %s 0.50 without reason, totals recomputed" % _n)(
        _line_allowance(_charge, "0.50", reason=False))


@mutation("ac-line-allowance-with-category", ["std"], "line allowance carrying a tax category (KSA: not allowed)")
def _(d, now):
    ac = _allowance(False, "0.50")
    d.insert(d.lines()[0], ac)
    recompute(d)


@mutation("ac-price-allowance", ["std", "simp"], "price allowance 0.10 on base price, net price unchanged")
def _(d, now):
    price = d.one("cac:InvoiceLine/cac:Price")
    amount = d.one("cbc:PriceAmount", price)
    d.insert(price, E("cac:AllowanceCharge", children=[
        E("cbc:ChargeIndicator", "false"), E("cbc:Amount", "0.10", currencyID=d.currency()),
        E("cbc:BaseAmount", shift(amount.text, "0.10"), currencyID=d.currency())]))


@mutation("ac-price-allowance-wrong-base", ["std"], "price allowance whose base does not give the net price")
def _(d, now):
    price = d.one("cac:InvoiceLine/cac:Price")
    d.insert(price, E("cac:AllowanceCharge", children=[
        E("cbc:ChargeIndicator", "false"), E("cbc:Amount", "0.10", currencyID=d.currency()),
        E("cbc:BaseAmount", "100.00", currencyID=d.currency())]))


@mutation("ac-price-charge", ["std"], "price charge (KSA: a price may only carry an allowance)")
def _(d, now):
    price = d.one("cac:InvoiceLine/cac:Price")
    d.insert(price, E("cac:AllowanceCharge", children=[
        E("cbc:ChargeIndicator", "true"), E("cbc:Amount", "0.10", currencyID=d.currency())]))


# -- Field limits and elements the samples lack -------------------------------------------------
def _put(parent_path, names, text=None, attr=None):
    """Sets (creating as needed) the element chain names under parent_path; text or one attribute."""
    def f(d, now):
        el = d.one(parent_path)
        for name in names:
            found = d.all(name, el)
            el = found[0] if found else d.insert(el, E(name))
        if attr:
            el.set(attr[0], attr[1])
        else:
            el.text = text
    return f


L128, L1001 = "L" * 128, "L" * 1001
_FIELDS = [
    ("note", ["std"], ".", ["cbc:Note"], L1001),
    ("seller-state", ["std"], SELLER + "/cac:PostalAddress", ["cbc:CountrySubentity"], L128),
    ("buyer-state", ["std"], BUYER + "/cac:PostalAddress", ["cbc:CountrySubentity"], L128),
    ("seller-street", ["std"], SELLER + "/cac:PostalAddress", ["cbc:StreetName"], L1001),
    ("seller-additional-street", ["std"], SELLER + "/cac:PostalAddress", ["cbc:AdditionalStreetName"], L128),
    ("seller-city", ["std"], SELLER + "/cac:PostalAddress", ["cbc:CityName"], L128),
    ("seller-district", ["std"], SELLER + "/cac:PostalAddress", ["cbc:CitySubdivisionName"], L128),
    ("buyer-street", ["std", "simp"], BUYER + "/cac:PostalAddress", ["cbc:StreetName"], L1001),
    ("buyer-additional-street", ["std"], BUYER + "/cac:PostalAddress", ["cbc:AdditionalStreetName"], L128),
    ("buyer-city", ["std", "simp"], BUYER + "/cac:PostalAddress", ["cbc:CityName"], L128),
    ("buyer-district", ["std", "simp"], BUYER + "/cac:PostalAddress", ["cbc:CitySubdivisionName"], L128),
    ("buyer-contact-name", ["std"], BUYER, ["cac:Contact", "cbc:Name"], L1001),
    ("buyer-contact-note", ["std"], BUYER, ["cac:Contact", "cbc:Note"], L1001),
    ("item-buyer-id", ["std"], "cac:InvoiceLine/cac:Item", ["cac:BuyersItemIdentification", "cbc:ID"], L128),
    ("item-seller-id", ["std"], "cac:InvoiceLine/cac:Item", ["cac:SellersItemIdentification", "cbc:ID"], L128),
    ("item-standard-id", ["std"], "cac:InvoiceLine/cac:Item", ["cac:StandardItemIdentification", "cbc:ID"], L128),
    ("exemption-reason", ["export"], "cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory", ["cbc:TaxExemptionReason"], L1001),
    ("payment-note", ["std"], "cac:PaymentMeans", ["cac:PayeeFinancialAccount", "cbc:PaymentNote"], L1001),
    ("payment-account", ["std"], "cac:PaymentMeans", ["cac:PayeeFinancialAccount", "cbc:ID"], L128),
    ("note-reason", ["std-cn"], "cac:PaymentMeans", ["cbc:InstructionNote"], L1001),
    ("charge-reason", ["charge"], "cac:AllowanceCharge", ["cbc:AllowanceChargeReason"], L1001),
    ("allowance-reason", ["std"], "cac:AllowanceCharge", ["cbc:AllowanceChargeReason"], L1001),
    ("prepayment-exemption-reason", ["prepay"], "cac:InvoiceLine/cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory",
     ["cbc:TaxExemptionReason"], L1001),
]
for _n, _bases, _parent, _names, _text in _FIELDS:
    mutation("long-%s" % _n, _bases, "%s of %d characters" % (_n.replace("-", " "), len(_text)))(
        _put(_parent, _names, _text))
for _n, _bases, _parent, _names, _text in [("note", ["std"], ".", ["cbc:Note"], ""),
                                           ("seller-street", ["std"], SELLER + "/cac:PostalAddress", ["cbc:StreetName"], ""),
                                           ("exemption-reason", ["export"], "cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory",
                                            ["cbc:TaxExemptionReason"], ""),
                                           ("item-name", ["std"], "cac:InvoiceLine/cac:Item", ["cbc:Name"], "ab"),
                                           ("item-name-digits", ["std"], "cac:InvoiceLine/cac:Item", ["cbc:Name"], "123456"),
                                           ("allowance-reason", ["std"], "cac:AllowanceCharge", ["cbc:AllowanceChargeReason"], "")]:
    mutation("short-%s" % _n, _bases, "%s set to %r" % (_n.replace("-", " "), _text))(_put(_parent, _names, _text))
mutation("long-unit-code", ["std"], "first line unit code of 128 characters")(
    _put("cac:InvoiceLine", ["cbc:InvoicedQuantity"], attr=("unitCode", L128)))
mutation("long-base-quantity-unit", ["std"], "price base quantity with a unit code of 128 characters")(
    lambda d, now: d.insert(d.one("cac:InvoiceLine/cac:Price"), E("cbc:BaseQuantity", "1", unitCode=L128)))
for _n, _v in [("letters", "abc"), ("ok", "+966500000000"), ("long", "0" + "5" * 16)]:
    mutation("party-buyer-phone-%s" % _n, ["std"], "buyer contact telephone %r" % _v)(
        _put(BUYER, ["cac:Contact", "cbc:Telephone"], _v))
for _scheme, _value in [("TIN", "123"), ("IQA", "123"), ("IQA", "2123456789"), ("700", "123"), ("700", "7123456789"),
                        (" NAT", "1234567890"), ("CRN", "10100-1000")]:
    mutation("id-buyer-scheme-%s-%s" % (_scheme.strip() + ("-spaced" if _scheme != _scheme.strip() else ""), _value),
             ["std"], "buyer identification %r %s" % (_scheme, _value))(_buyer_identification(_scheme, _value))

removal("code-document-currency-removed", ["std"], "document currency code removed", "cbc:DocumentCurrencyCode")
simple("code-tax-currency-unknown", ["std"], "tax currency XXY", "cbc:TaxCurrencyCode", "XXY")
removal("amount-total-exclusive-removed", ["std"], "total without VAT removed", "cac:LegalMonetaryTotal/cbc:TaxExclusiveAmount")
removal("amount-total-inclusive-removed", ["std"], "total with VAT removed", "cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount")
removal("amount-subtotal-taxable-removed", ["std"], "taxable amount of the subtotals removed",
        "cac:TaxTotal/cac:TaxSubtotal/cbc:TaxableAmount")
mutation("id-pih-mime-unknown", ["std"], "previous invoice hash mime code text/xyz")(
    lambda d, now: d.one("cac:Attachment/cbc:EmbeddedDocumentBinaryObject", PIH(d)).set("mimeCode", "text/xyz"))


@mutation("tax-total-with-subtotals-removed", TWO, "the tax total with the VAT breakdown removed")
def _(d, now):
    d.root.remove(d.tax_total_with_subtotals())


@mutation("tax-total-with-subtotals-twice", TWO, "the tax total with the VAT breakdown given twice")
def _(d, now):
    d.insert(d.root, copy.deepcopy(d.tax_total_with_subtotals()))


@mutation("tax-total-without-subtotals-twice", TWO, "the tax total without breakdown given twice")
def _(d, now):
    plain = [t for t in d.all("cac:TaxTotal") if t.find("cac:TaxSubtotal", NS) is None]
    if not plain:
        raise Skip("no plain tax total")
    d.insert(d.root, copy.deepcopy(plain[0]))


@mutation("tax-subtotal-standard-with-reason", ["std"], "standard-rate subtotal with an exemption reason")
def _(d, now):
    cat = d.one("cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory")
    d.insert(cat, E("cbc:TaxExemptionReasonCode", "VATEX-SA-29"))
    d.insert(cat, E("cbc:TaxExemptionReason", "Financial services"))


@mutation("line-item-attribute-without-value", ["std"], "item attribute with a name and no value")
def _(d, now):
    d.insert(d.one("cac:InvoiceLine/cac:Item"), E("cac:AdditionalItemProperty", children=[E("cbc:Name", "colour")]))


@mutation("line-item-attribute", ["std"], "item attribute with name and value")
def _(d, now):
    d.insert(d.one("cac:InvoiceLine/cac:Item"), E("cac:AdditionalItemProperty", children=[
        E("cbc:Name", "colour"), E("cbc:Value", "red")]))


mutation("amount-base-quantity-negative", ["std"], "price base quantity -1")(
    lambda d, now: d.insert(d.one("cac:InvoiceLine/cac:Price"), E("cbc:BaseQuantity", "-1", unitCode="PCE")))
for _n, _p, _bases in [("allowance-total", "cac:LegalMonetaryTotal/cbc:AllowanceTotalAmount", ["std"]),
                       ("charge-total", "cac:LegalMonetaryTotal/cbc:ChargeTotalAmount", ["charge"]),
                       ("prepaid", "cac:LegalMonetaryTotal/cbc:PrepaidAmount", ["prepay"]),
                       ("payable-rounding", "cac:LegalMonetaryTotal/cbc:PayableRoundingAmount", ["rounding"]),
                       ("line-tax", "cac:InvoiceLine/cac:TaxTotal/cbc:TaxAmount", ["std"]),
                       ("line-rounding", "cac:InvoiceLine/cac:TaxTotal/cbc:RoundingAmount", ["std"]),
                       ("exchange-rate", "cac:TaxExchangeRate/cbc:CalculationRate", ["prepay-fx"]),
                       ("prepayment-taxable", "cac:InvoiceLine/cac:TaxTotal/cac:TaxSubtotal/cbc:TaxableAmount", ["prepay"]),
                       ("prepayment-tax", "cac:InvoiceLine/cac:TaxTotal/cac:TaxSubtotal/cbc:TaxAmount", ["prepay"])]:
    mutation("amount-%s-three-decimals" % _n, _bases, "%s written with three decimals" % _n)(_three_decimals(_p))
mutation("currency-exchange-rate-15-digits", ["std"], "tax exchange rate with 15 digits")(
    lambda d, now: d.insert(d.root, E("cac:TaxExchangeRate", children=[
        E("cbc:SourceCurrencyCode", "SAR"), E("cbc:TargetCurrencyCode", "SAR"), E("cbc:CalculationRate", "1.23456789012345")])))

for _n, _kw in [("allowance-factor-150", dict(charge=False, amount="6.00", base="4.00", factor="150")),
                ("allowance-factor-three-decimals", dict(charge=False, amount="0.40", base="4.00", factor="10.001")),
                ("allowance-factor-without-base", dict(charge=False, amount="0.40", factor="10")),
                ("allowance-base-three-decimals", dict(charge=False, amount="0.40", base="4.001", factor="10")),
                ("charge-base-three-decimals", dict(charge=True, amount="0.40", base="4.001", factor="10")),
                ("allowance-e-percent-5", dict(charge=False, amount="1.00", cat="E", pct="5")),
                ("charge-e-percent-5", dict(charge=True, amount="1.00", cat="E", pct="5")),
                ("allowance-z-percent-5", dict(charge=False, amount="1.00", cat="Z", pct="5")),
                ("charge-z-percent-5", dict(charge=True, amount="1.00", cat="Z", pct="5")),
                ("allowance-s-percent-0", dict(charge=False, amount="1.00", cat="S", pct="0")),
                ("charge-s-percent-0", dict(charge=True, amount="1.00", cat="S", pct="0")),
                ("allowance-o-percent-5", dict(charge=False, amount="1.00", cat="O", pct="5")),
                ("charge-o-percent-0", dict(charge=True, amount="1.00", cat="O", pct="0"))]:
    mutation("ac-document-%s" % _n, ["std"], "document %s, totals unchanged" % _n.replace("-", " "))(
        _doc_allowance(consistent=False, **_kw))
mutation("ac-document-charge-no-category", ["std"], "document charge without tax category, totals unchanged")(
    _doc_allowance(consistent=False, charge=True, amount="1.00", cat=None))
mutation("ac-document-allowance-no-category-stale", ["std"], "document allowance without tax category, totals unchanged")(
    _doc_allowance(consistent=False, charge=False, amount="1.00", cat=None))


def _line_ac(charge, amount, base=None, factor=None, reason="discount"):
    def f(d, now):
        children = [E("cbc:ChargeIndicator", "true" if charge else "false")]
        if reason is not None:
            children.append(E("cbc:AllowanceChargeReason", reason))
        if factor:
            children.append(E("cbc:MultiplierFactorNumeric", factor))
        children.append(E("cbc:Amount", amount, currencyID=d.currency()))
        if base:
            children.append(E("cbc:BaseAmount", base, currencyID=d.currency()))
        d.insert(d.lines()[0], E("cac:AllowanceCharge", children=children))
    return f


for _n, _args in [("allowance-three-decimals", (False, "0.501")), ("charge-three-decimals", (True, "0.501")),
                  ("allowance-base-three-decimals", (False, "0.40", "4.001", "10")),
                  ("charge-base-three-decimals", (True, "0.40", "4.001", "10")),
                  ("allowance-factor-150", (False, "6.00", "4.00", "150")),
                  ("charge-long-reason", (True, "0.50", None, None, L1001)),
                  ("allowance-long-reason", (False, "0.50", None, None, L1001))]:
    mutation("ac-line-%s" % _n, ["std"], "line %s, totals unchanged" % _n.replace("-", " "))(_line_ac(*_args))

for _cat in ("E", "O", "Z"):
    mutation("line-prepayment-category-%s" % _cat, ["prepay"], "prepayment line category %s (0%%) with its reason" % _cat)(
        (lambda c: lambda d, now: (
            d.set("cac:InvoiceLine/cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:ID", c),
            d.set("cac:InvoiceLine/cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory/cbc:Percent", "0.00")))(_cat))


@mutation("line-prepayment-category-o-without-rate", ["prepay"], "prepayment subtotal category O without a rate, tax 0.00")
def _(d, now):
    category = d.one("cac:InvoiceLine/cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory")
    d.one("cbc:ID", category).text = "O"
    category.remove(d.one("cbc:Percent", category))
    d.set("cac:InvoiceLine/cac:TaxTotal/cac:TaxSubtotal/cbc:TaxAmount", "0.00")


for _cat in ("E", "Z"):
    @mutation("line-prepayment-category-%s-with-rate" % _cat.lower(), ["prepay"],
              "prepayment subtotal category %s with rate 15.00, tax 0.00" % _cat)
    def _(d, now, code=_cat):
        category = d.one("cac:InvoiceLine/cac:TaxTotal/cac:TaxSubtotal/cac:TaxCategory")
        d.one("cbc:ID", category).text = code
        d.one("cbc:Percent", category).text = "15.00"
        d.set("cac:InvoiceLine/cac:TaxTotal/cac:TaxSubtotal/cbc:TaxAmount", "0.00")


simple("line-prepayment-price-nonzero", ["prepay"], "prepayment line price 1.00",
       "cac:InvoiceLine/cac:DocumentReference/../cac:Price/cbc:PriceAmount", "1.00")
simple("line-prepayment-net-negative-zero", ["prepay"], "prepayment line net amount written -0",
       "cac:InvoiceLine/cac:DocumentReference/../cbc:LineExtensionAmount", "-0")
simple("date-prepayment-time-fraction", ["prepay"], "prepayment issue time with a fraction",
       "cac:InvoiceLine/cac:DocumentReference/cbc:IssueTime", "12:28:17.5")


removal("party-seller-address-removed", ["std", "simp"], "seller postal address removed", SELLER + "/cac:PostalAddress")
mutation("long-buyer-name", ["simp", "simp-cn", "std-cn"], "buyer name of 1001 characters")(
    _put("cac:AccountingCustomerParty", ["cac:Party", "cac:PartyLegalEntity", "cbc:RegistrationName"], L1001))
mutation("long-buyer-street-simplified", ["simp-cn", "simp-zero"], "buyer street of 1001 characters")(
    _put("cac:AccountingCustomerParty", ["cac:Party", "cac:PostalAddress", "cbc:StreetName"], L1001))
simple("code-payment-means-unknown-note", ["std-cn"], "payment means code ZZZ on a credit note",
       "cac:PaymentMeans/cbc:PaymentMeansCode", "ZZZ")


# ---------------------------------------------------------------------------------------------

def generate(out_dir, now):
    os.makedirs(out_dir, exist_ok=True)
    index, seen = [], set()
    for name, bases, what, func in MUTATIONS:
        for base in bases:
            doc_name = "%s--%s" % (base, name)
            if doc_name in seen:
                sys.exit("duplicate mutation %s" % doc_name)
            seen.add(doc_name)
            d = Doc(ET.parse(os.path.join(SAMPLES, BASES[base])).getroot())
            try:
                func(d, now)
            except Skip:
                continue
            with open(os.path.join(out_dir, doc_name + ".xml"), "w", encoding="utf-8", newline="\n") as f:
                f.write(d.serialize())
            index.append("%s.xml\t%s\t%s" % (doc_name, BASES[base], what))
    index.sort()
    with open(os.path.join(out_dir, "index.txt"), "w", encoding="utf-8", newline="\n") as f:
        f.write("# mutation\tsample\twhat changed (evaluation time %s)\n" % now)
        f.write("\n".join(index) + "\n")
    return len(index)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("out_dir", nargs="?")
    ap.add_argument("--now", default=DEFAULT_NOW)
    ap.add_argument("--list", action="store_true")
    args = ap.parse_args()
    if args.list:
        for name, bases, what, _ in MUTATIONS:
            print("%-50s %-40s %s" % (name, ",".join(bases), what))
        return
    if not args.out_dir:
        ap.error("OUT_DIR is required")
    count = generate(args.out_dir, args.now)
    print("%d mutations written to %s" % (count, args.out_dir))


if __name__ == "__main__":
    main()
