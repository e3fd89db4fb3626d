zq_bench(NAME xml_bench SOURCES xml_bench.cpp DEPS zq_xml zq_crypto PkgConfig::EXPAT)
