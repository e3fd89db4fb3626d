// Small helpers shared by the crypto tests: fixture files and hex.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zerqana::crypto::testing {

// The environment variable overrides the directory compiled in as ZQ_FIXTURES_DIR, which the build
// must define.
inline std::string fixtures_dir() {
  const char* env = std::getenv("ZQ_FIXTURES_DIR");
  return env != nullptr ? env : ZQ_FIXTURES_DIR;
}

// Reads the whole file as bytes, with no newline translation. Throws std::runtime_error when it
// cannot be opened.
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::string read_fixture(const std::string& rel) { return read_file(fixtures_dir() + "/" + rel); }

inline std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// Each pair is parsed base 16, so "0aFF" gives {0x0a, 0xff}. A pair with no leading hex digit
// makes std::stoi throw std::invalid_argument.
inline std::vector<std::uint8_t> from_hex(const std::string& hex) {
  if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex length");
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

}  // namespace zerqana::crypto::testing
