// A check for the fuzz targets that holds in every build: a broken
// invariant prints what failed and aborts, which libFuzzer reports as a
// crash and saves the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#define FUZZ_CHECK(condition, detail)                                                         \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "%s:%d: check failed: %s\n  %s\n", __FILE__, __LINE__, #condition, \
                   std::string(detail).c_str());                                              \
      std::abort();                                                                           \
    }                                                                                         \
  } while (false)
