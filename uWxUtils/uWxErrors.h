// The three arithmetic failures of the formula library, and the checked
// operations that raise them in place of letting NaN or infinity escape.
#pragma once

#include <stdexcept>

namespace uwx {

// Base of the three arithmetic failures; what() is the failure's message.
class ArithmeticError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An operation outside the real numbers: the logarithm of a negative
// number, 0 / 0, a NaN operand.
class InvalidOperationError : public ArithmeticError {
 public:
  InvalidOperationError() : ArithmeticError("Invalid floating point operation") {}
};

// A non-zero value divided by zero, or the logarithm of zero.
class DivisionByZeroError : public ArithmeticError {
 public:
  DivisionByZeroError() : ArithmeticError("Floating point division by zero") {}
};

// A finite computation whose result is too large for a double.
class OverflowError : public ArithmeticError {
 public:
  OverflowError() : ArithmeticError("Floating point overflow") {}
};

// Returns x; throws OverflowError when x is infinite and InvalidOperationError
// when it is NaN. Underflow to zero or a subnormal passes silently.
double Checked(double x);

// Natural logarithm: InvalidOperationError for x < 0 or NaN,
// DivisionByZeroError for x == 0.
double Ln(double x);

// e^x: OverflowError when the result exceeds the double range.
double Exp(double x);

// a / b: DivisionByZeroError for b == 0 and a != 0, InvalidOperationError
// for 0 / 0, OverflowError when the quotient is too large.
double Divide(double a, double b);

// Square root: InvalidOperationError for x < 0.
double Sqrt(double x);

}  // namespace uwx
