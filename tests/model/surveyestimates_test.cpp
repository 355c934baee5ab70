// The survey's yearly estimates over plots and its trend rows, on tables small enough to check by hand.
#include "model/overview/surveyestimates.h"

#include "common/error.h"
#include "common/progress.h"
#include "data/database.h"
#include "model/statistics/statisticsrun.h"
#include "model/treebuilder.h"

#include <gtest/gtest.h>

namespace {

using modeltest::blank;

model::SurveyPlot plot(const std::string &name,
                       std::vector<std::pair<std::string, model::TreeValues>> species)
{
    model::SurveyPlot p;
    p.name = name;
    for (auto &[code, trees] : species) {
        p.species.push_back(code);
        p.trees.push_back(std::move(trees));
    }
    return p;
}

// Plot A, species X: 10 -> 20, 30 -> dead, blank -> 40. Plot B, species X: 50 -> 50; species Y:
// dead -> blank, 20 -> 35. The year list is out of order, as a table's columns may be.
std::vector<model::SurveyPlot> twoPlots()
{
    return {plot("A", {{"X", modeltest::trees(2, {{20, 10}, {100, 30}, {40, blank}})}}),
            plot("B", {{"X", modeltest::trees(2, {{50, 50}})},
                       {"Y", modeltest::trees(2, {{blank, 100}, {35, 20}})}})};
}

const std::vector<data::YearColumn> kYears = modeltest::yearColumns({2001, 2000});

struct YearCase
{
    std::size_t row; // * 2000, * 2001, X 2000, X 2001, Y 2000, Y 2001
    const char *species;
    int year, plots;
    long long trees, living;
    double mean;
    std::optional<double> meanSe;
    double plotMean, over, dead;
    std::optional<double> change, changeSe;
    std::optional<long long> common;
};

// Worked by hand from twoPlots(): the mean of * in 2000 is (10 + 30 + 50 + 20) / 4 over plots (40, 2)
// and (70, 2), residuals -15 and 15, SE^2 = 450 / (2 * 1 * 2^2); its change in 2001 is (10 + 0 + 15) / 3
// over plots (10, 1) and (15, 2), SE^2 = (25/9 + 25/9) / (2 * 1 * 1.5^2) = (10/9)^2.
const YearCase kYearCases[] = {
    {0, "*", 2000, 2, 5, 4, 27.5, 7.5, 27.5, 50, 20, std::nullopt, std::nullopt, std::nullopt},
    {1, "*", 2001, 2, 5, 4, 36.25, 6.25, 36.25, 75, 20, 25.0 / 3, 10.0 / 9, 3},
    {2, "X", 2000, 2, 3, 3, 30, 40.0 / 3, 35, 66.666666666666667, 0, std::nullopt, std::nullopt,
     std::nullopt},
    {5, "Y", 2001, 1, 1, 1, 35, std::nullopt, 35, 100, 0, 15, std::nullopt, 1},
};

TEST(SurveyEstimates, YearRowsMatchHandComputations)
{
    const auto rows = model::EstimateSurveyYears(twoPlots(), kYears, {});
    ASSERT_EQ(rows.size(), 6u);
    for (const auto &c : kYearCases) {
        const auto &row = rows[c.row];
        const std::string why = std::string(c.species) + " " + std::to_string(c.year);
        EXPECT_EQ(row.species, c.species) << why;
        EXPECT_EQ(row.year, c.year) << why;
        EXPECT_EQ(row.plots, c.plots) << why;
        EXPECT_EQ(row.trees, c.trees) << why;
        EXPECT_EQ(row.living, c.living) << why;
        ASSERT_TRUE(row.mean && row.over && row.dead) << why;
        EXPECT_DOUBLE_EQ(row.mean->estimate, c.mean) << why;
        ASSERT_EQ(row.mean->se.has_value(), c.meanSe.has_value()) << why;
        if (c.meanSe) {
            EXPECT_NEAR(*row.mean->se, *c.meanSe, 1e-12) << why;
        }
        EXPECT_DOUBLE_EQ(*row.plotMean, c.plotMean) << why;
        EXPECT_DOUBLE_EQ(row.over->estimate, c.over) << why;
        EXPECT_DOUBLE_EQ(row.dead->estimate, c.dead) << why;
        EXPECT_EQ(row.commonTrees, c.common) << why;
        ASSERT_EQ(row.change.has_value(), c.change.has_value()) << why;
        if (!c.change) continue;
        EXPECT_DOUBLE_EQ(row.change->estimate, *c.change) << why;
        ASSERT_EQ(row.change->se.has_value(), c.changeSe.has_value()) << why;
        if (c.changeSe) {
            EXPECT_NEAR(*row.change->se, *c.changeSe, 1e-12) << why;
        }
    }
}

TEST(SurveyEstimates, RefusesASpeciesCodedLikeAllSpecies)
{
    const std::vector<model::SurveyPlot> plots{plot("A", {{"*", modeltest::trees(1, {{10}})}})};
    EXPECT_THROW(model::EstimateSurveyYears(plots, modeltest::yearColumns({2010}), {}), common::Error);
    EXPECT_THROW(model::EstimateSurveyTrends(plots, modeltest::yearColumns({2010}), {}), common::Error);
}

TEST(SurveyEstimates, DamageClassesAndTheShareSetting)
{
    // Classes 2 (42.5 %), 0 (5 %), 5 (dead) and 7 (no class: passed over); above 40 % is over.
    const std::vector<model::SurveyPlot> plots{
        plot("A", {{"X", modeltest::trees(1, {{2}, {0}, {5}, {7}, {blank}})}})};
    model::SurveySettings settings;
    settings.valueType = model::ValueType::DamageClasses;
    settings.share = 40;
    const auto rows = model::EstimateSurveyYears(plots, modeltest::yearColumns({2010}), settings);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].trees, 3);
    EXPECT_EQ(rows[0].living, 2);
    EXPECT_DOUBLE_EQ(rows[0].mean->estimate, 23.75);
    EXPECT_DOUBLE_EQ(rows[0].over->estimate, 50);
    EXPECT_DOUBLE_EQ(rows[0].dead->estimate, 100.0 / 3);
    EXPECT_FALSE(rows[0].mean->se);
}

