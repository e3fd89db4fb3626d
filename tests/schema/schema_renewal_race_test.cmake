# A program of its own: it replaces the process's mutex lock and unlock to hold a thread at
# one point of its call.
zq_test(NAME schema_renewal_race_test SOURCES schema_renewal_race_test.cpp DEPS zq_validation ${CMAKE_DL_LIBS} ONE_PROCESS)
set_tests_properties(schema_renewal_race_test PROPERTIES TIMEOUT 120)
