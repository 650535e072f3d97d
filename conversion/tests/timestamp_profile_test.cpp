#include "conversion/timestamp_profile.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Timestamp At(int day, int hour, int minute) { return Timestamp{2023, 3, day, hour, minute}; }

TimestampProfile ProfileOf(const std::vector<Timestamp>& timestamps) {
  TimestampProfile profile;
  std::int32_t line = 0;
  for (const Timestamp& t : timestamps) profile.Add(t, ++line);
  return profile;
}

TEST(TimestampProfile, ARegularMonthHasNothingToReport) {
  const TimestampProfile profile =
      ProfileOf({At(1, 0, 0), At(1, 0, 1), At(1, 1, 1), At(1, 2, 0), At(1, 3, 0)});
  EXPECT_EQ(profile.gaps(), 0);
  EXPECT_FALSE(profile.longestGapStart());
  EXPECT_EQ(profile.longestGapMinutes(), 0);
  EXPECT_EQ(profile.repeated(), 0);
  EXPECT_EQ(profile.firstRepeatedLine(), 0);
  EXPECT_EQ(profile.backward(), 0);
  EXPECT_EQ(profile.firstBackwardLine(), 0);
}

TEST(TimestampProfile, GapsLongerThanAnHourAreCountedAndTheLongestNamed) {
  // 61 minutes, exactly one hour (not a gap), a whole day and a bit, and a
  // second gap of the same length, which does not replace the first.
  const TimestampProfile profile =
      ProfileOf({At(1, 0, 0), At(1, 1, 1), At(1, 2, 1), At(2, 3, 0), At(2, 4, 30), At(3, 5, 29)});
  EXPECT_EQ(profile.gaps(), 4);
  ASSERT_TRUE(profile.longestGapStart());
  EXPECT_EQ(*profile.longestGapStart(), At(1, 2, 1));
  EXPECT_EQ(profile.longestGapMinutes(), 24 * 60 + 59);
}

TEST(TimestampProfile, RepeatsAndBackwardStepsAreCountedApartWithTheirFirstLine) {
  // A clock set back by one hour: 02:00 to 02:59 come twice.
  const TimestampProfile profile =
      ProfileOf({At(26, 1, 59), At(26, 2, 0), At(26, 2, 0), At(26, 2, 59), At(26, 2, 0),
                 At(26, 2, 1), At(26, 2, 1), At(26, 1, 0)});
  EXPECT_EQ(profile.repeated(), 2);
  EXPECT_EQ(profile.firstRepeatedLine(), 3);
  EXPECT_EQ(profile.backward(), 2);
  EXPECT_EQ(profile.firstBackwardLine(), 5);
  EXPECT_EQ(profile.gaps(), 0);
}

TEST(TimestampProfile, AGapIsMeasuredFromTheTimeStampRightBeforeIt) {
  // After a step back, the gap runs from the earlier time stamp.
  const TimestampProfile profile = ProfileOf({At(5, 12, 0), At(5, 10, 0), At(5, 13, 0)});
  EXPECT_EQ(profile.backward(), 1);
  EXPECT_EQ(profile.gaps(), 1);
  EXPECT_EQ(*profile.longestGapStart(), At(5, 10, 0));
  EXPECT_EQ(profile.longestGapMinutes(), 180);
}

}  // namespace
