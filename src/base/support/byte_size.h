#pragma once

#include <QtGlobal>

class QString;

// A size for a progress line: "512 KB" below a mebibyte, "12.3 MB" from there on, so a small
// download never reads as "0.0 MB".
QString byteSizeText(qint64 bytes);
