// Formula calls over a grid of extreme inputs: each must give a finite
// result or raise one of the library's arithmetic failures. Counts both, so
// that a test can see that the grid reached each.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "uWxUtils/uWxErrors.h"

struct OutcomeCount {
  void operator()(const std::function<double()>& formula) {
    try {
      EXPECT_TRUE(std::isfinite(formula()));
      ++results;
    } catch (const uwx::ArithmeticError&) {
      ++failures;
    }
  }

  int results = 0;
  int failures = 0;
};
