# The signing structures filled at known offsets, against the renderer that parses the template.
zq_test(NAME signature_template_test SOURCES signature_template_test.cpp support/reference_render.cpp DEPS zq_sign zq_xml)
