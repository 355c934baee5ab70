// fenoris-cli survey: the whole survey at a glance, a CSV row per species and survey year (and for
// all species together) with intervals over the plots, or with --trends a row per species with the
// trend of its yearly mean and the counts of plots whose own mean rises or falls.
#include "cli/commands.h"
#include "cli/commandsupport.h"
#include "cli/interrupt.h"
#include "cli/options.h"
#include "cli/terminalprogress.h"

#include "common/csv.h"
#include "common/error.h"
#include "common/numbers.h"
#include "model/overview/surveyestimates.h"

#include <ostream>

namespace cli {

namespace {

std::string number(const std::optional<double> &value)
{
    return value ? common::floatToText(*value) : std::string();
}

// estimate,se,lo,hi of a figure; empty fields where it has none.
std::string figure(const std::optional<stats::RatioEstimate> &r)
{
    if (!r) return ",,,";
    return common::floatToText(r->estimate) + "," + number(r->se) + "," + number(r->lo) + "," + number(r->hi);
}

model::SurveySettings readSettings(const Options &options)
{
    model::SurveySettings settings;
    settings.valueType = parseValueType(options.value("value-type", "percent"));
    settings.level = levelOption(options);
    if (options.has("share")) {
        try {
            settings.share = static_cast<double>(common::strToFloat(options.value("share")));
        } catch (const common::ConvertError &e) {
            throw common::ConvertError("--share: " + std::string(e.what()));
        }
        if (!(settings.share >= 0 && settings.share <= 100))
            throw common::Error("--share must be from 0 to 100");
    }
    settings.minTrees = options.intValue("min-trees", 10);
    if (settings.minTrees < 1 || settings.minTrees > 9999)
        throw common::Error("--min-trees must be from 1 to 9999");
    return settings;
}

void printYears(std::ostream &out, const std::vector<model::SurveyYearRow> &rows)
{
    out << "species,year,plots,trees,living,mean,mean_se,mean_lo,mean_hi,plot_mean,over,over_se,over_lo,"
           "over_hi,dead,dead_se,dead_lo,dead_hi,change,change_se,change_lo,change_hi,common_trees\n";
    for (const auto &row : rows)
        out << common::csvField(row.species) << "," << row.year << "," << row.plots << "," << row.trees << ","
            << row.living << "," << figure(row.mean) << "," << number(row.plotMean) << "," << figure(row.over)
            << "," << figure(row.dead) << "," << figure(row.change) << ","
            << (row.commonTrees ? std::to_string(*row.commonTrees) : "") << "\n";
}

void printTrends(std::ostream &out, const std::vector<model::SurveyTrendRow> &rows)
{
    out << "species,years,mk_s,mk_p,sen_slope,sen_lo,sen_hi,plots,plots_up,plots_down,plots_flat\n";
    for (const auto &row : rows) {
        const auto &mk = row.mannKendall;
        out << common::csvField(row.species) << "," << row.years << "," << (mk ? std::to_string(mk->s) : "")
            << "," << (mk ? number(mk->p) : "") << "," << number(row.senSlope) << ","
            << (row.senInterval ? common::floatToText(row.senInterval->lo) : "") << ","
            << (row.senInterval ? common::floatToText(row.senInterval->hi) : "") << "," << row.plots << ","
            << row.plotsUp << "," << row.plotsDown << "," << row.plotsFlat << "\n";
    }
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
    const model::SurveySettings settings = readSettings(options);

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
        printTrends(out, model::EstimateSurveyTrends(plots, setup.years, settings));
    else
        printYears(out, rows);
    return 0;
}

} // namespace cli
