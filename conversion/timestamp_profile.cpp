/*
 * Records gaps and backward or repeated steps for TimestampProfile::Add, which tells them apart
 * before calling in.
 */
#include "conversion/timestamp_profile.h"

void TimestampProfile::AddGap(std::int32_t minutes) {
  ++gaps_;
  // The first of equally long gaps is named.
  if (minutes > longestGapMinutes_) {
    longestGapMinutes_ = minutes;
    // previous_ still holds the time stamp before the gap, because Add replaces it only after this
    // call.
    longestGapStart_ = previous_->timestamp;
  }
}

void TimestampProfile::AddStepBack(std::int32_t step, std::int32_t line) {
  if (step == 0) {
    if (repeated_++ == 0) firstRepeatedLine_ = line;
  } else {
    if (backward_++ == 0) firstBackwardLine_ = line;
  }
}
