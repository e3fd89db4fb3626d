# The client of the authority's e-invoicing API: records and their JSON, prepared
# requests, answer decoding, the libcurl transport, the operations and blocking calls, and
# the API error with its code and details.
zq_module(NAME api
  SOURCES
    blocking.cpp
    client.cpp
    http.cpp
    limits.cpp
    prepared.cpp
    records.cpp
    records_json.cpp
    response.cpp
    zatca_error.cpp
  DEPS zq_error zq_config zq_crypto zq_json PkgConfig::CURL nlohmann_json::nlohmann_json Threads::Threads)
