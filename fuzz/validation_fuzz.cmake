# The six-stage validation run (schema, rules, signature, QR, previous-invoice hash).
zq_fuzz(NAME validation_fuzz SOURCES validation_fuzz.cpp DEPS zq_validation)
target_compile_definitions(validation_fuzz PRIVATE ZQ_FIXTURES_DIR="${ZQ_FIXTURES_DIR}")
