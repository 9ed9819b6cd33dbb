#pragma once

#include <QString>

// Where the box store (presets, logs, settings history) lives on this platform.
namespace platform {

// QUORVEL_BOX_DIR when set; on Windows the documents folder, as ever; elsewhere the
// application's data folder ($XDG_DATA_HOME/QuorvelPro, or $APPDATA/QuorvelPro when set).
QString boxStoreFolder();
// Where earlier versions kept it, when that is elsewhere: the documents folder outside Windows,
// unless QUORVEL_BOX_DIR decides. Empty when there is nothing to move.
QString earlierBoxStoreFolder();

} // namespace platform
