# The strict JSON reader alone; nlohmann-json serves as the second reader it is compared with.
zq_fuzz(NAME json_reader_fuzz SOURCES json_reader_fuzz.cpp DEPS zq_json)
