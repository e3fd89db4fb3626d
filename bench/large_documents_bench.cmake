zq_bench(NAME large_documents_bench SOURCES large_documents_bench.cpp DEPS zerqana zq_crypto PkgConfig::EXPAT)
