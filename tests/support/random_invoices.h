// Random builder-made invoices for property tests: a seeded generator and the builder it
// fills. The generator leans on the values where writer and reader used to disagree:
// buyers, surrounding and Unicode white space, empty optional elements, blank or missing
// reasons, zero and unusual rates, every kind and flag, and characters that the text form and
// the canonical form escape differently. The same seed always gives the same invoices.
#pragma once

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "invoice/builder.h"

namespace zqtest {

using zerqana::Decimal;

class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return below(100) < percent; }

  // A text with a core from `words`, sometimes wrapped in ASCII or Unicode white space.
  std::string text(const std::vector<std::string>& words) {
    static const std::vector<std::string> kPads = {" ", "  ", "\t", "\n", "\xC2\xA0", "\xE3\x80\x80"};
    std::string core = words[below(static_cast<int>(words.size()))];
    if (chance(30)) core = kPads[below(static_cast<int>(kPads.size()))] + core;
    if (chance(30)) core += kPads[below(static_cast<int>(kPads.size()))];
    return core;
  }
  // Anything the model stores unchecked: also empty or blank.
  std::string any_text(const std::vector<std::string>& words) {
    switch (below(8)) {
      case 0: return "";
      case 1: return " \t ";
      default: return text(words);
    }
  }
  std::optional<std::string> optional_text(const std::vector<std::string>& words) {
    if (chance(40)) return std::nullopt;
    return any_text(words);
  }
  Decimal decimal(int max_integer, int max_scale) {
    const int scale = below(max_scale + 1);
    std::string digits = std::to_string(below(max_integer + 1));
    if (scale > 0) {
      digits += '.';
      for (int i = 0; i < scale; ++i) digits += static_cast<char>('0' + below(10));
    }
    return *Decimal::from_str(digits);
  }

 private:
  std::mt19937 rng_;
};

// A builder filled at random; its build() may refuse it (a document-level adjustment
// without its group).
zerqana::invoice::InvoiceBuilder random_builder(Generator& g);

}  // namespace zqtest
