// The ratio estimator of cluster sampling: hand-worked cases, and the coverage of its interval on
// simulated surveys whose plots differ.
#include "stats/clusterratio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

struct RatioCase
{
    std::vector<stats::ClusterSums> clusters;
    double estimate;
    int clusters_used;
    std::optional<double> se;
    std::optional<double> t; // the Student quantile of 0.975 on m - 1 df
    const char *why;
};

// R = sum y / sum n; SE^2 = sum (y - R n)^2 / (m (m - 1) nbar^2); t = R's qt(0.975, m - 1).
const RatioCase kRatios[] = {
    // R = 60 / 10 = 6; residuals -2, 12, -10: 248 / (3 * 2 * (10/3)^2) = 3.72.
    {{{10, 2}, {30, 3}, {20, 5}}, 6, 3, std::sqrt(3.72), 4.3026527297494619, "three plots"},
    // A plot without a tree in the denominator is no sampling unit.
    {{{10, 2}, {0, 0}, {30, 3}, {20, 5}}, 6, 3, std::sqrt(3.72), 4.3026527297494619, "an empty plot"},
    // R = 110 / 4; residuals -15 and 15: 450 / (2 * 1 * 2^2) = 56.25.
    {{{40, 2}, {70, 2}}, 27.5, 2, 7.5, 12.7062047361746941, "two plots"},
    {{{30, 3}, {50, 5}}, 10, 2, 0.0, 12.7062047361746941, "equal plot ratios: no spread"},
    {{{7, 2}}, 3.5, 1, std::nullopt, std::nullopt, "one plot: no standard error"},
};

TEST(ClusterRatio, MatchesHandComputations)
{
    for (const auto &c : kRatios) {
        const auto r = stats::EstimateClusterRatio(c.clusters, 0.95);
        ASSERT_TRUE(r) << c.why;
        EXPECT_DOUBLE_EQ(r->estimate, c.estimate) << c.why;
        EXPECT_EQ(r->clusters, c.clusters_used) << c.why;
        ASSERT_EQ(r->se.has_value(), c.se.has_value()) << c.why;
        ASSERT_EQ(r->lo.has_value(), c.se.has_value()) << c.why;
        if (!c.se) continue;
        EXPECT_NEAR(*r->se, *c.se, 1e-12) << c.why;
        EXPECT_NEAR(*r->lo, c.estimate - *c.t * *c.se, 1e-9) << c.why;
        EXPECT_NEAR(*r->hi, c.estimate + *c.t * *c.se, 1e-9) << c.why;
    }
}

TEST(ClusterRatio, NothingWithoutATreeInTheDenominator)
{
    EXPECT_FALSE(stats::EstimateClusterRatio({}, 0.95));
    EXPECT_FALSE(stats::EstimateClusterRatio({{0, 0}, {0, 0}}, 0.95));
}

TEST(ClusterRatio, StudentQuantileIsExact)
{
    // R: print(qt(c(0.975, 0.975, 0.975, 0.975, 0.95), c(1, 5, 27, 1000, 10)), digits = 17).
    EXPECT_NEAR(stats::StudentTQuantile(1, 0.975), 12.7062047361746941, 1e-10);
    EXPECT_NEAR(stats::StudentTQuantile(5, 0.975), 2.5705818356363137, 1e-12);
    EXPECT_NEAR(stats::StudentTQuantile(27, 0.975), 2.0518305164802850, 1e-12);
    EXPECT_NEAR(stats::StudentTQuantile(1000, 0.975), 1.9623390808264076, 1e-12);
    EXPECT_NEAR(stats::StudentTQuantile(10, 0.95), 1.8124611228116756, 1e-12);
}

// Surveys of 30 plots of 5 to 40 trees, each plot with its own level around the survey's true mean
// of 20 % (plot effect sd 8, tree sd 10): the interval over the plots covers the true mean about as
// often as its level says (0.94 of 4000 such surveys: with 30 plots the linearisation runs a little
// short), the one that takes the trees as independent far less often (0.44).
TEST(ClusterRatio, IntervalCoversTheTrueMeanOfSurveysWithPlotEffects)
{
    std::mt19937_64 random(20261212);
    std::uniform_int_distribution<int> plotSize(5, 40);
    std::normal_distribution<double> plotEffect(0, 8), treeEffect(0, 10);
    constexpr int kSurveys = 1000, kPlots = 30;
    constexpr double kTrueMean = 20;
    int covered = 0, coveredIgnoringPlots = 0;
    for (int s = 0; s < kSurveys; ++s) {
        std::vector<stats::ClusterSums> clusters;
        double sum = 0, squares = 0, trees = 0;
        for (int p = 0; p < kPlots; ++p) {
            const int n = plotSize(random);
            const double level = kTrueMean + plotEffect(random);
            double y = 0;
            for (int t = 0; t < n; ++t) {
                const double v = level + treeEffect(random);
                y += v;
                squares += v * v;
            }
            clusters.push_back({y, static_cast<double>(n)});
            sum += y;
            trees += n;
        }
        const auto r = stats::EstimateClusterRatio(clusters, 0.95);
        ASSERT_TRUE(r && r->lo && r->hi);
        if (*r->lo <= kTrueMean && kTrueMean <= *r->hi) ++covered;
        const double mean = sum / trees;
        const double naiveSe = std::sqrt((squares / trees - mean * mean) / (trees - 1));
        if (std::abs(mean - kTrueMean) <= 1.96 * naiveSe) ++coveredIgnoringPlots;
    }
    const double coverage = static_cast<double>(covered) / kSurveys;
    EXPECT_GE(coverage, 0.92);
    EXPECT_LE(coverage, 0.975);
    EXPECT_LT(static_cast<double>(coveredIgnoringPlots) / kSurveys, 0.75);
}

} // namespace
