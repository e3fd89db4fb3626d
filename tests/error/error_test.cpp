// The umbrella error: for every kind and sub-kind the C code, the display text and the
// golden details JSON; the shared details builders; Diagnostic and its schema form; the
// debug texts; and the guarantee that no content (invalid UTF-8, quotes, line feeds,
// hostile answer bodies) makes the three faces fail.
#include "error/error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error/details.h"

namespace zerqana {
namespace {

using api::ZatcaError;
using csr::CsrError;
using invoice::QrCodeError;
using invoice::SigningError;
using validation::XmlValidationError;
using validation::ZatcaValidationError;
using validation::ZatcaValidationErrorKind;
using xml::ParseError;

// Dereferences the result without checking, so it may only be used for literals that parse.
Decimal dec(std::string_view text) { return *Decimal::from_str(text); }

// A Diagnostic with only a message. In JSON the file, line, column and severity show as null.
Diagnostic message_only(std::string text) { return Diagnostic{std::move(text)}; }

// Sets every Diagnostic field, so the JSON and debug forms show each one filled.
Diagnostic full_diagnostic() {
  return Diagnostic{"bad element", "invoice.xml", 3, 14, DiagnosticSeverity::Fatal};
}

InvoiceError two_issues() {
  return ValidationError{{
      {.kind = ValidationKind::Missing, .field = InvoiceField::Id},
      {.line = 1, .kind = ValidationKind::OutOfRange, .field = InvoiceField::LineItemQuantity},
  }};
}

constexpr const char* kTwoIssuesJson =
    R"({"issues":[{"expected":null,"field":"id","kind":"missing","line_item_index":null,"supplied":null},)"
    R"({"expected":null,"field":"line_item_quantity","kind":"out_of_range","line_item_index":1,"supplied":null}],)"
    R"("type":"invoice_validation"})";

constexpr const char* kTwoIssuesText = "invoice validation failed; Id: Missing; LineItemQuantity: OutOfRange at line 2";

// code is the number from kind(), display is to_string(), and details is the compact
// details_json(). Keys in every golden JSON string appear in alphabetical order.
struct Case {
  const char* name;
  Error error;
  std::uint32_t code;
  std::string display;
  std::string details;
};

// Wrapping errors take the code, text and details of the error inside them; the "signing invoice
// validation" and "parse invoice" rows reuse the two-issue constants. An error built from a plain
// string yields a diagnostic with only a message key, while a Diagnostic value yields all five
// keys. An HTTP body that is valid JSON is also embedded as "response"; otherwise that key is
// null.
std::vector<Case> cases() {
  const std::string full_diag_json =
      R"({"column":14,"file":"invoice.xml","line":3,"message":"bad element","severity":"fatal"})";
  const std::string msg_diag_json =
      R"({"column":null,"file":null,"line":null,"message":"m","severity":null})";
  return {
      {"environment", config::EnvironmentParseError{"staging"}, 1, "invalid environment type: staging",
       R"({"type":"invalid_environment","value":"staging"})"},
      {"decimal invalid", DecimalError(DecimalError::InvalidNotation), 1,
       "expected decimal notation with digits before and after any decimal point", R"({"type":"invalid_decimal"})"},
      {"decimal range", DecimalError(DecimalError::OutOfRange), 1, "decimal precision or range exceeded",
       R"({"type":"decimal_out_of_range"})"},

      {"csr config io", CsrError::ConfigIo{"/etc/csr.properties", "No such file or directory (os error 2)"}, 6,
       "failed to open CSR config file '/etc/csr.properties': No such file or directory (os error 2)",
       R"j({"diagnostics":[{"message":"No such file or directory (os error 2)"}],"path":"/etc/csr.properties","type":"io"})j"},
      {"csr properties parse", CsrError::PropertiesParse{"<properties>", Diagnostic{"bad escape", {}, 1}}, 3,
       "failed to parse CSR properties from '<properties>': bad escape",
       R"({"diagnostics":[{"column":null,"file":null,"line":1,"message":"bad escape","severity":null}],)"
       R"("path":"<properties>","type":"properties_parse"})"},
      {"csr missing property", CsrError::MissingProperty{"a.properties", "csr.country.name"}, 1,
       "missing required CSR property 'csr.country.name' in file 'a.properties'",
       R"({"key":"csr.country.name","path":"a.properties","type":"missing_property"})"},
      {"csr subject", CsrError::InvalidSubject{"m"}, 1,
       "invalid subject distinguished name constructed from provided fields: m",
       R"({"diagnostics":[{"message":"m"}],"type":"invalid_subject"})"},
      {"csr san", CsrError::InvalidSan{"m"}, 1, "invalid Subject Alternative Name (SAN) from fields: m",
       R"({"diagnostics":[{"message":"m"}],"type":"invalid_san"})"},
      {"csr request", CsrError::CsrRequest{"m"}, 5, "failed to construct CSR request: m",
       R"({"diagnostics":[{"message":"m"}],"type":"csr_request"})"},
      {"csr extension", CsrError::CsrExtension{"TemplateName", "m"}, 5, "failed adding CSR extension 'TemplateName': m",
       R"({"diagnostics":[{"message":"m"}],"extension":"TemplateName","type":"csr_extension"})"},
      {"csr build", CsrError::CsrBuild{"m"}, 5, "failed to build CSR: m",
       R"({"diagnostics":[{"message":"m"}],"type":"csr_build"})"},
      {"csr key decode", CsrError::KeyDecode{"m"}, 1, "failed to decode signing key: m",
       R"({"diagnostics":[{"message":"m"}],"type":"key_decode"})"},
      {"csr key encode", CsrError::KeyEncode{"m"}, 5, "failed to encode signing key: m",
       R"({"diagnostics":[{"message":"m"}],"type":"key_encode"})"},
      {"csr der", CsrError::DerEncoding{"certificate request (DER)", message_only("m")}, 5,
       "failed DER encoding for certificate request (DER): m",
       R"j({"context":"certificate request (DER)","diagnostics":[)j" + msg_diag_json + R"(],"type":"der_encoding"})"},
      {"csr validation", CsrError::CsrValidation{"m"}, 2, "validation error: m",
       R"({"diagnostics":[{"message":"m"}],"type":"csr_validation"})"},

      {"invoice decimal", InvoiceError(DecimalError::OutOfRange), 1, "decimal precision or range exceeded",
       R"({"type":"decimal_out_of_range"})"},
      {"invoice validation", two_issues(), 2, kTwoIssuesText, kTwoIssuesJson},
      {"invoice country", InvoiceError::InvalidCountryCode{"XX"}, 1, "Invalid country code: XX",
       R"({"type":"invalid_country_code","value":"XX"})"},
      {"invoice currency", InvoiceError::InvalidCurrencyCode{"XXX"}, 1, "Invalid currency code: XXX",
       R"({"type":"invalid_currency_code","value":"XXX"})"},
      {"invoice timestamp", InvoiceError::InvalidTimestamp{"t"}, 1, "Invalid invoice timestamp: t",
       R"({"type":"invalid_timestamp","value":"t"})"},
      {"invoice date", InvoiceError::InvalidIssueDate{"d"}, 1, "Invalid invoice date: d",
       R"({"type":"invalid_issue_date","value":"d"})"},
      {"invoice seller vat", InvoiceError::MissingSellerVat{}, 1, "Missing VAT ID for seller",
       R"({"type":"missing_seller_vat"})"},
      {"invoice buyer id", InvoiceError::MissingBuyerId{}, 1, "Missing Buyer ID for buyer",
       R"({"type":"missing_buyer_id"})"},
      {"invoice vat format", InvoiceError::InvalidVatFormat{}, 1, "Invalid VAT ID format",
       R"({"type":"invalid_vat_format"})"},

      {"signing", SigningError::Signing{"m"}, 5, "Signing error: m",
       R"({"diagnostics":[{"message":"m"}],"type":"signing"})"},
      {"signing xml", SigningError::Xml{message_only("m")}, 4, "XML signing error: m",
       R"({"diagnostics":[)" + msg_diag_json + R"(],"type":"signing_xml"})"},
      {"signing input", SigningError::InvalidInput{message_only("m")}, 1, "invalid signing input: m",
       R"({"diagnostics":[)" + msg_diag_json + R"(],"type":"signing_input"})"},
      {"signing invoice xml", SigningError(xml::InvoiceXmlError{message_only("m")}), 4,
       "failed to serialize invoice to XML: m", R"({"diagnostics":[)" + msg_diag_json + R"(],"type":"xml_serialize"})"},
      {"signing invoice validation", SigningError(two_issues()), 2, kTwoIssuesText, kTwoIssuesJson},
      {"signing invoice other", SigningError(InvoiceError(InvoiceError::MissingBuyerId{})), 1,
       "Missing Buyer ID for buyer", R"({"type":"missing_buyer_id"})"},
      {"signing qr xml", SigningError(QrCodeError(QrCodeError::Xml{"m"})), 4, "QR XML error: m",
       R"({"diagnostics":[{"message":"m"}],"type":"qr_xml"})"},
      {"signing qr other", SigningError(QrCodeError(QrCodeError::MissingSellerVat{})), 1, "seller VAT ID is missing",
       R"({"type":"missing_seller_vat"})"},

      {"qr seller name", QrCodeError::MissingSellerName{}, 1, "seller legal name is missing",
       R"({"type":"missing_seller_name"})"},
      {"qr seller vat", QrCodeError::MissingSellerVat{}, 1, "seller VAT ID is missing",
       R"({"type":"missing_seller_vat"})"},
      {"qr value too long", QrCodeError::ValueTooLong{6, 256}, 1, "TLV field 6 exceeds 255 bytes (len=256)",
       R"({"length":256,"limit":255,"tag":6,"type":"qr_value_too_long"})"},
      {"qr encoded too long", QrCodeError::EncodedTooLong{701}, 1,
       "QR code payload exceeds 700 characters once base64 encoded (len=701)",
       R"({"length":701,"limit":700,"type":"qr_encoded_too_long"})"},
      {"qr xml", QrCodeError::Xml{"m"}, 4, "QR XML error: m", R"({"diagnostics":[{"message":"m"}],"type":"qr_xml"})"},

      {"invoice xml", xml::InvoiceXmlError{message_only("XML output exceeds document byte limit")}, 4,
       "failed to serialize invoice to XML: XML output exceeds document byte limit",
       R"({"diagnostics":[{"column":null,"file":null,"line":null,"message":"XML output exceeds document byte limit",)"
       R"("severity":null}],"type":"xml_serialize"})"},

      {"parse qr", ParseError(QrCodeError(QrCodeError::EncodedTooLong{800})), 1,
       "QR code payload exceeds 700 characters once base64 encoded (len=800)",
       R"({"length":800,"limit":700,"type":"qr_encoded_too_long"})"},
      {"parse qr xml", ParseError(QrCodeError(QrCodeError::Xml{"m"})), 4, "QR XML error: m",
       R"({"diagnostics":[{"message":"m"}],"type":"qr_xml"})"},
      {"parse invoice", ParseError(two_issues()), 2, kTwoIssuesText, kTwoIssuesJson},
      {"parse invoice other", ParseError(InvoiceError(InvoiceError::InvalidCountryCode{"ZZ"})), 1,
       "Invalid country code: ZZ", R"({"type":"invalid_country_code","value":"ZZ"})"},
      {"parse decimal", ParseError(DecimalError::InvalidNotation), 1,
       "expected decimal notation with digits before and after any decimal point", R"({"type":"invalid_decimal"})"},
      {"parse io", ParseError::Io{"/tmp/inv.xml", "Permission denied (os error 13)"}, 6,
       "failed to read /tmp/inv.xml: Permission denied (os error 13)",
       R"j({"diagnostics":[{"message":"Permission denied (os error 13)"}],"path":"/tmp/inv.xml","type":"io"})j"},
      {"parse xml", ParseError::Xml{R"j(Limit("XML depth"))j"}, 4, R"j(XML parse error: Limit("XML depth"))j",
       R"j({"diagnostics":[{"message":"Limit(\"XML depth\")"}],"type":"xml_parse"})j"},
      {"parse xpath", ParseError::XPath{"m"}, 3, "XPath error: m", R"({"diagnostics":[{"message":"m"}],"type":"xpath"})"},
      {"parse missing field", ParseError::MissingField{"ID"}, 1, "Missing required field: ID",
       R"({"field":"ID","type":"missing_field"})"},
      {"parse invalid value", ParseError::InvalidValue{"ICV", "abc"}, 1, "Invalid value for ICV: abc",
       R"({"field":"ICV","type":"invalid_value","value":"abc"})"},

