// Failures of the converter. A ConversionError is a source field or date
// that cannot be read; file failures are platform::FileError; arithmetic
// failures are the uwx errors of the formula library. what() is the message
// that the error log records.
#pragma once

#include <stdexcept>
#include <string>

class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
