# Calls from a pthread key destructor and an atexit handler, after the thread's C++ objects are gone.
zq_c_test(NAME late_calls_c_test SOURCES late_calls_c_test.c)
