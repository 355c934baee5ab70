// Survey-wide estimates over plots as clusters.
#include "model/overview/surveyestimates.h"

#include "common/error.h"
#include "common/progress.h"
#include "data/listorder.h"
#include "model/statistics/statisticsrun.h"
#include "model/statistics/yearstatistics.h"
#include "model/transitions/transituncertainty.h"
#include "stats/distributions.h"

#include <algorithm>
#include <numeric>

namespace model {

namespace {

// The year-list indices in ascending order of their survey years.
std::vector<std::size_t> yearOrder(const std::vector<data::YearColumn> &years)
{
    std::vector<std::size_t> order(years.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return years[a].year < years[b].year; });
    return order;
}

// The species of every plot, in list order.
std::vector<std::string> surveySpecies(const std::vector<SurveyPlot> &plots)
{
    std::vector<std::string> species;
    for (const SurveyPlot &plot : plots)
        species.insert(species.end(), plot.species.begin(), plot.species.end());
    data::sortListValues(species);
    species.erase(std::unique(species.begin(), species.end()), species.end());
    // Its rows could not be told from those of all species.
    if (std::find(species.begin(), species.end(), kAllSpecies) != species.end())
        throw common::Error(std::string("A species is coded '") + kAllSpecies +
                            "', the code of the survey's rows for all species: select the trees without it "
                            "(--conditions) or give it another code");
    return species;
}

// The trees of a plot that belong to `species` (all of them for kAllSpecies).
std::vector<const TreeValues *> groupTrees(const SurveyPlot &plot, const std::string &species)
{
    std::vector<const TreeValues *> trees;
    for (std::size_t s = 0; s < plot.species.size(); ++s)
        if (species == kAllSpecies || plot.species[s] == species) trees.push_back(&plot.trees[s]);
    return trees;
}

// The sums of one plot in one survey year.
struct PlotYear
{
    double living = 0, sum = 0, over = 0, dead = 0, common = 0, change = 0;
};

// The sums of a plot's trees in every survey year, in year order (`order`). Each tree's values are
// taken once, in the order they are stored, and every year's sums add the trees in the same order as
// a walk year by year would.
std::vector<PlotYear> plotYears(const std::vector<const TreeValues *> &trees,
                                const std::vector<std::size_t> &order, const SurveySettings &settings)
{
    std::vector<PlotYear> sums(order.size());
    std::vector<std::optional<double>> percent(order.size());
    for (const TreeValues *values : trees)
        for (std::size_t t = 0; t < values->treeCount(); ++t) {
            for (std::size_t k = 0; k < order.size(); ++k)
                percent[k] = SurveyPercent(values->value(t, order[k]), settings.valueType);
            for (std::size_t k = 0; k < order.size(); ++k) {
                const auto &v = percent[k];
                if (!v) continue;
                PlotYear &p = sums[k];
                if (*v >= 100) {
                    p.dead += 1;
                    continue;
                }
                p.living += 1;
                p.sum += *v;
                if (*v > settings.share) p.over += 1;
                if (k == 0) continue;
                const auto &before = percent[k - 1];
                if (!before || *before >= 100) continue;
                p.common += 1;
                p.change += *v - *before;
            }
        }
    return sums;
}

std::vector<SurveyYearRow> groupYears(const std::vector<SurveyPlot> &plots, const std::string &species,
                                      const std::vector<data::YearColumn> &years,
                                      const std::vector<std::size_t> &order, const SurveySettings &settings)
{
    std::vector<std::vector<const TreeValues *>> trees;
    for (const SurveyPlot &plot : plots)
        if (auto found = groupTrees(plot, species); !found.empty()) trees.push_back(std::move(found));
    std::vector<std::vector<PlotYear>> sums;
    for (const auto &plotTrees : trees)
        sums.push_back(plotYears(plotTrees, order, settings));
    std::vector<SurveyYearRow> rows;
    for (std::size_t k = 0; k < order.size(); ++k) {
        SurveyYearRow row;
        row.species = species;
        row.year = years[order[k]].year;
        std::vector<stats::ClusterSums> mean, over, dead, change;
        double plotMeans = 0;
        int livingPlots = 0;
        long long common = 0;
        for (const auto &plotSums : sums) {
            const PlotYear &p = plotSums[k];
            if (p.living + p.dead > 0) ++row.plots;
            row.trees += static_cast<long long>(p.living + p.dead);
            row.living += static_cast<long long>(p.living);
            common += static_cast<long long>(p.common);
            if (p.living > 0) {
                plotMeans += p.sum / p.living;
                ++livingPlots;
            }
            mean.push_back({p.sum, p.living});
            over.push_back({100 * p.over, p.living});
            dead.push_back({100 * p.dead, p.living + p.dead});
            change.push_back({p.change, p.common});
        }
        row.mean = stats::EstimateClusterRatio(mean, settings.level);
        row.over = stats::EstimateClusterRatio(over, settings.level);
        row.dead = stats::EstimateClusterRatio(dead, settings.level);
        if (livingPlots > 0) row.plotMean = plotMeans / livingPlots;
        if (k > 0) {
            row.change = stats::EstimateClusterRatio(change, settings.level);
            row.commonTrees = common;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The trees of one plot's group as one table, for the plot's own yearly statistics.
TreeValues joinedTrees(const std::vector<const TreeValues *> &trees, std::size_t yearCount)
{
    TreeValues joined(yearCount);
    std::vector<StoredValue> row(yearCount);
    for (const TreeValues *values : trees)
        for (std::size_t t = 0; t < values->treeCount(); ++t) {
            for (std::size_t y = 0; y < yearCount; ++y)
                row[y] = values->value(t, y);
            joined.addTree(row);
        }
    return joined;
}

// The plot's yearly means with their survey years, in year order, over the years with statistics
// and living trees, as the report's figures of a plot take them.
std::vector<stats::YearValue> yearMeans(const YearSeries &series, const std::vector<data::YearColumn> &years,
                                        const std::vector<std::size_t> &order)
{
    std::vector<stats::YearValue> means;
    for (std::size_t y : order)
        if (series.hasStatistics(y) && series.YearTrees[y] > 0)
            means.push_back({years[y].year, series.YearDefAvg[y]});
    return means;
}

void countPlotTrends(SurveyTrendRow &row, const std::vector<SurveyPlot> &plots,
                     const std::vector<data::YearColumn> &years, const std::vector<std::size_t> &order,
                     const SurveySettings &settings)
{
    for (const SurveyPlot &plot : plots) {
        const auto trees = groupTrees(plot, row.species);
        if (trees.empty()) continue;
        const TreeValues joined = joinedTrees(trees, years.size());
        if (static_cast<long long>(joined.treeCount()) < settings.minTrees) continue;
        const YearSeries series = ComputeYearStatistics(joined, settings.valueType);
        std::vector<double> means;
        for (const stats::YearValue &mean : yearMeans(series, years, order))
            means.push_back(mean.value);
        const auto test = stats::MannKendallTest(means);
        if (!test) continue;
        ++row.plots;
        PlotTrend trend{plot.name, stats::SenSlope(yearMeans(series, years, order)), 0};
        if (test->p && *test->p < 1 - settings.level && test->s > 0) {
            ++row.plotsUp;
            trend.direction = 1;
        } else if (test->p && *test->p < 1 - settings.level && test->s < 0) {
            ++row.plotsDown;
            trend.direction = -1;
        } else {
            ++row.plotsFlat;
        }
        row.plotTrends.push_back(std::move(trend));
    }
}

} // namespace

std::optional<double> SurveyPercent(const StoredValue &stored, ValueType type)
{
    if (!stored || *stored < 0) return std::nullopt;
    if (type == ValueType::Percent) return static_cast<double>(*stored);
    const double v = ClassValue(*stored > 5 ? -1 : static_cast<int>(*stored));
    if (v < 0) return std::nullopt;
    return v;
}

SurveyPlot ReadSurveyPlot(const std::string &plot, const std::vector<std::string> &species,
                          data::Query &trees, const std::vector<data::YearColumn> &years)
{
    SurveyPlot read;
    read.name = plot;
    for (const std::string &code : species) {
        TreeValues values = ReadTreeValues(trees, plot, code, years);
        if (values.treeCount() == 0) continue;
        read.species.push_back(code);
        read.trees.push_back(std::move(values));
    }
    return read;
}

std::optional<std::vector<SurveyPlot>> ReadSurveyPlots(PlotSpeciesSelection &selection, data::Query &trees,
                                                       const std::vector<data::YearColumn> &years,
                                                       common::Progress *progress)
{
    std::vector<SurveyPlot> plots;
    const auto names = selection.plots();
    const int total = static_cast<int>(names.size());
    for (std::size_t p = 0; p < names.size(); ++p) {
        if (progress && !progress->step(static_cast<int>(p), total, names[p])) return std::nullopt;
        SurveyPlot plot = ReadSurveyPlot(names[p], selection.selectPlot(p), trees, years);
        if (!plot.species.empty()) plots.push_back(std::move(plot));
    }
    if (progress && !progress->step(total, total, "")) return std::nullopt;
    return plots;
}

std::vector<SurveyYearRow> EstimateSurveyYears(const std::vector<SurveyPlot> &plots,
                                               const std::vector<data::YearColumn> &years,
                                               const SurveySettings &settings)
{
    const auto order = yearOrder(years);
    std::vector<SurveyYearRow> rows = groupYears(plots, kAllSpecies, years, order, settings);
    for (const std::string &species : surveySpecies(plots)) {
        auto speciesRows = groupYears(plots, species, years, order, settings);
        rows.insert(rows.end(), std::make_move_iterator(speciesRows.begin()),
                    std::make_move_iterator(speciesRows.end()));
    }
    return rows;
}

std::vector<SurveyTrendRow> EstimateSurveyTrends(const std::vector<SurveyPlot> &plots,
                                                 const std::vector<data::YearColumn> &years,
                                                 const SurveySettings &settings)
{
    return EstimateSurveyTrends(plots, years, settings, EstimateSurveyYears(plots, years, settings));
}

std::vector<SurveyTrendRow> EstimateSurveyTrends(const std::vector<SurveyPlot> &plots,
                                                 const std::vector<data::YearColumn> &years,
                                                 const SurveySettings &settings,
                                                 const std::vector<SurveyYearRow> &yearRows)
{
    const auto order = yearOrder(years);
    std::vector<std::string> groups{kAllSpecies};
    for (std::string &species : surveySpecies(plots))
        groups.push_back(std::move(species));
    const double z = stats::IntervalZ(settings.level);
    std::vector<SurveyTrendRow> rows;
    for (const std::string &species : groups) {
        SurveyTrendRow row;
        row.species = species;
        std::vector<double> means;
        std::vector<stats::YearValue> series;
        for (const SurveyYearRow &year : yearRows) {
            if (year.species != species || !year.mean) continue;
            means.push_back(year.mean->estimate);
            series.push_back({year.year, year.mean->estimate});
        }
        row.years = static_cast<int>(means.size());
        row.mannKendall = stats::MannKendallTest(means);
        row.senSlope = stats::SenSlope(series);
        if (row.mannKendall) row.senInterval = stats::SenSlopeInterval(series, row.mannKendall->variance, z);
        countPlotTrends(row, plots, years, order, settings);
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace model
