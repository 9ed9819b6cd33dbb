#pragma once

#include <QString>

#include <optional>

struct ConvertSettings;

namespace quorvel {

// Why the recipe's container cannot hold its codecs, naming the pair and the codecs that
// would fit, in Korean; nothing when it can. A stream copy is judged by the input later, not
// here. The toolbar, the convert page and the command line all ask this one question.
std::optional<QString> recipeMismatch(const ConvertSettings &settings);

} // namespace quorvel