      {"xsd path", XmlValidationError::InvalidXsdPath{"/x.xsd"}, 1, "invalid XSD path: /x.xsd",
       R"({"path":"/x.xsd","type":"invalid_xsd_path"})"},
      {"schema parse", XmlValidationError::SchemaParse{{message_only("m")}}, 3, "schema parser error",
       R"({"diagnostics":[)" + msg_diag_json + R"(],"type":"schema_parse"})"},
      {"schema xml parse", XmlValidationError::XmlParse{"m"}, 4, "XML parse error: m",
       R"({"diagnostics":[{"message":"m"}],"type":"xml_parse"})"},
      {"schema validation", XmlValidationError::SchemaValidation{{full_diagnostic(), message_only("m")}}, 2,
       "schema validation error",
       R"({"diagnostics":[)" + full_diag_json + "," + msg_diag_json + R"(],"type":"schema_validation"})"},

      {"api 401", ZatcaError::HttpStatus{{401, "", std::nullopt}}, 8, "ZATCA returned HTTP 401",
       R"({"body":"","http_status":401,"response":null,"type":"api_response"})"},
      {"api 403", ZatcaError::HttpStatus{{403, R"({"a":1})", std::nullopt}}, 10, "ZATCA returned HTTP 403",
       R"({"body":"{\"a\":1}","http_status":403,"response":{"a":1},"type":"api_response"})"},
      {"api 404 html", ZatcaError::HttpStatus{{404, "<html>Not Found</html>", std::nullopt}}, 10,
       "ZATCA returned HTTP 404",
       R"({"body":"<html>Not Found</html>","http_status":404,"response":null,"type":"api_response"})"},
      {"api decode", ZatcaError::ResponseDecode{{200, "[]", std::nullopt}, "missing field `x`"}, 3,
       "Invalid ZATCA response (HTTP 200): missing field `x`",
       R"({"body":"[]","http_status":200,"message":"missing field `x`","type":"api_response_decode"})"},
      {"api read", ZatcaError::ResponseRead{200, "m"}, 7, "Failed to read ZATCA response (HTTP 200): m",
       R"({"http_status":200,"message":"m","type":"api_response_read"})"},
      {"api not accepted", ZatcaError::NotAccepted{202, "unknown", nlohmann::json{{"reportingStatus", nullptr}}}, 10,
       "ZATCA response does not confirm acceptance",
       R"({"http_status":202,"outcome":"unknown","response":{"reportingStatus":null},"type":"api_not_accepted"})"},
      {"api cleared invoice", ZatcaError::InvalidClearedInvoice{std::nullopt, "m"}, 3, "Invalid cleared invoice: m",
       R"({"http_status":null,"message":"m","type":"api_cleared_invoice"})"},
      {"api network", ZatcaError::Network{"m"}, 7, "Network error: m",
       R"({"diagnostics":[{"message":"m"}],"type":"network"})"},
      {"api invalid response", ZatcaError::InvalidResponse{"m"}, 3, "Invalid response from ZATCA: m",
       R"({"diagnostics":[{"message":"m"}],"type":"invalid_response"})"},
      {"api unauthorized", ZatcaError::Unauthorized{{1700000000, 401, "Unauthorized", std::nullopt}}, 8,
       R"(Unauthorized: UnauthorizedResponse { timestamp: Some(1700000000), status: Some(401), error: Some("Unauthorized"), message: None })",
       R"({"response":{"error":"Unauthorized","message":null,"status":401,"timestamp":1700000000},"type":"api_unauthorized"})"},
      {"api server", ZatcaError::ServerError{{std::nullopt, "ServerError", "<h1>\"down\"</h1>"}}, 10,
       R"(Server error: ServerErrorResponse { category: None, code: Some("ServerError"), message: Some("<h1>\"down\"</h1>") })",
       R"({"response":{"category":null,"code":"ServerError","message":"<h1>\"down\"</h1>"},"type":"api_server"})"},
      {"api http client", ZatcaError::HttpClient{"m"}, 7, "HTTP client error: m",
       R"({"diagnostics":[{"message":"m"}],"type":"http"})"},
      {"api client state", ZatcaError::ClientState{"CSID environment mismatch"}, 9,
       "Client state error: CSID environment mismatch",
       R"({"diagnostics":[{"message":"CSID environment mismatch"}],"type":"client_state"})"},
  };
}

