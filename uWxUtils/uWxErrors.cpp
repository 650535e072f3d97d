/*
 * Turns NaN and infinity from the standard math calls into the library's arithmetic exceptions;
 * every operation but Sqrt ends in Checked.
 */
#include "uWxUtils/uWxErrors.h"

#include <cmath>

namespace uwx {

double Checked(double x) {
  if (std::isnan(x)) throw InvalidOperationError();
  if (std::isinf(x)) throw OverflowError();
  return x;
}

double Ln(double x) {
  if (std::isnan(x) || x < 0) throw InvalidOperationError();
  if (x == 0) throw DivisionByZeroError();
  return Checked(std::log(x));
}

double Exp(double x) { return Checked(std::exp(Checked(x))); }

double Divide(double a, double b) {
  if (b == 0) {
    // 0 / 0 and NaN / 0 have no limit, so they are invalid rather than division by zero.
    if (a == 0 || std::isnan(a)) throw InvalidOperationError();
    throw DivisionByZeroError();
  }
  return Checked(a / b);
}

double Sqrt(double x) {
  if (std::isnan(x) || x < 0) throw InvalidOperationError();
  return std::sqrt(x);
}

}  // namespace uwx
