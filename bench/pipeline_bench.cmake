zq_bench(NAME pipeline_bench SOURCES pipeline_bench.cpp count_news.cpp DEPS zq_validation zq_integrity zq_rules)
