// What the tests add to the libraries' precompiled headers: QtTest and its helpers.
#pragma once

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
