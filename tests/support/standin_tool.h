#pragma once

#include <QString>
#include <QStringList>

// The path of the stand-in tool built with the tests.
inline QString standinPath()
{
    return QStringLiteral(QUORVEL_STANDIN_PATH);
}
