# The client of the authority's e-invoicing API: records and their JSON, prepared
# requests, answer decoding, the libcurl transport, the operations and blocking calls.
zq_module(NAME api
  SOURCES
    blocking.cpp
    client.cpp
    http.cpp
    prepared.cpp
    records.cpp
    records_json.cpp
    response.cpp
  DEPS zq_error zq_crypto zq_json PkgConfig::CURL nlohmann_json::nlohmann_json Threads::Threads)
