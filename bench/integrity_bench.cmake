zq_bench(NAME integrity_bench SOURCES integrity_bench.cpp count_news.cpp DEPS zq_integrity)