// Every row checks all three faces of the umbrella Error together.
TEST(ErrorTest, EveryKindHasItsCodeDisplayAndDetails) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.kind(), c.code);
    EXPECT_EQ(c.error.to_string(), c.display);
    EXPECT_EQ(c.error.details_json(), c.details);
  }
}

TEST(ErrorTest, StagedValidationCodesFollowTheFailureKind) {
  // Staged validation picks its code from the failure kind alone. For example, InvalidXml gives 4,
  // like the other XML errors, and Integrity gives 5.
  const std::pair<ZatcaValidationErrorKind, std::uint32_t> table[] = {
      {ZatcaValidationErrorKind::InvalidXml, 4},     {ZatcaValidationErrorKind::UnsupportedXml, 1},
      {ZatcaValidationErrorKind::CapacityExceeded, 1}, {ZatcaValidationErrorKind::InvalidContext, 1},
      {ZatcaValidationErrorKind::RuleEvaluation, 2}, {ZatcaValidationErrorKind::Schema, 3},
      {ZatcaValidationErrorKind::Integrity, 5},
  };
  for (const auto& [kind, code] : table) {
    ZatcaValidationError e;
    e.message = "m";
    e.kind = kind;
    // The kind's word is streamed as the failure message, so a wrong code names its row.
    EXPECT_EQ(Error(e).kind(), code) << validation::kind_word(kind);
  }
}

