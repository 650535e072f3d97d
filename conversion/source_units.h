// Telling a main log's unit system from its pressure column.
#pragma once

#include <optional>
#include <string>

#include "conversion/main_log_name.h"
#include "conversion/settings.h"
#include "platform/files.h"

// US when the pressure column (field 8) of the first data lines lies near 30
// (inches of mercury), metric when it lies near 1000 (millibars); nothing
// when the file cannot be read or tells neither. The lines are read in the
// given form.
std::optional<SourceUnitSystem> DetectSourceUnits(platform::FileSystem& files,
                                                  const std::string& path,
                                                  LogForm form = LogForm::Text);
