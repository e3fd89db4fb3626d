// The authority's signed samples for the benchmarks: the largest one, read once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zerqana::bench {

inline std::string read_largest_sample() {
  std::filesystem::path largest;
  std::uintmax_t size = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(std::string(ZQ_FIXTURES_DIR) + "/samples")) {
    if (e.path().extension() == ".xml" && e.file_size() > size) {
      size = e.file_size();
      largest = e.path();
    }
  }
  std::ifstream in(largest, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The text of the largest signed sample (.xml) under tests/fixtures/samples.
inline const std::string& largest_sample() {
  static const std::string text = read_largest_sample();
  return text;
}

}  // namespace zerqana::bench
