// The maximum-likelihood fit of a Markov generator to panel counts.
#include "stats/markovgenerator.h"

#include "common/error.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <nlopt.hpp>
#include <unsupported/Eigen/MatrixFunctions>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <random>

namespace stats {

namespace {

// Bounds of log q in the optimiser: from an intensity no data can tell from 0 to far beyond any
// defoliation class's turnover.
constexpr double kLowLogQ = -30;
constexpr double kHighLogQ = 8;
// A move whose removal costs less than this in -2 log L is not needed by the data.
constexpr double kNotNeeded = 1e-4;
// The largest score per observation a converged fit may leave.
constexpr double kScoreTolerance = 1e-6;
// The bound of a covariate's effect on a covariate scaled to a standard deviation of 1.
constexpr double kMaxEffect = 20;
// The step of the central differences of the gradient.
constexpr double kHessianStep = 1e-4;

// The counts of one interval and covariate value, as a matrix of from (row) and to (column).
struct Group
{
    double interval = 0;
    double x = 0;
    Eigen::MatrixXd counts;
};

class Likelihood
{
public:
    Likelihood(const MarkovProblem &problem, std::vector<MarkovMove> moves)
        : m_states(problem.states), m_moves(std::move(moves)), m_covariate(problem.covariate)
    {
        std::map<std::pair<double, double>, std::size_t> index;
        for (const MarkovCount &c : problem.counts) {
            const auto key = std::make_pair(c.interval, c.x);
            auto found = index.find(key);
            if (found == index.end()) {
                found = index.emplace(key, m_groups.size()).first;
                m_groups.push_back({c.interval, c.x, Eigen::MatrixXd::Zero(m_states, m_states)});
            }
            m_groups[found->second].counts(c.from, c.to) += c.count;
        }
    }

    int parameters() const { return static_cast<int>(m_moves.size()) * (m_covariate ? 2 : 1); }
    const std::vector<MarkovMove> &moves() const { return m_moves; }

    // -2 log L at theta, and its gradient into `gradient` when it is not null.
    double evaluate(const Eigen::VectorXd &theta, Eigen::VectorXd *gradient) const
    {
        const int k = static_cast<int>(m_moves.size());
        if (gradient) *gradient = Eigen::VectorXd::Zero(parameters());
        double logLik = 0;
        for (const Group &g : m_groups) {
            const Eigen::MatrixXd a =
                MarkovGenerator(m_states, m_moves, theta, m_covariate, g.x) * g.interval;
            const Eigen::MatrixXd p = a.exp();
            Eigen::MatrixXd w = Eigen::MatrixXd::Zero(m_states, m_states);
            for (int i = 0; i < m_states; ++i)
                for (int j = 0; j < m_states; ++j) {
                    if (g.counts(i, j) == 0) continue;
                    // Rounding can leave a tiny chance at or below 0; its logarithm stays finite.
                    const double pij = std::max(p(i, j), 1e-300);
                    logLik += g.counts(i, j) * std::log(pij);
                    w(i, j) = g.counts(i, j) / pij;
                }
            if (!gradient) continue;
            Eigen::MatrixXd block = Eigen::MatrixXd::Zero(2 * m_states, 2 * m_states);
            block.topLeftCorner(m_states, m_states) = a.transpose();
            block.bottomRightCorner(m_states, m_states) = a.transpose();
            block.topRightCorner(m_states, m_states) = w;
            const Eigen::MatrixXd frechet = Eigen::MatrixXd(block.exp()).topRightCorner(m_states, m_states);
            for (int m = 0; m < k; ++m) {
                const MarkovMove &move = m_moves[static_cast<std::size_t>(m)];
                double q = std::exp(theta(m));
                if (m_covariate) q *= std::exp(theta(k + m) * g.x);
                const double d =
                    g.interval * q * (frechet(move.from, move.to) - frechet(move.from, move.from));
                (*gradient)(m) -= 2 * d;
                if (m_covariate) (*gradient)(k + m) -= 2 * d * g.x;
            }
        }
        return -2 * logLik;
    }