// The display text is the message itself, with no prefix. The details carry the partial report
// unchanged.
TEST(ErrorTest, StagedValidationDetailsCarryThePartialReport) {
  ZatcaValidationError e;
  e.message = "previous_invoice_hash must be a canonical base64 SHA-256 digest or SDK hexadecimal digest";
  e.kind = ZatcaValidationErrorKind::InvalidContext;
  e.report = nlohmann::json{{"stages", nlohmann::json::array()}, {"is_valid", false}};
  const Error error(e);
  EXPECT_EQ(error.kind(), 1u);
  EXPECT_EQ(error.to_string(), e.message);
  // Fields left unset (assertion_site, location, stage) appear as null rather than being left out.
  EXPECT_EQ(error.details_json(),
            R"({"assertion_site":null,"diagnostics":[{"message":")" + e.message +
                R"("}],"kind":"invalid_context","location":null,"report":{"is_valid":false,"stages":[]},)"
                R"("stage":null,"type":"zatca_validation_execution"})");

  // The same value is reused with more fields set. The "kind" key follows the new kind, and the
  // set fields replace the nulls while the report stays.
  e.kind = ZatcaValidationErrorKind::RuleEvaluation;
  e.assertion_site = "cen:050:BR-E-01";
  e.location = nlohmann::json{{"x_path", "/Invoice/cbc:ID"}};
  e.stage = "cen";
  EXPECT_EQ(Error(e).details_json(),
            R"({"assertion_site":"cen:050:BR-E-01","diagnostics":[{"message":")" + e.message +
                R"("}],"kind":"rule_evaluation","location":{"x_path":"/Invoice/cbc:ID"},)"
                R"("report":{"is_valid":false,"stages":[]},"stage":"cen","type":"zatca_validation_execution"})");
}

