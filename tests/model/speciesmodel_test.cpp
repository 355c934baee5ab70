// The species model from trees held in memory: what it leaves out and says, what it refuses, and
// intervals that hold their level on data simulated from a known generator.
#include "model/speciesmodel/speciesmodel.h"

#include "common/error.h"
#include "stats/markovgenerator.h"

#include <gtest/gtest.h>
#include <unsupported/Eigen/MatrixFunctions>

#include <random>

namespace {

model::SpeciesTree tree(std::size_t plot, std::vector<int> years, std::vector<int> classes)
{
    model::SpeciesTree t;
    t.plot = plot;
    t.years = std::move(years);
    t.classes = std::move(classes);
    return t;
}

model::SpeciesTrees species(std::vector<model::SpeciesTree> trees, std::size_t plots = 2)
{
    model::SpeciesTrees s;
    s.species = "BK";
    for (std::size_t p = 0; p < plots; ++p)
        s.plots.push_back("P" + std::to_string(p));
    s.years = {2000, 2001, 2002, 2003, 2004, 2005};
    s.trees = std::move(trees);
    return s;
}

model::SpeciesModelSettings quick()
{
    model::SpeciesModelSettings settings;
    settings.draws = 50;
    return settings;
}

std::string refusal(const model::SpeciesTrees &trees, const model::SpeciesModelSettings &settings = quick())
{
    try {
        model::FitSpeciesTrees(trees, settings);
    } catch (const common::Error &e) {
        return e.what();
    }
    return "fitted";
}

TEST(SpeciesModel, RefusesWhatHasNoMeaning)
{
    struct Case
    {
        const char *what;
        model::SpeciesTrees trees;
        const char *words;
    };
    const std::vector<Case> cases{
        {"one tree", species({tree(0, {2000, 2001, 2003}, {1, 2, 3})}), "at least two trees"},
        {"no moves", species({tree(0, {2000, 2001, 2002}, {1, 1, 1}), tree(1, {2000, 2003}, {2, 2})}),
         "moves between classes"},
        {"no pairs", species({tree(0, {2000}, {1}), tree(1, {2003}, {2})}), "at least two trees"},
    };
    for (const Case &c : cases)
        EXPECT_NE(refusal(c.trees).find(c.words), std::string::npos) << c.what << ": " << refusal(c.trees);

    // A covariate with one value has no effect to estimate.
    auto constant = species({tree(0, {2000, 2001, 2002}, {1, 2, 2}), tree(1, {2000, 2002}, {2, 1})});
    for (auto &t : constant.trees)
        t.covariate = 30;
    model::SpeciesModelSettings settings = quick();
    settings.covariate = "DBH";
    EXPECT_NE(refusal(constant, settings).find("same value"), std::string::npos)
        << refusal(constant, settings);
}

// A figure of the list, or null.
const model::SpeciesModelFigure *find(const model::SpeciesModel &m, const std::string &quantity,
                                      std::optional<int> from, std::optional<int> to)
{
    for (const auto &f : m.figures)
        if (f.quantity == quantity && f.fromClass == from && f.toClass == to) return &f;
    return nullptr;
}

bool noted(const model::SpeciesModel &m, const std::string &words)
{
    for (const auto &n : m.notes)
        if (n.find(words) != std::string::npos) return true;
    return false;
}

TEST(SpeciesModel, SaysWhatItLeavesOut)
{
    // Classes 1, 2 and 5 only; a move 2 -> 1 never seen; two values after a death.
    std::vector<model::SpeciesTree> trees;
    for (int i = 0; i < 6; ++i) {
        trees.push_back(tree(0, {2000, 2001, 2002, 2004}, {1, 1, 2, 2}));
        trees.push_back(tree(1, {2000, 2002, 2003}, {1, 2, 5}));
        trees.push_back(tree(1, {2000, 2001, 2002}, {1, 1, 1}));
    }
    trees[1].deadYears = {2004, 2005};
    auto data = species(trees);
    data.valuesAfterDeath = 2;
    const auto m = model::FitSpeciesTrees(data, quick());
    ASSERT_TRUE(m);
    EXPECT_TRUE(noted(*m, "Class 0 is in no pair")) << m->notes.front();
    EXPECT_TRUE(noted(*m, "Class 3 is in no pair"));
    EXPECT_TRUE(noted(*m, "The intensity 2 -> 1 cannot be estimated"));
    EXPECT_TRUE(noted(*m, "2 values after a tree's first dead year"));
    EXPECT_FALSE(find(*m, "q", 2, 1));
    ASSERT_TRUE(find(*m, "q", 1, 2));
    ASSERT_TRUE(find(*m, "q", 2, 5));
    // The dead tree is seen dead in 2004 and 2005 though its values there are no pairs.
    double deadShare2005 = -1;
    for (const auto &f : m->figures)
        if (f.quantity == "share_observed" && f.toClass == 5 && f.year == 2005) deadShare2005 = f.estimate;
    EXPECT_DOUBLE_EQ(deadShare2005, 1.0);
    EXPECT_DOUBLE_EQ(find(*m, "observations", std::nullopt, std::nullopt)->estimate, 6.0 * (3 + 2 + 2));
}

TEST(SpeciesModel, OneDeathAmongManyTreesHasItsClosedForm)
{
    // Classes 1 and 5 only, 39 trees seen five years apart, one of them dead: the one intensity solves
    // 1 - exp(-5 q) = 1/39.
    std::vector<model::SpeciesTree> trees;
    for (int i = 0; i < 39; ++i)
        trees.push_back(tree(static_cast<std::size_t>(i % 2), {2000, 2005}, {1, i == 0 ? 5 : 1}));
    const auto m = model::FitSpeciesTrees(species(trees), quick());
    ASSERT_TRUE(m);
    const auto *q = find(*m, "q", 1, 5);
    ASSERT_TRUE(q);
    EXPECT_NEAR(q->estimate, -std::log(38.0 / 39.0) / 5, 1e-7);
    // Its standard error on the log scale from the binomial information of the 39 trees: with
    // p = 1 - exp(-5 q), d p / d log q = 5 q (1 - p), so var(log q) = p / (39 (1 - p) (5 q)^2).
    const double p = 1.0 / 39, lq = q->estimate;
    EXPECT_NEAR(*q->se / lq, std::sqrt(p / (39 * (1 - p))) / (5 * lq), 1e-4);
    EXPECT_EQ(m->figures.front().quantity, "q");
    EXPECT_EQ(find(*m, "sojourn", 1, std::nullopt)->estimate, 1 / q->estimate);
}

// Trees simulated from a known generator over classes 0, 1 and 5, observed every year with a
// blank year now and then.
// With an effect, every other tree has the covariate 1 and all its intensities times the effect; the
// others 0.
model::SpeciesTrees simulate(std::mt19937_64 &random, const Eigen::MatrixXd &q, double effect = 1)
{
    std::uniform_real_distribution<double> u;
    std::vector<model::SpeciesTree> trees;
    for (int t = 0; t < 400; ++t) {
        const double x = effect != 1 ? t % 2 : 0;
        const Eigen::MatrixXd p1 = (q * (x > 0 ? effect : 1)).exp(),
                              p2 = (2 * q * (x > 0 ? effect : 1)).exp();
        model::SpeciesTree tree;
        tree.covariate = x;
        tree.plot = static_cast<std::size_t>(t % 20);
        int state = u(random) < 0.6 ? 0 : 1;
        for (int year = 2000; year < 2008;) {
            tree.years.push_back(year);
            tree.classes.push_back(state == 2 ? 5 : state);
            if (state == 2) break;
            const int step = u(random) < 0.2 ? 2 : 1;
            const Eigen::MatrixXd &p = step == 2 ? p2 : p1;
            double r = u(random);
            int next = 0;
            while (next < 2 && r > p(state, next))
                r -= p(state, next++);
            state = next;
            year += step;
        }
        trees.push_back(std::move(tree));
    }
    auto s = species(std::move(trees), 20);
    s.years = {2000, 2001, 2002, 2003, 2004, 2005, 2006, 2007, 2008, 2009};
    return s;
}

// The generator the simulations draw from, over classes 0, 1 and 5: its log intensities of the moves
// 0 to 1, 1 to 0, 0 to 5 and 1 to 5, and the generator itself.
Eigen::Vector4d knownLogQ()
{
    return {std::log(0.25), std::log(0.15), std::log(0.02), std::log(0.08)};
}

Eigen::MatrixXd knownGenerator()
{
    return stats::MarkovGenerator(3, {{0, 1}, {1, 0}, {0, 2}, {1, 2}}, knownLogQ(), false);
}

TEST(SpeciesModel, IntervalsHoldTheirLevelOnSimulatedData)
{
    const Eigen::Vector4d logQ = knownLogQ();
    const Eigen::MatrixXd q = knownGenerator();
    const std::vector<std::pair<int, int>> classMoves{{0, 1}, {1, 0}, {0, 5}, {1, 5}};
    std::mt19937_64 random(20260);
    model::SpeciesModelSettings settings;
    settings.draws = 0;
    int inside = 0, total = 0;
    for (int run = 0; run < 100; ++run) {
        const auto m = model::FitSpeciesTrees(simulate(random, q), settings);
        ASSERT_TRUE(m);
        for (std::size_t k = 0; k < classMoves.size(); ++k) {
            const auto *f = find(*m, "q", classMoves[k].first, classMoves[k].second);
            ASSERT_TRUE(f);
            const double truth = std::exp(logQ(static_cast<Eigen::Index>(k)));
            inside += *f->lo <= truth && truth <= *f->hi;
            ++total;
        }
    }
    // 400 intervals at 95 %: 380 expected; 370 to 392 is within about two and a half binomial
    // standard deviations (4.4).
    EXPECT_GE(inside, 369) << inside << " of " << total;
    EXPECT_LE(inside, 392) << inside << " of " << total;
}

TEST(SpeciesModel, CovariateEffectIsFoundAndTested)
{
    const std::vector<stats::MarkovMove> moves{{0, 1}, {1, 0}, {0, 2}, {1, 2}};
    const Eigen::Vector4d logQ{std::log(0.25), std::log(0.15), std::log(0.04), std::log(0.1)};
    std::mt19937_64 random(7);
    const auto data = simulate(random, stats::MarkovGenerator(3, moves, logQ, false), 2.0);
    model::SpeciesModelSettings settings = quick();
    settings.covariate = "DBH";
    const auto m = model::FitSpeciesTrees(data, settings);
    ASSERT_TRUE(m);
    int ratios = 0, inside = 0;
    for (const auto &f : m->figures)
        if (f.quantity == "hazard_ratio") {
            ++ratios;
            inside += *f.lo <= 2 && 2 <= *f.hi;
        }
    EXPECT_EQ(ratios, 4);
    EXPECT_GE(inside, 3);
    const auto *lr = find(*m, "lr_test", std::nullopt, std::nullopt);
    ASSERT_TRUE(lr);
    EXPECT_EQ(*lr->lo, 4); // degrees of freedom: one effect per move
    EXPECT_LT(*lr->hi, 1e-3);
    EXPECT_TRUE(noted(*m, "at the mean DBH of the pairs"));
}

TEST(SpeciesModel, ClusterBootstrapIsSeededAndSaysSo)
{
    const std::vector<stats::MarkovMove> moves{{0, 1}, {1, 0}, {0, 2}, {1, 2}};
    const Eigen::Vector4d logQ{std::log(0.25), std::log(0.15), std::log(0.04), std::log(0.1)};
    std::mt19937_64 random(11);
    const auto data = simulate(random, stats::MarkovGenerator(3, moves, logQ, false));
    model::SpeciesModelSettings settings = quick();
    settings.clusterBootstrap = 40;
    settings.seed = 5;
    const auto one = model::FitSpeciesTrees(data, settings);
    const auto two = model::FitSpeciesTrees(data, settings);
    ASSERT_TRUE(one && two);
    ASSERT_EQ(one->figures.size(), two->figures.size());
    for (std::size_t i = 0; i < one->figures.size(); ++i) {
        EXPECT_EQ(one->figures[i].lo, two->figures[i].lo) << one->figures[i].quantity;
        EXPECT_EQ(one->figures[i].hi, two->figures[i].hi) << one->figures[i].quantity;
    }
    EXPECT_TRUE(noted(*one, "percentiles of 40 refits on plots drawn with replacement"));
    const auto *q = find(*one, "q", 0, 1);
    ASSERT_TRUE(q && q->lo && q->hi);
    EXPECT_LT(*q->lo, q->estimate);
    EXPECT_GT(*q->hi, q->estimate);
    EXPECT_FALSE(find(*one, "minus2loglik", std::nullopt, std::nullopt)->lo);
}

} // namespace

