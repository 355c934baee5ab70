// The value type kept with a table, read as checked input.
#include "model/survey/keptvaluetype.h"

#include "common/error.h"
#include "common/messagesink.h"
#include "data/sidefiles.h"

namespace model {

std::optional<data::ValueType> ReadKeptValueType(const std::string &file, common::MessageSink &sink)
{
    try {
        return data::readValueTypeSideFile(file);
    } catch (const common::Error &e) {
        sink.warning(std::string(e.what()) + "; it is ignored");
        return std::nullopt;
    }
}

} // namespace model