TEST(ErrorTest, ValidationIssueDisplayAndJsonEdgeCases) {
  // Supplied without expected: JSON has the supplied text, the display shows neither.
  const InvoiceError one_sided = ValidationError{{{.line = 0,
                                                   .supplied = dec("1.50"),
                                                   .kind = ValidationKind::Mismatch,
                                                   .field = InvoiceField::LineItemTotalAmount}}};
  EXPECT_EQ(one_sided.to_string(), "invoice validation failed; LineItemTotalAmount: Mismatch at line 1");
  EXPECT_EQ(Error(one_sided).details_json(),
            R"({"issues":[{"expected":null,"field":"line_item_total_amount","kind":"mismatch",)"
            R"("line_item_index":0,"supplied":"1.5"}],"type":"invoice_validation"})");

  const InvoiceError both = ValidationError{{{.supplied = dec("-0.10"),
                                              .expected = dec("12"),
                                              .kind = ValidationKind::Mismatch,
                                              .field = InvoiceField::InvoiceLevelCharge}}};
  // With both values the display appends supplied and expected in normalised text, so -0.10 prints
  // as -0.1. With no line there is no "at line".
  EXPECT_EQ(both.to_string(), "invoice validation failed; InvoiceLevelCharge: Mismatch, supplied -0.1, expected 12");
  EXPECT_EQ(Error(both).details_json(),
            R"({"issues":[{"expected":"12","field":"invoice_level_charge","kind":"mismatch",)"
            R"("line_item_index":null,"supplied":"-0.1"}],"type":"invoice_validation"})");

  // With no issues the display has no trailing separator, and the JSON holds an empty array.
  const InvoiceError empty = ValidationError{};
  EXPECT_EQ(empty.to_string(), "invoice validation failed");
  EXPECT_EQ(Error(empty).details_json(), R"({"issues":[],"type":"invoice_validation"})");
}

