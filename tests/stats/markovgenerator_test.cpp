// The fit of a Markov generator to panel counts: a known generator recovered, the exact gradient, and
// the moves and data that cannot be fitted.
#include "stats/markovgenerator.h"

#include "common/error.h"

#include <gtest/gtest.h>
#include <unsupported/Eigen/MatrixFunctions>

#include <cmath>

namespace {

// Two living states and an absorbing one; the true generator's moves.
const std::vector<stats::MarkovMove> kMoves{{0, 1}, {1, 0}, {0, 2}, {1, 2}};
const Eigen::Vector4d kTrueLogQ{std::log(0.3), std::log(0.2), std::log(0.05), std::log(0.15)};

// The counts a large panel gives in expectation: n pairs from each living state over each interval,
// split by the true P(t). Their likelihood is highest at the true generator itself.
stats::MarkovProblem expectedPanel(const std::vector<stats::MarkovMove> &allowed, const Eigen::MatrixXd &q)
{
    stats::MarkovProblem problem;
    problem.states = 3;
    problem.names = {"class 0", "class 1", "class 5"};
    problem.moves = allowed;
    for (const double t : {1.0, 2.0, 5.0}) {
        const Eigen::MatrixXd p = (q * t).exp();
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 3; ++b)
                problem.counts.push_back({a, b, t, 0, 1000 * p(a, b)});
    }
    return problem;
}

TEST(MarkovGenerator, RecoversTheGeneratorOfExpectedCounts)
{
    const Eigen::MatrixXd q = stats::MarkovGenerator(3, kMoves, kTrueLogQ, false);
    const stats::MarkovFit fit = stats::FitMarkovGenerator(expectedPanel(kMoves, q));
    ASSERT_EQ(fit.moves, kMoves);
    EXPECT_TRUE(fit.dropped.empty());
    for (int m = 0; m < 4; ++m)
        EXPECT_NEAR(fit.theta(m), kTrueLogQ(m), 1e-6) << m;
    // The covariance is the inverse of an information of 6,000 pairs: positive and small.
    for (int m = 0; m < 4; ++m) {
        EXPECT_GT(fit.covariance(m, m), 0);
        EXPECT_LT(fit.covariance(m, m), 0.1);
    }
    EXPECT_DOUBLE_EQ(fit.observations, 6000);
}

TEST(MarkovGenerator, AnAllowedMoveTheDataNeverNeedIsLeftOutWithItsReason)
{
    // The truth has no move back from 1 to 0.
    const std::vector<stats::MarkovMove> truth{{0, 1}, {0, 2}, {1, 2}};
    const Eigen::MatrixXd q = stats::MarkovGenerator(
        3, truth, Eigen::Vector3d{std::log(0.3), std::log(0.05), std::log(0.15)}, false);
    const stats::MarkovFit fit = stats::FitMarkovGenerator(expectedPanel(kMoves, q));
    EXPECT_EQ(fit.moves, truth);
    ASSERT_EQ(fit.dropped.size(), 1u);
    EXPECT_EQ(fit.dropped[0].move, (stats::MarkovMove{1, 0}));
    EXPECT_NE(fit.dropped[0].reason.find("never seen"), std::string::npos);
    EXPECT_NEAR(fit.theta(0), std::log(0.3), 1e-6);
}

TEST(MarkovGenerator, RefusesDataWithoutMovesAndPairsTheMovesCannotExplain)
{
    stats::MarkovProblem still;
    still.states = 3;
    still.names = {"class 0", "class 1", "class 5"};
    still.moves = kMoves;
    still.counts = {{0, 0, 1, 0, 40}, {1, 1, 2, 0, 10}};
    EXPECT_THROW(stats::FitMarkovGenerator(still), common::Error);

    stats::MarkovProblem backwards = still;
    backwards.moves = {{0, 1}};
    backwards.counts = {{1, 0, 1, 0, 3}, {0, 1, 1, 0, 3}};
    try {
        stats::FitMarkovGenerator(backwards);
        FAIL() << "a pair from 1 to 0 was fitted without a move back";
    } catch (const common::Error &e) {
        EXPECT_NE(std::string(e.what()).find("from class 1 to class 0"), std::string::npos) << e.what();
    }

    // Moves only where the covariate is high: its effect has no finite maximum.
    stats::MarkovProblem separated;
    separated.states = 2;
    separated.names = {"class 0", "class 1"};
    separated.moves = {{0, 1}};
    separated.covariate = true;
    separated.counts = {{0, 0, 1, -1, 100}, {0, 0, 1, 1, 70}, {0, 1, 1, 1, 30}};
    try {
        stats::FitMarkovGenerator(separated);
        FAIL() << "an unbounded effect was fitted";
    } catch (const common::Error &e) {
        EXPECT_NE(std::string(e.what()).find("effect on class 0 -> class 1"), std::string::npos) << e.what();
    }

    stats::MarkovProblem none = still;
    none.counts.clear();
    EXPECT_THROW(stats::FitMarkovGenerator(none), common::Error);
}

TEST(MarkovGenerator, GradientMatchesDifferencesOfTheLikelihood)
{
    stats::MarkovProblem problem = expectedPanel(kMoves, stats::MarkovGenerator(3, kMoves, kTrueLogQ, false));
    problem.covariate = true;
    for (std::size_t i = 0; i < problem.counts.size(); ++i)
        problem.counts[i].x = static_cast<double>(i % 3) - 1;
    Eigen::VectorXd theta(8);
    theta << kTrueLogQ, 0.2, -0.1, 0.3, 0.05;
    Eigen::VectorXd gradient;
    stats::MarkovMinus2LogLik(problem, theta, &gradient);
    ASSERT_EQ(gradient.size(), 8);
    const double h = 1e-5;
    for (int i = 0; i < 8; ++i) {
        Eigen::VectorXd up = theta, down = theta;
        up(i) += h;
        down(i) -= h;
        const double numeric =
            (stats::MarkovMinus2LogLik(problem, up) - stats::MarkovMinus2LogLik(problem, down)) / (2 * h);
        EXPECT_NEAR(gradient(i), numeric, 1e-4 * std::max(1.0, std::abs(numeric))) << i;
    }
}

TEST(MarkovGenerator, TimeToAbsorption)
{
    // One living state left at rate 0.25 for the absorbing one: 4 years; a state that cannot reach it
    // never does.
    Eigen::MatrixXd q = Eigen::MatrixXd::Zero(3, 3);
    q(0, 2) = 0.25;
    q(0, 0) = -0.25;
    const Eigen::VectorXd tau = stats::MarkovTimeToAbsorption(q, 2);
    EXPECT_NEAR(tau(0), 4, 1e-12);
    EXPECT_TRUE(std::isinf(tau(1)));
    EXPECT_EQ(tau(2), 0);
    // Two in a row: 1/0.5 + 1/0.25.
    Eigen::MatrixXd chain = Eigen::MatrixXd::Zero(3, 3);
    chain(0, 1) = 0.5;
    chain(0, 0) = -0.5;
    chain(1, 2) = 0.25;
    chain(1, 1) = -0.25;
    EXPECT_NEAR(stats::MarkovTimeToAbsorption(chain, 2)(0), 6, 1e-12);
}

} // namespace
