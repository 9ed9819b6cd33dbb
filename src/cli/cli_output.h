#pragma once

#include <QString>

// Small text helpers for the command-line tool's human-readable output.
QString formatByteSize(qint64 bytes); // "83.2 KB", "1.5 GB"
