#pragma once

#include <QString>

namespace platform {

// The GPU render node VA-API encoders open: the first /dev/dri/renderD* there is, else the
// usual first one (FFmpeg then says it cannot open it).
QString renderDevice();

} // namespace platform
