# One signer shared by several threads, through the shared library.
zq_test(NAME signer_threads_test SOURCES signer_threads_test.cpp DEPS zerqana)
