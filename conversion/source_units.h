// Telling a main log's unit system from its pressure column.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files.h"

// WDunits 0 (US) when the pressure column (field 8) of the first data lines
// lies near 30 (inches of mercury), 1 (metric) when it lies near 1000
// (millibars); nothing when the file cannot be read or tells neither.
std::optional<std::int32_t> DetectSourceUnits(platform::FileSystem& files, const std::string& path);
