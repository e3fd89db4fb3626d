zq_test(NAME thread_cache_test SOURCES thread_cache_test.cpp DEPS zq_base)