// The intervals of functions of the generator, from draws of the log intensities: P(1 year), the
// time in each living class and the time to death. They hold their level on data simulated from a
// known generator, and every interval of a fit holds its own estimate.
TEST(SpeciesModel, DrawnIntervalsHoldTheirLevelAndTheirEstimate)
{
    const Eigen::MatrixXd q = knownGenerator();
    const Eigen::MatrixXd p1 = q.exp();
    // Expected times to death from the living classes: (-Q over the living classes)^-1 times ones.
    const Eigen::Vector2d toDeath = (-q.topLeftCorner(2, 2)).inverse() * Eigen::Vector2d::Ones();
    struct Truth
    {
        const char *quantity;
        int from;
        std::optional<int> to;
        double value;
    };
    const std::vector<Truth> truths{{"p", 0, 1, p1(0, 1)},
                                    {"p", 1, 5, p1(1, 2)},
                                    {"sojourn", 0, std::nullopt, -1 / q(0, 0)},
                                    {"sojourn", 1, std::nullopt, -1 / q(1, 1)},
                                    {"time_to_death", 0, 5, toDeath(0)},
                                    {"time_to_death", 1, 5, toDeath(1)}};
    std::mt19937_64 random(20261);
    model::SpeciesModelSettings settings;
    settings.draws = 200;
    int inside = 0, total = 0;
    for (int run = 0; run < 100; ++run) {
        const auto m = model::FitSpeciesTrees(simulate(random, q), settings);
        ASSERT_TRUE(m);
        for (const auto &f : m->figures)
            if (f.lo && f.hi) {
                EXPECT_LE(*f.lo, f.estimate) << f.quantity;
                EXPECT_GE(*f.hi, f.estimate) << f.quantity;
            }
        for (const Truth &truth : truths) {
            const auto *f = find(*m, truth.quantity, truth.from, truth.to);
            ASSERT_TRUE(f && f->lo && f->hi) << truth.quantity;
            if (truth.quantity == std::string("p")) {
                ASSERT_EQ(f->t, 1.0);
            }
            inside += *f->lo <= truth.value && truth.value <= *f->hi;
            ++total;
        }
    }
    // 600 intervals at 95 %: 570 expected, binomial standard deviation 5.3; the draws add a little
    // noise of their own to the ends.
    EXPECT_GE(inside, 555) << inside << " of " << total;
    EXPECT_LE(inside, 588) << inside << " of " << total;
}
