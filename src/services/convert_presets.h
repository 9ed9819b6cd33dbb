#pragma once

#include "models/convert_settings.h"

// The seven quick recipes of the convert page as complete settings.
ConvertSettings toSettings(ConvertPreset preset);
