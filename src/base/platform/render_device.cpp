/*
 * Takes the first render node by name, without opening it.
 */
#include "base/platform/render_device.h"

#include <QDir>

namespace platform {

QString renderDevice()
{
    const QDir dri(QStringLiteral("/dev/dri"));
    // Device nodes are listed only when QDir::System is set.
    const QStringList nodes = dri.entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files, QDir::Name);
    return nodes.isEmpty() ? QStringLiteral("/dev/dri/renderD128") : dri.filePath(nodes.first());
}

} // namespace platform
