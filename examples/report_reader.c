/*
 * Reading the validation report: a small JSON reader, enough for the library's report (an
 * object of stages, each with its findings) and safe on any text: it never reads past the
 * end, nests at most 64 levels deep, and a text that is not JSON just answers false. Strings
 * are kept only where the example looks at them (stage names, statuses, finding codes and
 * severities), cut to their buffer; every other member is skipped.
 */
#include <ctype.h>

#include "example.h"

struct reader {
  const char *at;
  const char *end;
  int depth;
  bool ok;
};

enum { kMaxDepth = 64 };

static void skip_space(struct reader *r) {
  while (r->at < r->end && (*r->at == ' ' || *r->at == '\t' || *r->at == '\n' || *r->at == '\r')) ++r->at;
}

/* Takes `c` when it comes next (after white space). */
static bool take(struct reader *r, char c) {
  skip_space(r);
  if (r->at < r->end && *r->at == c) {
    ++r->at;
    return true;
  }
  return false;
}

static bool fail(struct reader *r) {
  r->ok = false;
  return false;
}

/* Reads a string into out (size bytes, cut and NUL-terminated; NULL to skip it). Escapes
 * are kept as one character each: \n becomes n, \u0041 becomes u; the report's codes and
 * statuses have none. */
static bool read_string(struct reader *r, char *out, size_t size) {
  size_t n = 0;
  if (!take(r, '"')) return fail(r);
  while (r->at < r->end && *r->at != '"') {
    char c = *r->at++;
    if (c == '\\') {
      if (r->at == r->end) return fail(r);
      c = *r->at++;
      if (c == 'u') {
        if (r->end - r->at < 4) return fail(r);
        r->at += 4;
      }
    }
    if (out != NULL && n + 1 < size) out[n++] = c;
  }
  if (out != NULL && size > 0) out[n] = '\0';
  if (r->at == r->end) return fail(r);
  ++r->at;
  return true;
}

static bool skip_value(struct reader *r);

/* Steps through an object or an array: answers true while another member or element
 * follows (for an object its key is read into key, and the ':' taken), false at the end
 * (taken) or on a fault (r->ok false). `*count` counts the members so far. */
static bool next_in(struct reader *r, char close, char *key, size_t key_size, size_t *count) {
  if (!r->ok) return false;
  if (take(r, close)) {
    --r->depth;
    return false;
  }
  if (*count > 0 && !take(r, ',')) return fail(r);
  ++*count;
  if (close == '}' && !(read_string(r, key, key_size) && take(r, ':'))) return fail(r);
  return true;
}

/* Takes the opening bracket of an object or array. */
static bool open_in(struct reader *r, char open) {
  if (!take(r, open) || ++r->depth > kMaxDepth) return fail(r);
  return true;
}

static bool skip_value(struct reader *r) {
  char key[8];
  size_t count = 0;
  skip_space(r);
  if (r->at == r->end) return fail(r);
  switch (*r->at) {
    case '"':
      return read_string(r, NULL, 0);
    case '{':
      if (!open_in(r, '{')) return false;
      while (next_in(r, '}', key, sizeof key, &count)) skip_value(r);
      return r->ok;
    case '[':
      if (!open_in(r, '[')) return false;
      while (next_in(r, ']', NULL, 0, &count)) skip_value(r);
      return r->ok;
    default: {
      /* A number, true, false or null: a run of letters, digits, signs and points. */
      const char *start = r->at;
      while (r->at < r->end && (isalnum((unsigned char)*r->at) || *r->at == '+' || *r->at == '-' || *r->at == '.')) {
        ++r->at;
      }
      return r->at > start || fail(r);
    }
  }
}

static void read_finding(struct reader *r, struct example_finding *finding) {
  char key[32];
  size_t count = 0;
  if (!open_in(r, '{')) return;
  while (next_in(r, '}', key, sizeof key, &count)) {
    if (finding != NULL && strcmp(key, "code") == 0) read_string(r, finding->code, sizeof finding->code);
    else if (finding != NULL && strcmp(key, "severity") == 0) read_string(r, finding->severity, sizeof finding->severity);
    else skip_value(r);
  }
}

static void read_stage(struct reader *r, struct example_stage *stage) {
  char key[32];
  size_t count = 0, findings = 0;
  if (!open_in(r, '{')) return;
  while (next_in(r, '}', key, sizeof key, &count)) {
    if (stage != NULL && strcmp(key, "stage") == 0) {
      read_string(r, stage->name, sizeof stage->name);
    } else if (stage != NULL && strcmp(key, "status") == 0) {
      read_string(r, stage->status, sizeof stage->status);
    } else if (stage != NULL && strcmp(key, "findings") == 0) {
      if (!open_in(r, '[')) return;
      while (next_in(r, ']', NULL, 0, &findings)) {
        read_finding(r, stage->findings < EXAMPLE_STAGE_FINDINGS ? &stage->finding[stage->findings] : NULL);
        ++stage->findings;
      }
    } else {
      skip_value(r);
    }
  }
}

bool example_read_report(const char *json, size_t len, struct example_report *report) {
  struct reader r = {json, json + len, 0, true};
  char key[32];
  size_t count = 0, stages = 0;
  memset(report, 0, sizeof *report);
  if (!open_in(&r, '{')) return false;
  while (next_in(&r, '}', key, sizeof key, &count)) {
    if (strcmp(key, "stages") == 0) {
      if (!open_in(&r, '[')) return false;
      while (next_in(&r, ']', NULL, 0, &stages)) {
        read_stage(&r, report->stages < EXAMPLE_REPORT_STAGES ? &report->stage[report->stages] : NULL);
        ++report->stages;
      }
    } else if (strcmp(key, "is_valid") == 0) {
      skip_space(&r);
      report->is_valid = r.end - r.at >= 4 && memcmp(r.at, "true", 4) == 0;
      skip_value(&r);
    } else {
      skip_value(&r);
    }
  }
  skip_space(&r);
  return r.ok && r.at == r.end;
}
