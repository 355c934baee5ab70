// Opening a data table with its side files, and the value-type option.
#include "cli/commandsupport.h"

#include "cli/interrupt.h"

#include "common/error.h"
#include "common/numbers.h"

#include "data/sidefiles.h"
#include "data/treeselection.h"

#include "model/survey/keptvaluetype.h"
#include "model/transitions/transituncertainty.h"
#include "stats/distributions.h"

#include <filesystem>

namespace cli {

std::unique_ptr<model::Survey> openSurvey(const std::string &path)
{
    auto survey = std::make_unique<model::Survey>(path, [] { return InterruptWatch::signal() != 0; });
    survey->readSetup();
    return survey;
}

SelectedTrees::SelectedTrees(const std::string &path, const std::string &conditions)
    : survey(openSurvey(path)), query(survey->connection())
{
    survey->setConditions(conditions);
    const model::TableSetup &setup = survey->setup();
    data::prepareTreeQuery(query, setup.tableFile, setup.roles, setup.conditions);
}

model::ValueType parseValueType(const std::string &text)
{
    if (text == "percent") return model::ValueType::Percent;
    if (text == "classes") return model::ValueType::DamageClasses;
    throw common::Error("--value-type must be percent or classes");
}

double levelOption(const Options &options)
{
    const double level = options.floatValue("level", model::kDefaultIntervalLevel);
    stats::RequireLevel(level, "--level");
    // A level whose quantile cannot be computed is refused here, in plain words.
    stats::IntervalZ(level);
    return level;
}

model::ValueType valueTypeOption(const Options &options, const std::string &table, common::MessageSink &sink)
{
    if (options.has("value-type")) return parseValueType(options.value("value-type"));
    // The value type stored beside the table by Set OK or `setup`, per cent without one.
    const std::filesystem::path path(table);
    const std::string dataDir = path.has_parent_path() ? path.parent_path().string() + "/" : "";
    return model::ReadKeptValueType(data::valueTypeSideFile(dataDir, path.filename().string()), sink)
        .value_or(model::ValueType::Percent);
}

model::ModelSettings settingsOptions(const Options &options, const std::string &table,
                                     common::MessageSink &sink)
{
    model::ModelSettings settings;
    settings.interval = options.intValue("interval", 1);
    if (settings.interval < 1) throw common::Error("--interval must be at least 1");
    settings.valueType = valueTypeOption(options, table, sink);
    long double share = 25;
    if (options.has("share")) {
        share = parseNumber("share", options.value("share"));
    }
    settings.prcTreeFactor = model::ComputePrcTreeFactor(share, sink);
    return settings;
}

std::vector<model::SpeciesNameRow> speciesNameRows(model::Survey &table, const std::string &file,
                                                   common::MessageSink &sink)
{
    return model::TableSpeciesNames(table.connection(), table.setup(), file, sink);
}

} // namespace cli
