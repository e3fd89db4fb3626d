# The XML layer: bounded loader over Expat, navigation, byte edits and the invoice
# digest input (Canonical XML 1.1 over the loaded tree).
zq_module(NAME xml
  SOURCES document.cpp lexical.cpp nav.cpp edit.cpp canonicalize.cpp
    fragments.cpp render.cpp signed_properties.cpp
  DEPS zq_base PkgConfig::EXPAT)
