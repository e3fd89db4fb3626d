zq_test(NAME kept_budget_test SOURCES kept_budget_test.cpp DEPS zq_base)
