// The survey's rows as CSV text.
#include "model/overview/surveycsv.h"

#include "common/csv.h"
#include "common/numbers.h"

namespace model {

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

} // namespace

std::string SurveyYearsCsv(const std::vector<SurveyYearRow> &rows)
{
    std::string text = "species,year,plots,trees,living,mean,mean_se,mean_lo,mean_hi,plot_mean,over,over_se,"
                       "over_lo,over_hi,dead,dead_se,dead_lo,dead_hi,change,change_se,change_lo,change_hi,"
                       "common_trees\n";
    for (const auto &row : rows)
        text += common::csvField(row.species) + "," + std::to_string(row.year) + "," +
                std::to_string(row.plots) + "," + std::to_string(row.trees) + "," +
                std::to_string(row.living) + "," + figure(row.mean) + "," + number(row.plotMean) + "," +
                figure(row.over) + "," + figure(row.dead) + "," + figure(row.change) + "," +
                (row.commonTrees ? std::to_string(*row.commonTrees) : "") + "\n";
    return text;
}

std::string SurveyTrendsCsv(const std::vector<SurveyTrendRow> &rows)
{
    std::string text =
        "species,years,mk_s,mk_p,sen_slope,sen_lo,sen_hi,plots,plots_up,plots_down,plots_flat\n";
    for (const auto &row : rows) {
        const auto &mk = row.mannKendall;
        text += common::csvField(row.species) + "," + std::to_string(row.years) + "," +
                (mk ? std::to_string(mk->s) : "") + "," + (mk ? number(mk->p) : "") + "," +
                number(row.senSlope) + "," +
                (row.senInterval ? common::floatToText(row.senInterval->lo) : "") + "," +
                (row.senInterval ? common::floatToText(row.senInterval->hi) : "") + "," +
                std::to_string(row.plots) + "," + std::to_string(row.plotsUp) + "," +
                std::to_string(row.plotsDown) + "," + std::to_string(row.plotsFlat) + "\n";
    }
    return text;
}

} // namespace model
