// Calls the installed formula library: one result and one failure, so that
// both the code and the exception types cross the library boundary.
#include <uWxUtils/uWxUtils.h>

#include <cmath>
#include <cstdio>

int main() {
  const double dewPointC = TWxUtils::DewPoint(20, 50, TVapAlgorithm::vaDavisVp);
  if (std::abs(dewPointC - 9.2558) > 5e-5) {
    std::fprintf(stderr, "DewPoint(20, 50, vaDavisVp) = %.6f, expected 9.2558\n", dewPointC);
    return 1;
  }
  try {
    const double dryC = TWxUtils::DewPoint(20, 0, TVapAlgorithm::vaDavisVp);
    std::fprintf(stderr, "DewPoint of dry air gave %f instead of failing\n", dryC);
    return 1;
  } catch (const uwx::DivisionByZeroError&) {
  }
  std::puts("uWxUtils consumer: ok");
  return 0;
}