TEST(SurveyEstimates, TrendRowsCountThePlotsThatRiseOrFall)
{
    // Over five years plot U rises 5 % a year (Mann-Kendall p 0.028), D falls as much, F stays; S
    // has fewer trees than minTrees and is not counted. The survey's mean swings up and down without
    // a trend.
    const auto series = [](std::vector<model::StoredValue> values, int count) {
        model::TreeValues trees(values.size());
        modeltest::addTrees(trees, count, values);
        return trees;
    };
    const std::vector<model::SurveyPlot> plots{plot("U", {{"X", series({10, 15, 20, 25, 30}, 10)}}),
                                               plot("D", {{"X", series({40, 35, 30, 25, 20}, 10)}}),
                                               plot("F", {{"Y", series({25, 25, 25, 25, 25}, 10)}}),
                                               plot("S", {{"Y", series({5, 40, 5, 40, 5}, 6)}})};
    const auto years = modeltest::yearColumns({2001, 2002, 2003, 2004, 2005});
    model::SurveySettings settings;
    settings.minTrees = 10;
    const auto rows = model::EstimateSurveyTrends(plots, years, settings);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].species, "*");
    EXPECT_EQ(rows[0].years, 5);
    ASSERT_TRUE(rows[0].mannKendall);
    EXPECT_EQ(rows[0].mannKendall->s, 0);
    EXPECT_DOUBLE_EQ(*rows[0].senSlope, 0);
    const std::vector<std::array<int, 5>> counts{{0, 3, 1, 1, 1}, {1, 2, 1, 1, 0}, {2, 1, 0, 0, 1}};
    for (const auto &[row, plotsCounted, up, down, flat] : counts) {
        EXPECT_EQ(rows[row].plots, plotsCounted) << rows[row].species;
        EXPECT_EQ(rows[row].plotsUp, up) << rows[row].species;
        EXPECT_EQ(rows[row].plotsDown, down) << rows[row].species;
        EXPECT_EQ(rows[row].plotsFlat, flat) << rows[row].species;
    }
    // Each counted plot with its own Sen's slope (5 % a year up, as much down, none) and direction.
    const auto plotTrends = [](const model::SurveyTrendRow &row) {
        std::string text;
        for (const auto &t : row.plotTrends)
            text += t.plot + " " + (t.senSlope ? std::to_string(*t.senSlope) : "-") + " " +
                    std::to_string(t.direction) + "; ";
        return text;
    };
    EXPECT_EQ(plotTrends(rows[0]), "U 5.000000 1; D -5.000000 -1; F 0.000000 0; ");
    EXPECT_EQ(plotTrends(rows[2]), "F 0.000000 0; ");
    // With minTrees 6, S counts too, and neither rises nor falls.
    settings.minTrees = 6;
    EXPECT_EQ(model::EstimateSurveyTrends(plots, years, settings)[2].plotsFlat, 2);
}

} // namespace

namespace {

class OnePlot final : public model::PlotSpeciesSelection
{
public:
    std::vector<std::string> plots() override { return {"A"}; }
    std::vector<std::string> selectPlot(std::size_t) override { return {}; }
    long long selectSpecies(std::size_t) override { return 0; }
};

class Cancelling final : public common::Progress
{
public:
    bool step(int, int, const std::string &) override { return false; }
};

} // namespace

TEST(SurveyEstimates, ACancelledReadingGivesNoSurvey)
{
    // Part of the plots would give figures that are not the survey's.
    data::Connection connection;
    data::Query query(connection);
    OnePlot selection;
    Cancelling progress;
    EXPECT_FALSE(model::ReadSurveyPlots(selection, query, modeltest::yearColumns({2000}), &progress));
    const auto all = model::ReadSurveyPlots(selection, query, modeltest::yearColumns({2000}));
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->empty());
}
