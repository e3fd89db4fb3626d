# Validation: the built-in UBL 2.1 schema set and the schema stage (the only user of
# Xerces-C) and the staged report over the integrity module's findings.
set(ZQ_UBL_DIR ${CMAKE_CURRENT_LIST_DIR}/ubl-2.1)
file(GLOB_RECURSE ZQ_UBL_FILES CONFIGURE_DEPENDS ${ZQ_UBL_DIR}/*.xsd)
zq_module(NAME validation
  SOURCES schema_texts.cpp schemas.cpp decimal_guard.cpp parser_memory.cpp schema_adapter.cpp schema_stage.cpp
          report.cpp pipeline.cpp options_json.cpp xml_validation_error.cpp zatca_validation_error.cpp
  DEPS zq_base zq_error zq_xml zq_crypto zq_invoice zq_text zq_rules zq_qr zq_integrity zq_json PkgConfig::XERCES
       nlohmann_json::nlohmann_json)
# The schema texts are pulled in by the assembler; rebuild when one changes.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/schema_texts.cpp PROPERTIES
  OBJECT_DEPENDS "${ZQ_UBL_FILES}"
  COMPILE_DEFINITIONS "ZQ_UBL_DIR=\"${ZQ_UBL_DIR}\"")
