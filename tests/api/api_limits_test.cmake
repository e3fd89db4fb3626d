# The API client's limits: the named values, their texts, the low-speed rule on a driven
# clock, and which libcurl failures are limits.
zq_test(NAME api_limits_test SOURCES api_limits_test.cpp DEPS zq_api PkgConfig::CURL)