    Eigen::MatrixXd hessian(const Eigen::VectorXd &theta) const
    {
        const int n = parameters();
        Eigen::MatrixXd h(n, n);
        Eigen::VectorXd up, down;
        for (int j = 0; j < n; ++j) {
            Eigen::VectorXd t = theta;
            t(j) += kHessianStep;
            evaluate(t, &up);
            t(j) = theta(j) - kHessianStep;
            evaluate(t, &down);
            h.col(j) = (up - down) / (2 * kHessianStep);
        }
        return (h + h.transpose()) / 2;
    }

private:
    int m_states;
    std::vector<MarkovMove> m_moves;
    bool m_covariate;
    std::vector<Group> m_groups;
};

std::string moveName(const MarkovProblem &problem, const MarkovMove &move)
{
    return problem.names[static_cast<std::size_t>(move.from)] + " -> " +
           problem.names[static_cast<std::size_t>(move.to)];
}

// Start values: the crude rate of each move, its direct moves over the years at risk in its state,
// with half a move for a move never seen directly; no effect of the covariate.
Eigen::VectorXd crudeStart(const MarkovProblem &problem, const std::vector<MarkovMove> &moves)
{
    std::vector<double> atRisk(static_cast<std::size_t>(problem.states), 0.0);
    std::map<std::pair<int, int>, double> seen;
    for (const MarkovCount &c : problem.counts) {
        atRisk[static_cast<std::size_t>(c.from)] += c.count * c.interval;
        if (c.from != c.to) seen[{c.from, c.to}] += c.count;
    }
    const int k = static_cast<int>(moves.size());
    Eigen::VectorXd theta = Eigen::VectorXd::Zero(problem.covariate ? 2 * k : k);
    for (int m = 0; m < k; ++m) {
        const MarkovMove &move = moves[static_cast<std::size_t>(m)];
        const double rate =
            std::max(seen[{move.from, move.to}], 0.5) / atRisk[static_cast<std::size_t>(move.from)];
        theta(m) = std::clamp(std::log(rate), kLowLogQ + 1, kHighLogQ - 1);
    }
    return theta;
}

// The optimiser's minimum of -2 log L per observation from `start`.
Eigen::VectorXd optimise(const Likelihood &likelihood, Eigen::VectorXd start, double observations)
{
    const int n = likelihood.parameters();
    const int k = static_cast<int>(likelihood.moves().size());
    nlopt::opt opt(nlopt::LD_LBFGS, static_cast<unsigned>(n));
    std::vector<double> lower(static_cast<std::size_t>(n), -HUGE_VAL),
        upper(static_cast<std::size_t>(n), HUGE_VAL);
    for (int m = 0; m < k; ++m) {
        lower[static_cast<std::size_t>(m)] = kLowLogQ;
        upper[static_cast<std::size_t>(m)] = kHighLogQ;
    }
    // The caller scales the covariate to about one unit: an effect beyond this is no estimate.
    for (int m = k; m < n; ++m) {
        lower[static_cast<std::size_t>(m)] = -kMaxEffect;
        upper[static_cast<std::size_t>(m)] = kMaxEffect;
    }
    opt.set_lower_bounds(lower);
    opt.set_upper_bounds(upper);
    struct Data
    {
        const Likelihood *likelihood;
        double observations;
    } data{&likelihood, observations};
    opt.set_min_objective(
        [](const std::vector<double> &x, std::vector<double> &grad, void *raw) {
            const auto *d = static_cast<const Data *>(raw);
            const Eigen::VectorXd theta =
                Eigen::Map<const Eigen::VectorXd>(x.data(), static_cast<Eigen::Index>(x.size()));
            Eigen::VectorXd g;
            const double f = d->likelihood->evaluate(theta, grad.empty() ? nullptr : &g);
            // An overflowing step is a step too far: the line search then takes a shorter one.
            if (!std::isfinite(f) || (!grad.empty() && !g.allFinite())) {
                std::fill(grad.begin(), grad.end(), 0.0);
                return HUGE_VAL;
            }
            for (std::size_t i = 0; i < grad.size(); ++i)
                grad[i] = g(static_cast<Eigen::Index>(i)) / d->observations;
            return f / d->observations;
        },
        &data);
    opt.set_ftol_rel(1e-15);
    opt.set_xtol_rel(1e-12);
    opt.set_maxeval(20000);
    std::vector<double> x(start.data(), start.data() + n);
    double value = 0;
    try {
        opt.optimize(x, value);
    } catch (const nlopt::roundoff_limited &) {
        // Near the optimum the line search runs out of digits; Newton's steps below finish the fit
        // and the score decides whether it converged.
    } catch (const std::runtime_error &) {
        // NLopt's line search gives up now and then ("nlopt failure") and leaves its last point in x;
        // from there Newton's steps may still finish the fit, and the score decides.
    } catch (const std::exception &e) {
        throw common::Error(std::string("The fit of the intensities failed in the optimiser: ") + e.what());
    }
    for (const double v : x)
        if (!std::isfinite(v))
            throw common::Error("The fit of the intensities failed: the optimiser left the finite numbers");
    return Eigen::Map<Eigen::VectorXd>(x.data(), n);
}

// Newton's steps with the observed information, halved until -2 log L does not rise, to the digits
// the score needs; stops where the information is not positive definite (the check below tells).
Eigen::VectorXd polish(const Likelihood &likelihood, Eigen::VectorXd theta)
{
    Eigen::VectorXd g;
    double f = likelihood.evaluate(theta, &g);
    for (int iteration = 0; iteration < 20; ++iteration) {
        const Eigen::LDLT<Eigen::MatrixXd> ldlt(likelihood.hessian(theta));
        if (ldlt.info() != Eigen::Success || !ldlt.isPositive()) break;
        const Eigen::VectorXd step = ldlt.solve(g);
        bool moved = false;
        for (double scale = 1; scale > 1e-6; scale /= 2) {
            const Eigen::VectorXd next = theta - scale * step;
            Eigen::VectorXd nextG;
            const double nextF = likelihood.evaluate(next, &nextG);
            if (nextF <= f) {
                moved = nextF < f || nextG.norm() < g.norm();
                theta = next;
                f = nextF;
                g = nextG;
                break;
            }
        }
        if (!moved || step.lpNorm<Eigen::Infinity>() < 1e-12) break;
    }
    return theta;
}

// The move, if any, whose intensity the data do not need: -2 log L rises by less than kNotNeeded
// when it is set to (almost) 0. The one that costs least.
std::optional<int> unneededMove(const Likelihood &likelihood, const Eigen::VectorXd &theta, double best)
{
    std::optional<int> found;
    double least = kNotNeeded;
    for (int m = 0; m < static_cast<int>(likelihood.moves().size()); ++m) {
        Eigen::VectorXd t = theta;
        t(m) = kLowLogQ;
        const double cost = likelihood.evaluate(t, nullptr) - best;
        if (cost < least) {
            least = cost;
            found = m;
        }
    }
    return found;
}

// The states each state can reach through the moves (itself included).
std::vector<std::vector<bool>> reachable(int states, const std::vector<MarkovMove> &moves)
{
    std::vector<std::vector<bool>> reach(static_cast<std::size_t>(states),
                                         std::vector<bool>(static_cast<std::size_t>(states)));
    for (int s = 0; s < states; ++s)
        reach[static_cast<std::size_t>(s)][static_cast<std::size_t>(s)] = true;
    for (const MarkovMove &m : moves)
        reach[static_cast<std::size_t>(m.from)][static_cast<std::size_t>(m.to)] = true;
    for (int via = 0; via < states; ++via)
        for (int a = 0; a < states; ++a)
            for (int b = 0; b < states; ++b)
                if (reach[static_cast<std::size_t>(a)][static_cast<std::size_t>(via)] &&
                    reach[static_cast<std::size_t>(via)][static_cast<std::size_t>(b)])
                    reach[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] = true;
    return reach;
}

void checkProblem(const MarkovProblem &problem)
{
    if (problem.states < 1 || problem.states > 16 ||
        problem.names.size() != static_cast<std::size_t>(problem.states))
        throw common::Error("A Markov model needs 1 to 16 named states");
    double total = 0;
    for (const MarkovCount &c : problem.counts) {
        if (c.from < 0 || c.from >= problem.states || c.to < 0 || c.to >= problem.states ||
            !(c.interval > 0) || !std::isfinite(c.interval) || !std::isfinite(c.x) || !(c.count >= 0))
            throw common::Error("A count of the Markov model has a state, interval or value out of range");
        total += c.count;
    }
    if (total <= 0) throw common::Error("No pair of consecutive observations: there is nothing to fit");
    for (const MarkovMove &m : problem.moves)
        if (m.from < 0 || m.from >= problem.states || m.to < 0 || m.to >= problem.states || m.from == m.to)
            throw common::Error("An allowed move of the Markov model is out of range");
    // A pair the allowed moves cannot explain has chance 0 under every generator.
    const auto reach = reachable(problem.states, problem.moves);
    for (const MarkovCount &c : problem.counts)
        if (c.count > 0 && !reach[static_cast<std::size_t>(c.from)][static_cast<std::size_t>(c.to)])
            throw common::Error(
                "A tree goes from " + problem.names[static_cast<std::size_t>(c.from)] + " to " +
                problem.names[static_cast<std::size_t>(c.to)] +
                ", which the allowed moves cannot explain: allow the moves seen (--allow observed)");
}

// Throws with the parameters the data do not determine when the information at theta is not
// positive definite.
void requireInformation(const MarkovProblem &problem, const Likelihood &likelihood, const Eigen::MatrixXd &h)
{
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(h);
    if (eigen.info() != Eigen::Success)
        throw common::Error("The information matrix of the fit cannot be decomposed: no standard errors");
    const double largest = eigen.eigenvalues().cwiseAbs().maxCoeff();
    if (eigen.eigenvalues()(0) > 1e-10 * largest) return;
    // The parameters that weigh most in the direction the data do not determine.
    const Eigen::VectorXd v = eigen.eigenvectors().col(0).cwiseAbs();
    const int k = static_cast<int>(likelihood.moves().size());
    std::string which;
    for (int i = 0; i < v.size(); ++i) {
        if (v(i) < 0.3 * v.maxCoeff()) continue;
        const MarkovMove &move = likelihood.moves()[static_cast<std::size_t>(i % k)];
        which += (which.empty() ? "" : ", ") +
                 std::string(i < k ? "the intensity " : "the covariate's effect on ") +
                 moveName(problem, move);
    }
    throw common::Error("The information matrix of the fit is singular: the data do not determine " + which +
                        "; no figure is given");
}

// Throws, naming the moves, when an intensity or effect ends at the optimiser's bound: its maximum
// lies at infinity, which no number stands for.
void requireFinite(const MarkovProblem &problem, const Likelihood &likelihood, const Eigen::VectorXd &theta)
{
    const int k = static_cast<int>(likelihood.moves().size());
    std::string which;
    for (int i = 0; i < theta.size(); ++i) {
        const bool atBound = i < k ? theta(i) >= kHighLogQ - 1e-6 : std::abs(theta(i)) >= kMaxEffect - 1e-6;
        if (!atBound) continue;
        const MarkovMove &move = likelihood.moves()[static_cast<std::size_t>(i % k)];
        which += (which.empty() ? "" : ", ") +
                 std::string(i < k ? "the intensity " : "the covariate's effect on ") +
                 moveName(problem, move);
    }
    if (!which.empty())
        throw common::Error(
            "The likelihood keeps growing without bound along " + which +
            ": the data do not bound it and it has no finite estimate; no figure is given (fewer "
            "moves, --allow adjacent, or no covariate may be fitted)");
}

} // namespace

Eigen::MatrixXd MarkovGenerator(int states, const std::vector<MarkovMove> &moves,
                                const Eigen::VectorXd &theta, bool covariate, double x)
{
    Eigen::MatrixXd q = Eigen::MatrixXd::Zero(states, states);
    const Eigen::Index k = static_cast<Eigen::Index>(moves.size());
    for (Eigen::Index m = 0; m < k; ++m) {
        const MarkovMove &move = moves[static_cast<std::size_t>(m)];
        const double rate = std::exp(theta(m) + (covariate ? theta(k + m) * x : 0.0));
        q(move.from, move.to) += rate;
        q(move.from, move.from) -= rate;
    }
    return q;
}

double MarkovMinus2LogLik(const MarkovProblem &problem, const Eigen::VectorXd &theta,
                          Eigen::VectorXd *gradient)
{
    return Likelihood(problem, problem.moves).evaluate(theta, gradient);
}

MarkovFit FitMarkovGenerator(const MarkovProblem &problem)
{
    checkProblem(problem);
    MarkovFit fit;
    fit.states = problem.states;
    fit.covariate = problem.covariate;
    std::vector<bool> starts(static_cast<std::size_t>(problem.states), false);
    for (const MarkovCount &c : problem.counts) {
        if (c.count > 0) starts[static_cast<std::size_t>(c.from)] = true;
        fit.observations += c.count;
    }
    std::vector<MarkovMove> moves;
    for (const MarkovMove &m : problem.moves) {
        if (starts[static_cast<std::size_t>(m.from)])
            moves.push_back(m);
        else
            fit.dropped.push_back(
                {m, "no pair of observations starts in " + problem.names[static_cast<std::size_t>(m.from)]});
    }
    for (;;) {
        if (moves.empty())
            throw common::Error("No move between the states can be estimated: the data show none");
        const Likelihood likelihood(problem, moves);
        Eigen::VectorXd theta = optimise(likelihood, crudeStart(problem, moves), fit.observations);
        const double best = likelihood.evaluate(theta, nullptr);
        if (const auto unneeded = unneededMove(likelihood, theta, best)) {
            const MarkovMove move = moves[static_cast<std::size_t>(*unneeded)];
            fit.dropped.push_back({move, "the likelihood is highest with no such move: it is never seen"});
            moves.erase(moves.begin() + *unneeded);
            continue;
        }
        theta = polish(likelihood, theta);
        requireFinite(problem, likelihood, theta);
        Eigen::VectorXd score;
        fit.minus2LogLik = likelihood.evaluate(theta, &score);
        if (!std::isfinite(fit.minus2LogLik) ||
            !(score.lpNorm<Eigen::Infinity>() <= kScoreTolerance * fit.observations))
            throw common::Error(
                "The fit of the intensities did not converge (largest score per observation " +
                std::to_string(score.lpNorm<Eigen::Infinity>() / fit.observations) + "); no figure is given");
        const Eigen::MatrixXd h = likelihood.hessian(theta);
        requireInformation(problem, likelihood, h);
        // h is the information of -2 log L, twice that of log L.
        fit.covariance = 2 * h.inverse();
        fit.theta = theta;
        fit.moves = moves;
        return fit;
    }
}

Eigen::MatrixXd DrawMarkovParameters(const MarkovFit &fit, int draws, std::uint64_t seed)
{
    const Eigen::Index n = fit.theta.size();
    const Eigen::LLT<Eigen::MatrixXd> llt(fit.covariance);
    if (llt.info() != Eigen::Success)
        throw common::Error("The covariance of the intensities is not positive definite: no intervals");
    const Eigen::MatrixXd l = llt.matrixL();
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal;
    Eigen::MatrixXd z(n, std::max(draws, 0));
    for (Eigen::Index j = 0; j < z.cols(); ++j)
        for (Eigen::Index i = 0; i < n; ++i)
            z(i, j) = normal(random);
    return (l * z).colwise() + fit.theta;
}

Eigen::VectorXd MarkovTimeToAbsorption(const Eigen::MatrixXd &q, int absorbing)
{
    const int n = static_cast<int>(q.rows());
    std::vector<MarkovMove> moves;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b)
            if (a != b && q(a, b) > 0) moves.push_back({a, b});
    const auto reach = reachable(n, moves);
    // A state from which some reachable state cannot be left for `absorbing` may never get there.
    std::vector<int> sure;
    for (int a = 0; a < n; ++a) {
        if (a == absorbing) continue;
        bool ok = true;
        for (int b = 0; b < n; ++b)
            if (reach[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] &&
                !reach[static_cast<std::size_t>(b)][static_cast<std::size_t>(absorbing)])
                ok = false;
        if (ok) sure.push_back(a);
    }
    Eigen::VectorXd tau = Eigen::VectorXd::Constant(n, std::numeric_limits<double>::infinity());
    tau(absorbing) = 0;
    if (sure.empty()) return tau;
    const Eigen::Index m = static_cast<Eigen::Index>(sure.size());
    Eigen::MatrixXd sub(m, m);
    for (Eigen::Index i = 0; i < m; ++i)
        for (Eigen::Index j = 0; j < m; ++j)
            sub(i, j) = -q(sure[static_cast<std::size_t>(i)], sure[static_cast<std::size_t>(j)]);
    const Eigen::VectorXd solved = sub.partialPivLu().solve(Eigen::VectorXd::Ones(m));
    for (Eigen::Index i = 0; i < m; ++i)
        tau(sure[static_cast<std::size_t>(i)]) = solved(i);
    return tau;
}

double ChiSquareUpper(int df, double x)
{
    if (df < 1 || !(x >= 0)) throw common::MathError("The chi-square tail needs df >= 1 and x >= 0");
    return boost::math::cdf(boost::math::complement(boost::math::chi_squared(df), x));
}

} // namespace stats