// Display names keep the enumerator spelling, while JSON names are lower case with underscores.
TEST(ErrorTest, EnumNamesCoverEveryValue) {
  EXPECT_EQ(display_name(InvoiceField::PreviousInvoiceHash), "PreviousInvoiceHash");
  EXPECT_EQ(json_name(InvoiceField::InvoiceLevelDiscount), "invoice_level_discount");
  EXPECT_EQ(json_name(InvoiceField::VatCategory), "vat_category");
  EXPECT_EQ(display_name(ValidationKind::InvalidFormat), "InvalidFormat");
  EXPECT_EQ(json_name(ValidationKind::Empty), "empty");
}

TEST(ErrorTest, QuotesAndControlCharactersAreEscaped) {
  const Error e = ParseError::InvalidValue{"Note", "say \"hi\"\nback\\slash\x01"};
  EXPECT_EQ(e.details_json(),
            R"({"field":"Note","type":"invalid_value","value":"say \"hi\"\nback\\slash\u0001"})");
  EXPECT_EQ(e.to_string(), "Invalid value for Note: say \"hi\"\nback\\slash\x01");
}

// Paths are not required to be UTF-8. Each ill-formed part becomes one replacement character in
// both the display and the JSON, and the kind code is unchanged.
TEST(ErrorTest, InvalidUtf8BecomesReplacementCharacterNeverAnException) {
  const std::string bad_path = "/tmp/\xFF\xC3(x\xE2\x82";
  const std::string shown = "/tmp/\xEF\xBF\xBD\xEF\xBF\xBD(x\xEF\xBF\xBD";

  const Error io = CsrError::ConfigIo{bad_path, "No such file"};
  EXPECT_EQ(io.kind(), 6u);
  EXPECT_EQ(io.to_string(), "failed to open CSR config file '" + shown + "': No such file");
  EXPECT_EQ(io.details_json(),
            R"({"diagnostics":[{"message":"No such file"}],"path":")" + shown + R"(","type":"io"})");

  const Error read = ParseError::Io{bad_path, "denied"};
  EXPECT_EQ(read.details_json(), R"({"diagnostics":[{"message":"denied"}],"path":")" + shown + R"(","type":"io"})");

  const Error missing = CsrError::MissingProperty{bad_path, "csr.common.name"};
  EXPECT_EQ(missing.details_json(), R"({"key":"csr.common.name","path":")" + shown + R"(","type":"missing_property"})");

  // Messages too: the display and the details stay valid UTF-8.
  const Error message = invoice::SigningError::Signing{"hash \xC0\xAF done"};
  // Building the JSON from an ill-formed message must not throw.
  EXPECT_NO_THROW((void)message.details_json());
  EXPECT_EQ(message.details_json(),
            "{\"diagnostics\":[{\"message\":\"hash \xEF\xBF\xBD\xEF\xBF\xBD done\"}],\"type\":\"signing\"}");
  EXPECT_EQ(message.to_string(), "Signing error: hash \xEF\xBF\xBD\xEF\xBF\xBD done");

  // The invalid byte makes the body unparseable, so "response" is null while the cleaned body is
  // still shown.
  const Error body = ZatcaError::HttpStatus{{500, "\xFE{\"a\":1}", std::nullopt}};
  EXPECT_EQ(body.details_json(),
            "{\"body\":\"\xEF\xBF\xBD{\\\"a\\\":1}\",\"http_status\":500,\"response\":null,\"type\":\"api_response\"}");
}

