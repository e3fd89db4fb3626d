# Calls from a pthread key destructor and an atexit handler, after the thread's C++ objects are gone.
zq_c_test(NAME late_calls_c_test SOURCES late_calls_c_test.c)
# A thread cancelled while inside a call: the call answers, the cancellation acts after it.
zq_c_test(NAME cancel_c_test SOURCES cancel_c_test.c)
