zq_bench(NAME sign_c_bench SOURCES sign_c_bench.cpp DEPS zerqana zq_sign zq_crypto PkgConfig::EXPAT)