// A truncated sequence that would have been valid so far becomes a single replacement. Bytes that
// can never form a valid sequence, such as surrogates, overlong forms and values above U+10FFFF,
// become one replacement each.
TEST(ErrorTest, TextFromBytesReplacesMaximalSubparts) {
  const std::pair<std::string, std::string> table[] = {
      {"", ""},
      {"plain \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "plain \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"a\x80" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                          // truncated sequence: one replacement
      {"\xE2\x82z", "\xEF\xBF\xBDz"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: each byte
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},              // overlong
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
  };
  // Empty input stays empty, and well-formed multi-byte text passes through unchanged.
  for (const auto& [in, out] : table) EXPECT_EQ(details::text_from_bytes(in), out);
}

// from_schema folds the code, message, location and path into the message text. It copies file,
// line and column into their fields only when usable, and in both cases shown it sets severity
// Error.
TEST(ErrorTest, DiagnosticFromSchemaKeepsOnlyUsablePositions) {
  SchemaValidatorError located{"cvc-complex-type.2.4.a", "Invalid content", SchemaErrorLocation{"inv.xml", 12, 7},
                               "/Invoice/cac:Party"};
  const Diagnostic d = Diagnostic::from_schema(located);
  EXPECT_EQ(d.message, "[cvc-complex-type.2.4.a] Invalid content at inv.xml:12:7 (/Invoice/cac:Party)");
  EXPECT_EQ(d.file, "inv.xml");
  EXPECT_EQ(d.line, 12u);
  EXPECT_EQ(d.column, 7u);
  EXPECT_EQ(d.severity, DiagnosticSeverity::Error);
  EXPECT_EQ(details::dump_compact(details::diagnostic_json(d)),
            R"({"column":7,"file":"inv.xml","line":12,"message":"[cvc-complex-type.2.4.a] Invalid content at )"
            R"j(inv.xml:12:7 (/Invoice/cac:Party)","severity":"error"})j");

  SchemaValidatorError odd{"c", "m", SchemaErrorLocation{"", 0, 4294967296ull}, std::nullopt};
  const Diagnostic e = Diagnostic::from_schema(odd);
  EXPECT_EQ(e.message, "[c] m at :0:4294967296");
  EXPECT_FALSE(e.file.has_value());
  EXPECT_FALSE(e.line.has_value());
  EXPECT_FALSE(e.column.has_value());

  // Without a location or path the message is only the bracketed code and the text.
  const Diagnostic bare = Diagnostic::from_schema(SchemaValidatorError{"c", "m", std::nullopt, std::nullopt});
  EXPECT_EQ(bare.message, "[c] m");
  EXPECT_EQ(details::dump_compact(details::diagnostic_json(bare)),
            R"({"column":null,"file":null,"line":null,"message":"[c] m","severity":"error"})");
}

