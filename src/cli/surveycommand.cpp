// fenoris-cli survey: the whole survey at a glance, a CSV row per species and survey year (and for
// all species together) with intervals over the plots, or with --trends a row per species with the
// trend of its yearly mean and the counts of plots whose own mean rises or falls.
#include "cli/commands.h"
#include "cli/commandsupport.h"
#include "cli/interrupt.h"
#include "cli/options.h"
#include "cli/terminalprogress.h"

#include "common/consolesink.h"
#include "common/error.h"
#include "common/numbers.h"
#include "model/overview/surveycsv.h"
#include "model/overview/surveyestimates.h"

#include <ostream>

namespace cli {

namespace {

model::SurveySettings readSettings(const Options &options, common::MessageSink &sink)
{
    model::SurveySettings settings;
    settings.valueType = valueTypeOption(options, options.positional()[0], sink);
    settings.level = levelOption(options);
    if (options.has("share")) {
        settings.share = options.floatValue("share", settings.share);
        if (!(settings.share >= 0 && settings.share <= 100))
            throw common::Error("--share must be from 0 to 100");
    }
    settings.minTrees = options.intValue("min-trees", 10);
    if (settings.minTrees < 1 || settings.minTrees > 9999)
        throw common::Error("--min-trees must be from 1 to 9999");
    return settings;
}

} // namespace

int runSurvey(const Args &args, std::ostream &out, std::ostream &err)
{
    // Noted from the start, so that a Ctrl+C while the table is opened stops the run too.
    const InterruptWatch interrupts;
    Options options(args, {"level", "share", "min-trees", "conditions", "value-type"}, {"trends"});
    if (options.positional().size() != 1) {
        err << usage("survey");
        return 2;
    }
    common::ConsoleSink sink(err);
    const model::SurveySettings settings = readSettings(options, sink);

    SelectedTrees trees(options.positional()[0], options.value("conditions"));
    const model::TableSetup &setup = trees.survey->setup();
    data::Query query(trees.survey->connection());
    model::QuerySelection selection(query, setup);
    std::optional<std::vector<model::SurveyPlot>> read;
    {
        // Progress shown only to a person watching: not into a file, a pipe or a test's stream.
        TerminalProgress progress(err, TerminalProgress::watched(err));
        const std::optional<Interrupted> interrupted = progress.runInterruptible(
            [&] { read = model::ReadSurveyPlots(selection, trees.query, setup.years, &progress); });
        if (interrupted || !read) {
            err << "Survey interrupted while its plots were read\n";
            return interrupted ? 128 + interrupted->signal : 1;
        }
    }
    const std::vector<model::SurveyPlot> &plots = *read;
    const auto rows = model::EstimateSurveyYears(plots, setup.years, settings);
    long long withValue = 0;
    for (const auto &row : rows)
        if (row.species == model::kAllSpecies) withValue += row.trees;
    // Nothing to estimate is no success: the reason, and exit status 1.
    if (plots.empty())
        throw common::Error("No trees selected in " + setup.tableFile +
                            (setup.conditions.empty() ? "" : " under the condition"));
    if (withValue == 0)
        throw common::Error("No selected tree of " + setup.tableFile +
                            " has a defoliation value in a survey year: nothing to estimate");
    if (options.has("trends"))
        out << model::SurveyTrendsCsv(model::EstimateSurveyTrends(plots, setup.years, settings, rows));
    else
        out << model::SurveyYearsCsv(rows);
    return 0;
}

} // namespace cli
