zq_bench(NAME decimal_bench SOURCES decimal_bench.cpp DEPS zq_decimal)
