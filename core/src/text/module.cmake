# Unicode text: white-space trimming and upper-casing over ICU (the only user of ICU).
zq_module(NAME text SOURCES unicode_text.cpp DEPS zq_base PkgConfig::ICU)
