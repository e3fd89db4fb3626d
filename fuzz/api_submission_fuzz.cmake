# The decoder of answers to invoice submissions, with the judgement of what it decodes.
zq_fuzz(NAME api_submission_fuzz SOURCES api_submission_fuzz.cpp DEPS zq_api zq_error zq_error_umbrella)
