/*
 * Checks that DetectSourceUnits classifies a log by the size of its pressure values. Readings near
 * 30 are taken as US, and readings near 1016 as metric. A CSV log gives a result only when it is
 * read in its CSV form.
 */
#include "conversion/source_units.h"

#include <gtest/gtest.h>

#include "platform/testing/memory_file_system.h"

namespace {

TEST(DetectSourceUnits, ReadsThePressureColumnOfEitherForm) {
  platform::MemoryFileSystem files;
  files.AddFolder("/wd");
  const std::string header = "day month year hour minute temperature\r\n";
  files.AddFile("/wd/12023lg.txt", header + " 1  1 2023  0  0 38.5  86 34.6 30.012  3.0\r\n" +
                                       " 1  1 2023  0  1 38.5  86 34.6 30.013  3.0\r\n");
  files.AddFile("/wd/22023lgcsv.csv", header + "1, 2, 2023, 0, 0, 3.5, 86, 1.6, 1016.3, 3.0\r\n" +
                                          "1,2,2023,0,1,3.5,86,1.6,1016.4,3.0\r\n");
  // Without a form argument the file is read as a blank-separated text log, so 30.012 in the ninth
  // field decides US.
  EXPECT_EQ(DetectSourceUnits(files, "/wd/12023lg.txt"), SourceUnitSystem::US);
  EXPECT_EQ(DetectSourceUnits(files, "/wd/22023lgcsv.csv", LogForm::Csv), SourceUnitSystem::Metric);
  // Read as a text log, a comma-separated line is one field and tells nothing.
  EXPECT_EQ(DetectSourceUnits(files, "/wd/22023lgcsv.csv"), std::nullopt);
}

}  // namespace
