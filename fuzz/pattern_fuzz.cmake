zq_fuzz(NAME pattern_fuzz SOURCES pattern_fuzz.cpp DEPS zq_rules)
