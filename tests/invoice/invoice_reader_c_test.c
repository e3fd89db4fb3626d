/*
 * Reading a finalized invoice through the C interface: the writer's golden document read
 * from a file and from text writes back byte for byte, its data and totals are copies
 * that outlive it, and the failures come back with their codes (argument checks, missing
 * files, an endless device, documents the reader refuses). Uses the public headers only.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "support/c_check.h"
#include "zerqana.h"
#include "zerqana/finalized_invoice.h"
#include "zerqana/invoice.h"

static const char kGolden[] = ZQ_FIXTURES_DIR "/writer/simplified_invoice.xml";

/* The invoice's XML text, as a new NUL-terminated string. */
static char *xml_of(const zerqana_FinalizedInvoice *invoice) {
  zerqana_WriteBuffer *buffer = zerqana_write_buffer_create(4096);
  zerqana_Result r = zerqana_FinalizedInvoice_xml(invoice, buffer);
  CHECK(r.is_ok);
  char *out = NULL;
  if (r.is_ok) {
    size_t len = zerqana_write_buffer_len(buffer);
    out = malloc(len + 1);
    memcpy(out, zerqana_write_buffer_bytes(buffer), len);
    out[len] = '\0';
  } else {
    zerqana_BindingError_destroy(r.u.error);
  }
  zerqana_write_buffer_destroy(buffer);
  return out;
}

static void test_golden_round_trip(void) {
  size_t len = 0;
  char *golden = zq_read_file(kGolden, &len);
  CHECK(golden != NULL);
  if (golden == NULL) return;

  zerqana_FinalizedInvoiceResult from_file = zerqana_FinalizedInvoice_from_file(TEXT(kGolden));
  zerqana_FinalizedInvoiceResult from_text = zerqana_FinalizedInvoice_from_xml(golden, len);
  CHECK(from_file.is_ok);
  CHECK(from_text.is_ok);
  if (from_file.is_ok && from_text.is_ok) {
    char *again = xml_of(from_file.u.value);
    CHECK(again != NULL && strcmp(again, golden) == 0);
    free(again);

    zerqana_InvoiceDataResult data = zerqana_FinalizedInvoice_data(from_text.u.value);
    zerqana_InvoiceTotalsResult totals = zerqana_FinalizedInvoice_totals(from_text.u.value);
    CHECK(data.is_ok);
    CHECK(totals.is_ok);
    /* The copies outlive the invoice. */
    zerqana_FinalizedInvoice_destroy(from_text.u.value);
    from_text.u.value = NULL;
    if (data.is_ok) {
      char id[64];
      zerqana_WriteBuffer buffer = zerqana_write_buffer_fixed(id, sizeof id);
      CHECK(zerqana_InvoiceData_id(data.u.value, &buffer).is_ok);
      CHECK(strcmp(id, "SME00062") == 0);
      zerqana_PartyResult buyer = zerqana_InvoiceData_buyer(data.u.value);
      CHECK(buyer.is_ok && buyer.u.value == NULL);
      zerqana_InvoiceData_destroy(data.u.value);
    }
    if (totals.is_ok) {
      char payable[64];
      zerqana_WriteBuffer buffer = zerqana_write_buffer_fixed(payable, sizeof payable);
      CHECK(zerqana_InvoiceTotals_payable_amount(totals.u.value, &buffer).is_ok);
      CHECK(strcmp(payable, "15.53") == 0 || (fprintf(stderr, "  payable %s\n", payable), 0));
      zerqana_InvoiceTotals_destroy(totals.u.value);
    }
  }
  if (from_file.is_ok) zerqana_FinalizedInvoice_destroy(from_file.u.value);
  if (from_text.is_ok) zerqana_FinalizedInvoice_destroy(from_text.u.value);
  free(golden);
}

/* `text` with its one `from` replaced by `to`, as a new string. */
static char *replaced(const char *text, const char *from, const char *to) {
  const char *at = strstr(text, from);
  CHECK(at != NULL);
  if (at == NULL) return NULL;
  const size_t head = (size_t)(at - text);
  char *out = malloc(strlen(text) - strlen(from) + strlen(to) + 1);
  memcpy(out, text, head);
  strcpy(out + head, to);
  strcat(out, at + strlen(from));
  return out;
}

