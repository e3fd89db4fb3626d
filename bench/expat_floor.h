// The floor of every benchmark that reads XML text: Expat parsing it with no handlers, the
// least any reading of the text costs.
#pragma once

#include <benchmark/benchmark.h>
#include <expat.h>

#include <string>

namespace zerqana::bench {

inline void bare_expat_parse(const std::string& text) {
  XML_Parser parser = XML_ParserCreate(nullptr);
  const XML_Status status = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE);
  benchmark::DoNotOptimize(status);
  XML_ParserFree(parser);
}

}  // namespace zerqana::bench
