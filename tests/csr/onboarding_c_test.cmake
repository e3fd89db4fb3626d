zq_c_test(NAME onboarding_c_test SOURCES onboarding_c_test.c)