/* Every amount of the totals in its own accessor: a credit note with an allowance and a
 * charge, read with a stated prepaid amount (20.00) and rounding (0.01), so that no two
 * amounts are equal. */
static void test_totals_each_in_its_place(void) {
  size_t len = 0;
  char *document = zq_read_fixture("writer/credit_note_all_rows.xml", &len);
  char *prepaid = replaced(document, "<cbc:PrepaidAmount currencyID=\"SAR\">0.00<",
                           "<cbc:PrepaidAmount currencyID=\"SAR\">20.00<");
  char *rounding = replaced(prepaid, "<cbc:PayableRoundingAmount currencyID=\"SAR\">0.00<",
                            "<cbc:PayableRoundingAmount currencyID=\"SAR\">0.01<");
  char *payable = replaced(rounding, "<cbc:PayableAmount currencyID=\"SAR\">126.02<",
                           "<cbc:PayableAmount currencyID=\"SAR\">106.03<");
  zerqana_FinalizedInvoiceResult read = zerqana_FinalizedInvoice_from_xml(TEXT(payable));
  CHECK(read.is_ok);
  if (read.is_ok) {
    zerqana_InvoiceTotalsResult totals = zerqana_FinalizedInvoice_totals(read.u.value);
    CHECK(totals.is_ok);
    const struct {
      const char *what;
      zerqana_Result (*get)(const zerqana_InvoiceTotals *, zerqana_WriteBuffer *);
      const char *value;
    } amounts[] = {
        {"line extension", zerqana_InvoiceTotals_line_extension, "123.88"},
        {"allowance total", zerqana_InvoiceTotals_allowance_total, "1.5"},
        {"charge total", zerqana_InvoiceTotals_charge_total, "2.25"},
        {"taxable amount", zerqana_InvoiceTotals_taxable_amount, "124.63"},
        {"tax amount", zerqana_InvoiceTotals_tax_amount, "1.39"},
        {"tax inclusive", zerqana_InvoiceTotals_tax_inclusive, "126.02"},
        {"prepaid amount", zerqana_InvoiceTotals_prepaid_amount, "20"},
        {"payable rounding amount", zerqana_InvoiceTotals_payable_rounding_amount, "0.01"},
        {"payable amount", zerqana_InvoiceTotals_payable_amount, "106.03"},
    };
    for (size_t i = 0; totals.is_ok && i < sizeof amounts / sizeof amounts[0]; ++i) {
      char text[64];
      zerqana_WriteBuffer buffer = zerqana_write_buffer_fixed(text, sizeof text);
      CHECK(amounts[i].get(totals.u.value, &buffer).is_ok);
      if (strcmp(text, amounts[i].value) != 0) {
        fprintf(stderr, "%s: expected %s, got %s\n", amounts[i].what, amounts[i].value, text);
        ++zq_failures;
      }
    }
    if (totals.is_ok) zerqana_InvoiceTotals_destroy(totals.u.value);
    zerqana_FinalizedInvoice_destroy(read.u.value);
  }
  free(payable);
  free(rounding);
  free(prepaid);
  free(document);
}

/* The optional reason text of an accessor as a new string, or NULL when absent. */
static char *reason_of(zerqana_TextResult (*get)(const zerqana_InvoiceData *), const zerqana_InvoiceData *data) {
  zerqana_TextResult r = get(data);
  CHECK(r.is_ok);
  if (!r.is_ok) {
    zerqana_BindingError_destroy(r.u.error);
    return NULL;
  }
  if (r.u.value == NULL) return NULL;
  char *out = calloc(1, 256);
  zerqana_WriteBuffer buffer = zerqana_write_buffer_fixed(out, 256);
  CHECK(zerqana_Text_value(r.u.value, &buffer).is_ok);
  zerqana_Text_destroy(r.u.value);
  return out;
}

/* The authority's samples keep an allowance's reason and a charge's reason each in its own
 * accessor: one sample has only an allowance ("discount"), the other only a charge
 * ("Legalisation fee"). */
