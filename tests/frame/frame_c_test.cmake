# The C interface frame as a C program sees it, through the shared library.
zq_c_test(NAME frame_c_test SOURCES frame_c_test.c)
