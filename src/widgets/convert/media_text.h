#pragma once

#include <QString>

#include <chrono>

// The short texts the convert page writes numbers in. Kept apart from the widgets so the rules
// are checked without building a page.
namespace mediatext {

// 512 B, 1.5 KB, 12.3 MB, 1.25 GB: one decimal below a gigabyte, two from one on.
QString fileSize(qint64 bytes);
// A size estimate: 1.25 GB, 29.5 MB, 12 KB, 300 B. Whole kilobytes: an estimate that small
// is only ever a rough figure.
QString estimate(qint64 bytes);
// 3:07 under an hour, 1:03:07 from one on; fractions of a second are cut off.
QString clock(std::chrono::microseconds duration);

} // namespace mediatext
