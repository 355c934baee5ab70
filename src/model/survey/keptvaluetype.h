// The value type kept with a table: whether its defoliations are per cent or damage classes, as the
// window's Set OK and `fenoris-cli setup` stored it in the value type file beside the table.
#pragma once

#include "data/selection.h"

#include <optional>
#include <string>

namespace common {
class MessageSink;
}

namespace model {

// The value type the file keeps (data::readValueTypeSideFile); nothing when there is no such file.
// A file that cannot be read or holds anything else is told to sink as a warning and gives nothing,
// so that the caller keeps the value type it has.
std::optional<data::ValueType> ReadKeptValueType(const std::string &file, common::MessageSink &sink);

} // namespace model