static void test_allowance_and_charge_reasons(void) {
  const struct {
    const char *sample;
    const char *allowance;
    const char *charge;
  } cases[] = {
      {"samples/Standard/Invoice/Standard_Invoice.xml", "discount", NULL},
      {"samples/Standard/Invoice/Standard Invoice with Document Level Charge.xml", NULL, "Legalisation fee"},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    size_t len = 0;
    char *document = zq_read_fixture(cases[i].sample, &len);
    CHECK(document != NULL);
    if (document == NULL) continue;
    zerqana_FinalizedInvoiceResult read = zerqana_FinalizedInvoice_from_xml(document, len);
    CHECK(read.is_ok);
    if (read.is_ok) {
      zerqana_InvoiceDataResult data = zerqana_FinalizedInvoice_data(read.u.value);
      CHECK(data.is_ok);
      if (data.is_ok) {
        char *allowance = reason_of(zerqana_InvoiceData_allowance_reason, data.u.value);
        char *charge = reason_of(zerqana_InvoiceData_charge_reason, data.u.value);
        const int allowance_ok = cases[i].allowance == NULL ? allowance == NULL
                                 : allowance != NULL && strcmp(allowance, cases[i].allowance) == 0;
        const int charge_ok = cases[i].charge == NULL ? charge == NULL
                              : charge != NULL && strcmp(charge, cases[i].charge) == 0;
        if (!allowance_ok || !charge_ok) {
          fprintf(stderr, "%s: allowance reason %s, charge reason %s\n", cases[i].sample,
                  allowance ? allowance : "(none)", charge ? charge : "(none)");
          ++zq_failures;
        }
        free(allowance);
        free(charge);
        zerqana_InvoiceData_destroy(data.u.value);
      }
      zerqana_FinalizedInvoice_destroy(read.u.value);
    }
    free(document);
  }
  zerqana_TextResult none = zerqana_InvoiceData_charge_reason(NULL);
  EXPECT_FAIL(none, ZERQANA_ERROR_INVALID_ARGUMENT, "handle must not be null");
}

static void test_failures(void) {
  /* Argument checks. */
  EXPECT_FAIL(zerqana_FinalizedInvoice_from_xml("\xC3", 1), ZERQANA_ERROR_INVALID_ARGUMENT, "text must be valid UTF-8");
  EXPECT_FAIL(zerqana_FinalizedInvoice_from_xml("<a>\0</a>", 8),
              ZERQANA_ERROR_INVALID_ARGUMENT, "text must not contain NUL");
  EXPECT_FAIL(zerqana_FinalizedInvoice_from_file("a\0b", 3),
              ZERQANA_ERROR_INVALID_ARGUMENT, "text must not contain NUL");
  EXPECT_FAIL(zerqana_FinalizedInvoice_from_xml(NULL, 5),
              ZERQANA_ERROR_XML, "XML parse error: InvalidXml(\"no element found at line 1, column 1\")");

  /* Files: the read failure and the size limit, each with its code (the reader's cases are
   * tabled with the document reader). */
  EXPECT_FAIL(zerqana_FinalizedInvoice_from_file(TEXT("/nonexistent/zerqana.xml")), ZERQANA_ERROR_IO,
              "failed to read /nonexistent/zerqana.xml: No such file or directory");
  EXPECT_FAIL(zerqana_FinalizedInvoice_from_file(TEXT("/dev/zero")),
              ZERQANA_ERROR_XML, "XML parse error: Limit(\"XML input bytes\")");

  /* Documents the reader refuses. */
  EXPECT_FAIL(zerqana_FinalizedInvoice_from_xml(TEXT("<Invoice/>")),
              ZERQANA_ERROR_INVALID_ARGUMENT, "Missing required field: ID");

  /* Null handles. */
  zerqana_InvoiceDataResult data = zerqana_FinalizedInvoice_data(NULL);
  EXPECT_FAIL(data, ZERQANA_ERROR_INVALID_ARGUMENT, "handle must not be null");
  zerqana_InvoiceTotalsResult totals = zerqana_FinalizedInvoice_totals(NULL);
  EXPECT_FAIL(totals, ZERQANA_ERROR_INVALID_ARGUMENT, "handle must not be null");
}

int main(void) {
  test_golden_round_trip();
  test_totals_each_in_its_place();
  test_allowance_and_charge_reasons();
  test_failures();
  return zq_check_exit();
}
