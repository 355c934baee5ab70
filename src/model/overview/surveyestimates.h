// The whole survey at a glance: for every survey year the mean defoliation of the living trees, the
// share of them above a defoliation limit, the dead share and the change since the previous survey
// year, for each species and for all species together, with intervals that take the plots as the
// sampling units; and the trend of the yearly mean with the counts of plots whose own mean rises or
// falls.
#pragma once

#include "data/selection.h"
#include "model/survey/defclass.h"
#include "model/survey/treevalues.h"
#include "stats/clusterratio.h"
#include "stats/trend.h"

#include <optional>
#include <string>
#include <vector>

namespace common {
class Progress;
}

namespace data {
class Query;
}

namespace model {

class PlotSpeciesSelection;

// The species code of the rows for all species together.
inline constexpr const char *kAllSpecies = "*";

// The selected trees of one plot, species by species.
struct SurveyPlot
{
    std::string name;
    std::vector<std::string> species; // in list order
    std::vector<TreeValues> trees;    // of each species, one column per entry of the year list
};

struct SurveySettings
{
    ValueType valueType = ValueType::Percent;
    double level = 0.95;     // of the intervals, and of the plots' trend tests (p < 1 - level)
    double share = 25;       // `over` counts the living trees with more defoliation than this per cent
    long long minTrees = 10; // a plot's own trend is counted when it has at least this many trees
};

// One species (or all) in one survey year. Each figure is a ratio over the plots (EstimateClusterRatio)
// and is nothing when no plot has a tree in its denominator.
struct SurveyYearRow
{
    std::string species;
    int year = 0;
    int plots = 0;                            // plots with a tree with a value
    long long trees = 0;                      // trees with a value, living and dead
    long long living = 0;                     // living trees with a value
    std::optional<stats::RatioEstimate> mean; // per cent, over the living trees with a value
    std::optional<double> plotMean;           // the unweighted mean of the plots' means
    std::optional<stats::RatioEstimate> over; // per cent of the living trees above the share
    std::optional<stats::RatioEstimate> dead; // per cent of the trees with a value
    // The mean change in per cent since the previous survey year over the trees living with a value in
    // both; nothing, as commonTrees, in the first survey year.
    std::optional<stats::RatioEstimate> change;
    std::optional<long long> commonTrees;
};

// One plot's own trend in a trend row: Sen's slope of its yearly means, per cent per year (nothing
// when it has none), and the sign of a significant Mann-Kendall trend (+1 up, -1 down, 0 neither).
struct PlotTrend
{
    std::string plot;
    std::optional<double> senSlope;
    int direction = 0;
};

// The trend of one species (or all) over the survey years.
struct SurveyTrendRow
{
    std::string species;
    int years = 0; // survey years with a mean
    std::optional<stats::MannKendall> mannKendall;
    std::optional<double> senSlope; // per cent per year
    std::optional<stats::SlopeInterval> senInterval;
    // Plots with at least minTrees trees and a trend of their own (the report's: over the years with
    // statistics and living trees, ComputeYearStatistics), and how many of them rise or fall
    // significantly at the level (Mann-Kendall p < 1 - level) or neither.
    int plots = 0;
    int plotsUp = 0;
    int plotsDown = 0;
    int plotsFlat = 0;
    std::vector<PlotTrend> plotTrends; // of the plots counted, in list order
};

// A tree's stored value as per cent of defoliation: a damage class by its DamageClassPercent; nothing
// for a blank, a negative value or a class outside 0 to 5, as the yearly statistics pass them over.
// 100 and more is a dead tree.
std::optional<double> SurveyPercent(const StoredValue &stored, ValueType type);

// The selected trees of one plot, read species by species (in the order given) through the prepared
// selected-trees query; species without a selected tree are left out.
SurveyPlot ReadSurveyPlot(const std::string &plot, const std::vector<std::string> &species,
                          data::Query &trees, const std::vector<data::YearColumn> &years);

// Walks the selection's plots and species in list order and reads the selected trees of each pair
// through the prepared selected-trees query (data::prepareTreeQuery, ReadTreeValues); plots without
// a selected tree are left out. progress (optional) is told before every plot; a cancel gives
// nothing, as part of the survey would give figures that are not the survey's.
std::optional<std::vector<SurveyPlot>> ReadSurveyPlots(PlotSpeciesSelection &selection, data::Query &trees,
                                                       const std::vector<data::YearColumn> &years,
                                                       common::Progress *progress = nullptr);

// The rows of all species (kAllSpecies) and then of each species in list order, each with one row
// per survey year in ascending order. A species coded kAllSpecies throws common::Error (here and in
// EstimateSurveyTrends).
std::vector<SurveyYearRow> EstimateSurveyYears(const std::vector<SurveyPlot> &plots,
                                               const std::vector<data::YearColumn> &years,
                                               const SurveySettings &settings);

// The trend rows in the same order: the Mann-Kendall test and Sen's slope of the yearly `mean`, with
// the slope's interval at the level's normal quantile (as the report gives it for a plot).
std::vector<SurveyTrendRow> EstimateSurveyTrends(const std::vector<SurveyPlot> &plots,
                                                 const std::vector<data::YearColumn> &years,
                                                 const SurveySettings &settings);
// The same from the year rows EstimateSurveyYears gave for these plots, years and settings, which
// are not estimated again.
std::vector<SurveyTrendRow> EstimateSurveyTrends(const std::vector<SurveyPlot> &plots,
                                                 const std::vector<data::YearColumn> &years,
                                                 const SurveySettings &settings,
                                                 const std::vector<SurveyYearRow> &yearRows);

} // namespace model
