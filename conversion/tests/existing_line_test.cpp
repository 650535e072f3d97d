// The lines of an existing log read one after another: a line like the one
// before, checked only where its bytes changed, is read exactly as the same
// line is read with no line before it.
#include "conversion/existing_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "conversion/log_read_back.h"

namespace {

// Every byte of a line replaced in turn by each of bytes that can change
// how it reads: digits, signs, each separator, a letter, a blank and 0.
TEST(ExistingLineReader, ALineLikeTheOneBeforeReadsAsItDoesAlone) {
  struct Case {
    LogSeparators separators;
    std::string before;  // a readable line of January 2023
  };
  const Case cases[] = {
      {{",", ".", "/", ":"},
       "15/01/23,11:00,5.3,87,-0.1,12.5,1.2E3,359,0.00,1013.20,0,21.5,40,3.1,-2.5,7"},
      {{";", ",", ".", ":"}, "31.01.23;23:59;-12,3;100;0,0;1;99;0;1013,2;10,25"},
  };
  for (const Case& c : cases) {
    const std::size_t fields = 10;
    const std::string changes = std::string("09-+E a") + '\0' + c.separators.list +
                                c.separators.decimal + c.separators.date + c.separators.time;
    ExistingLineReader alone(c.separators, fields, 2023, 1);
    ASSERT_TRUE(alone.Minute(c.before)) << c.before;
    for (std::size_t at = 0; at < c.before.size(); ++at) {
      for (const char change : changes) {
        std::string line = c.before;
        line[at] = change;
        ExistingLineReader fresh(c.separators, fields, 2023, 1);
        ExistingLineReader afterLine(c.separators, fields, 2023, 1);
        ASSERT_TRUE(afterLine.Minute(c.before));
        EXPECT_EQ(afterLine.Minute(line), fresh.Minute(line)) << line;
        // And the line after it, as before: read from the changed one.
        EXPECT_EQ(afterLine.Minute(c.before), alone.Minute(c.before)) << line;
      }
    }
  }
}

}  // namespace
