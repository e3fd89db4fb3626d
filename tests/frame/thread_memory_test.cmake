# What a thread keeps between calls: freed when it ends (late first calls too), on request
# and under a lowered bound. Through the public header only.
zq_test(NAME thread_memory_test SOURCES thread_memory_test.cpp DEPS zerqana)