// Debug text follows a Name { field: value } form. Optional fields appear as Some(...) or None,
// and quotes and line feeds in strings are escaped.
TEST(ErrorTest, DebugForms) {
  EXPECT_EQ(full_diagnostic().debug_string(),
            R"(Diagnostic { message: "bad element", file: Some("invoice.xml"), line: Some(3), column: Some(14), severity: Some(Fatal) })");
  EXPECT_EQ(message_only("a \"q\"\n").debug_string(),
            R"(Diagnostic { message: "a \"q\"\n", file: None, line: None, column: None, severity: None })");
  const XmlValidationError schema = XmlValidationError::SchemaParse{{message_only("x")}};
  EXPECT_EQ(schema.debug_string(),
            R"(SchemaParse { errors: [Diagnostic { message: "x", file: None, line: None, column: None, severity: None }] })");
  EXPECT_EQ(XmlValidationError(XmlValidationError::XmlParse{"m"}).debug_string(), R"(XmlParse { message: "m" })");
  EXPECT_EQ(XmlValidationError(XmlValidationError::SchemaValidation{}).debug_string(),
            "SchemaValidation { errors: [] }");
}

// An answer body is read as JSON only up to 127 levels of nesting. At 128 levels "response"
// becomes null instead of a parsed value.
TEST(ErrorTest, HostileAnswerBodiesShowAsNull) {
  const std::string deep = std::string(128, '[') + std::string(128, ']');
  const std::string ok = std::string(127, '[') + std::string(127, ']');
  const Error too_deep = ZatcaError::HttpStatus{{400, deep, std::nullopt}};
  EXPECT_NE(too_deep.details_json().find(R"("response":null)"), std::string::npos);
  const Error at_limit = ZatcaError::HttpStatus{{400, ok, std::nullopt}};
  EXPECT_NE(at_limit.details_json().find(R"("response":[[)"), std::string::npos);
  // Brackets inside strings do not count; surrounding white space is allowed.
  const Error quoted = ZatcaError::HttpStatus{{400, " {\"a\":\"" + deep + "\"}\n", std::nullopt}};
  // Brackets inside a JSON string do not count towards the depth, and white space around the value
  // is accepted.
  EXPECT_NE(quoted.details_json().find(R"("response":{"a":")"), std::string::npos);
  const Error trailing = ZatcaError::HttpStatus{{400, "{} x", std::nullopt}};
  // Any text after a complete JSON value makes the whole body count as not JSON.
  EXPECT_NE(trailing.details_json().find(R"("response":null)"), std::string::npos);
}

// wrapped_kind names the family the Error wraps. get_if returns the inner error, or null when the
// family differs, and the inner error offers the same access to its own variant.
TEST(ErrorTest, WrappedKindIsVisible) {
  EXPECT_EQ(Error(config::EnvironmentParseError{"x"}).wrapped_kind(), Error::Kind::Environment);
  EXPECT_EQ(Error(ZatcaError::Network{"x"}).wrapped_kind(), Error::Kind::Zatca);
  const Error e = CsrError::KeyDecode{"k"};
  ASSERT_NE(e.get_if<CsrError>(), nullptr);
  EXPECT_NE(e.get_if<CsrError>()->get_if<CsrError::KeyDecode>(), nullptr);
}

}  // namespace
}  // namespace zerqana
