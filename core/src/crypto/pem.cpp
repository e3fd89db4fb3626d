// Strict RFC 7468 PEM; see pem.h.
#include "crypto/pem.h"

#include "crypto/base64.h"

namespace zerqana::crypto {
namespace {

constexpr std::string_view kDashes = "-----";
constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";

// Splits off the next line. RFC 7468 lets a line end in CRLF, CR or LF (each line on its
// own); `terminated` is false for text that ends without one.
struct Line {
  std::string_view text;
  bool terminated = false;
};

Line next_line(std::string_view& rest) {
  Line l;
  const std::size_t eol = rest.find_first_of("\r\n");
  if (eol == std::string_view::npos) {
    l.text = rest;
    rest = {};
    return l;
  }
  l.text = rest.substr(0, eol);
  l.terminated = true;
  const bool crlf = rest[eol] == '\r' && eol + 1 < rest.size() && rest[eol + 1] == '\n';
  rest.remove_prefix(eol + (crlf ? 2 : 1));
  return l;
}

// The label of a boundary line, or empty when the line is not one of that kind.
std::string_view boundary_label(std::string_view line, std::string_view prefix) {
  if (line.size() < prefix.size() + kDashes.size() || line.substr(0, prefix.size()) != prefix ||
      line.substr(line.size() - kDashes.size()) != kDashes) {
    return {};
  }
  return line.substr(prefix.size(), line.size() - prefix.size() - kDashes.size());
}

bool printable_label(std::string_view label) {
  for (char c : label) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

PemError error(std::string m) { return PemError{std::move(m)}; }

// Collects the base64 body into `body` after checking the block's shape.
Result<void, PemError> collect_body(std::string_view text, std::string_view label, std::string& body) {
  std::string_view rest = text;
  const Line first = next_line(rest);
  const std::string_view found = boundary_label(first.text, kBegin);
  if (found.empty() || !first.terminated) return Err(error("missing PEM BEGIN line"));
  if (found != label) {
    if (!printable_label(found)) return Err(error("unexpected PEM label"));
    return Err(error("unexpected PEM label \"" + std::string(found) + "\", expected \"" +
                     std::string(label) + "\""));
  }
  body.reserve(text.size());  // no reallocation: old buffers of a key body would not be wiped
  std::size_t line_no = 1;
  bool short_line_seen = false;
  for (;;) {
    if (rest.empty()) return Err(error("missing PEM END line"));
    const Line l = next_line(rest);
    ++line_no;
    if (l.text.substr(0, kEnd.size()) == kEnd) {
      const std::string_view end_label = boundary_label(l.text, kEnd);
      if (end_label != label) return Err(error("PEM END line does not match BEGIN line"));
      if (!rest.empty()) return Err(error("data after PEM END line"));
      return {};
    }
    if (short_line_seen || l.text.empty() || l.text.size() > kPemLineChars || !l.terminated) {
      return Err(error("malformed PEM body at line " + std::to_string(line_no)));
    }
    if (l.text.size() < kPemLineChars) short_line_seen = true;
    body.append(l.text);
  }
}

}  // namespace

std::string pem_encode(std::string_view label, std::span<const std::uint8_t> der) {
  // The body of a key is secret: the intermediate text is wiped, and `out` is sized up front
  // so that it never leaves an old buffer behind.
  std::string b64 = base64_encode(der);
  WipeOnExit wipe_b64(b64);
  std::string out;
  out.reserve(b64.size() + b64.size() / kPemLineChars + 2 * label.size() + 40);
  out.append(kBegin).append(label).append(kDashes).push_back('\n');
  for (std::size_t i = 0; i < b64.size(); i += kPemLineChars) {
    out.append(b64, i, kPemLineChars).push_back('\n');
  }
  out.append(kEnd).append(label).append(kDashes).push_back('\n');
  return out;
}

Result<std::vector<std::uint8_t>, PemError> pem_decode(std::string_view text, std::string_view label) {
  std::string body;
  if (auto r = collect_body(text, label, body); !r) return Err(r.error());
  auto der = base64_decode(body);
  if (!der) return Err(error("invalid PEM base64: " + std::string(to_string(der.error()))));
  return std::move(*der);
}

Result<SecureBytes, PemError> pem_decode_secret(std::string_view text, std::string_view label) {
  std::string body;
  WipeOnExit wipe_body(body);
  if (auto r = collect_body(text, label, body); !r) return Err(r.error());
  SecureBytes der;
  if (auto r = base64_decode_into(body, der); !r) {
    return Err(error("invalid PEM base64: " + std::string(to_string(r.error()))));
  }
  return der;
}

}  // namespace zerqana::crypto
