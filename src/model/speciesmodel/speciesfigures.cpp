// The counts, the fit and the figures of the species model.
#include "model/speciesmodel/speciesfigures.h"

#include "common/error.h"
#include "model/transitions/projection.h"
#include "model/transitions/transituncertainty.h"
#include "stats/distributions.h"

#include <unsupported/Eigen/MatrixFunctions>

#include <algorithm>
#include <cmath>
#include <map>

namespace model {

namespace {

constexpr int kDead = 5;

std::size_t yearIndex(const std::vector<int> &years, int year)
{
    return static_cast<std::size_t>(std::lower_bound(years.begin(), years.end(), year) - years.begin());
}

std::vector<stats::MarkovMove> allowedMoves(const std::vector<int> &classes, const PanelCounts &counts,
                                            AllowedMoves allow)
{
    const auto state = [&](int c) {
        return static_cast<int>(std::find(classes.begin(), classes.end(), c) - classes.begin());
    };
    std::vector<stats::MarkovMove> moves;
    const auto add = [&](int a, int b) {
        const stats::MarkovMove move{state(a), state(b)};
        if (std::find(moves.begin(), moves.end(), move) == moves.end()) moves.push_back(move);
    };
    const bool dead = classes.back() == kDead;
    if (allow == AllowedMoves::Observed) {
        for (const stats::MarkovCount &c : counts.pairs)
            if (c.from != c.to && c.count > 0) add(c.from, c.to);
        std::sort(moves.begin(), moves.end(), [](const auto &x, const auto &y) {
            return std::pair(x.from, x.to) < std::pair(y.from, y.to);
        });
        return moves;
    }
    // The living classes kept are neighbours when no class between them is kept.
    const std::size_t living = classes.size() - (dead ? 1 : 0);
    for (std::size_t i = 0; i < living; ++i) {
        if (i > 0) add(classes[i], classes[i - 1]);
        if (i + 1 < living) add(classes[i], classes[i + 1]);
        if (dead) add(classes[i], kDead);
    }
    return moves;
}

SpeciesModelFigure figure(const char *quantity, std::optional<int> from, std::optional<int> to,
                          double estimate)
{
    SpeciesModelFigure f;
    f.quantity = quantity;
    f.fromClass = from;
    f.toClass = to;
    f.estimate = estimate;
    return f;
}

// A figure exp(value) whose value has standard error se: se by the delta method, the interval on
// the value's scale.
void logScale(SpeciesModelFigure &f, double value, double se, double z)
{
    f.estimate = std::exp(value);
    f.se = f.estimate * se;
    f.lo = std::exp(value - z * se);
    f.hi = std::exp(value + z * se);
}

// The first survey year with observed trees, or none.
std::optional<std::size_t> firstYear(const FigureFrame &frame)
{
    for (std::size_t y = 0; y < frame.observed.size(); ++y) {
        double n = 0;
        for (const double v : frame.observed[y])
            n += v;
        if (n > 0) return y;
    }
    return std::nullopt;
}

double total(const std::array<double, 6> &classes)
{
    double n = 0;
    for (const double v : classes)
        n += v;
    return n;
}

// The standard deviation of the covariate over the pairs about centre, or 1 when it has none.
double covariateScale(const PanelCounts &counts, double centre)
{
    double ss = 0, n = 0;
    for (const stats::MarkovCount &c : counts.pairs) {
        ss += c.count * (c.x - centre) * (c.x - centre);
        n += c.count;
    }
    const double sd = n > 0 ? std::sqrt(ss / n) : 0;
    return sd > 0 ? sd : 1;
}

} // namespace

void PanelCounts::addTree(const SpeciesTree &tree, const std::vector<int> &years)
{
    if (tree.years.size() < 2) {
        treesWithoutPair += 1;
        return;
    }
    trees += 1;
    const double x = tree.covariate.value_or(0);
    for (std::size_t i = 0; i + 1 < tree.years.size(); ++i) {
        const stats::MarkovCount pair{tree.classes[i], tree.classes[i + 1],
                                      static_cast<double>(tree.years[i + 1] - tree.years[i]), x, 1};
        observations += 1;
        const auto same = std::find_if(pairs.begin(), pairs.end(), [&](const stats::MarkovCount &c) {
            return c.from == pair.from && c.to == pair.to && c.interval == pair.interval && c.x == pair.x;
        });
        if (same != pairs.end())
            same->count += 1;
        else
            pairs.push_back(pair);
    }
    for (std::size_t i = 0; i < tree.years.size(); ++i)
        yearClasses[yearIndex(years, tree.years[i])][static_cast<std::size_t>(tree.classes[i])] += 1;
    for (const int year : tree.deadYears)
        yearClasses[yearIndex(years, year)][kDead] += 1;
}

void PanelCounts::add(const PanelCounts &other)
{
    pairs.insert(pairs.end(), other.pairs.begin(), other.pairs.end());
    for (std::size_t y = 0; y < yearClasses.size(); ++y)
        for (std::size_t c = 0; c < 6; ++c)
            yearClasses[y][c] += other.yearClasses[y][c];
    trees += other.trees;
    observations += other.observations;
    treesWithoutPair += other.treesWithoutPair;
}

FittedModel FitPanel(const PanelCounts &counts, const SpeciesModelSettings &settings, double centre)
{
    FittedModel fitted;
    std::array<bool, 6> seen{};
    for (const stats::MarkovCount &c : counts.pairs)
        if (c.count > 0) seen[static_cast<std::size_t>(c.from)] = seen[static_cast<std::size_t>(c.to)] = true;
    for (int c = 0; c < 6; ++c)
        if (seen[static_cast<std::size_t>(c)]) fitted.classes.push_back(c);
    if (fitted.classes.empty()) throw common::Error("No pair of observations: there is nothing to fit");
    stats::MarkovProblem problem;
    problem.states = static_cast<int>(fitted.classes.size());
    for (const int c : fitted.classes)
        problem.names.push_back("class " + std::to_string(c));
    problem.moves = allowedMoves(fitted.classes, counts, settings.allow);
    problem.covariate = !settings.covariate.empty();
    std::array<int, 6> state{};
    for (std::size_t s = 0; s < fitted.classes.size(); ++s)
        state[static_cast<std::size_t>(fitted.classes[s])] = static_cast<int>(s);
    // The fit sees the covariate in its standard deviations, so that its effects are of the size
    // of the log intensities; they are given back per unit of the column.
    const double scale = problem.covariate ? covariateScale(counts, centre) : 1;
    for (stats::MarkovCount c : counts.pairs) {
        c.from = state[static_cast<std::size_t>(c.from)];
        c.to = state[static_cast<std::size_t>(c.to)];
        c.x = problem.covariate ? (c.x - centre) / scale : 0;
        problem.counts.push_back(c);
    }
    fitted.fit = stats::FitMarkovGenerator(problem);
    if (problem.covariate) {
        const Eigen::Index k = static_cast<Eigen::Index>(fitted.fit.moves.size());
        Eigen::VectorXd unit = Eigen::VectorXd::Ones(2 * k);
        unit.tail(k).setConstant(1 / scale);
        fitted.fit.theta = fitted.fit.theta.cwiseProduct(unit);
        fitted.fit.covariance = unit.asDiagonal() * fitted.fit.covariance * unit.asDiagonal();
    }
    return fitted;
}

FigureFrame MakeFigureFrame(const PanelCounts &counts, const std::vector<int> &years,
                            const SpeciesModelSettings &settings)
{
    FigureFrame frame;
    frame.years = years;
    frame.observed = counts.yearClasses;
    frame.level = settings.level;
    std::map<double, double> byInterval;
    for (const stats::MarkovCount &c : counts.pairs)
        byInterval[c.interval] += c.count;
    // The most common interval; of two as common, the shorter.
    double common = 1, most = -1;
    for (const auto &[t, n] : byInterval)
        if (n > most) {
            most = n;
            common = t;
        }
    frame.intervals = {1.0, common};
    frame.intervals.insert(frame.intervals.end(), settings.at.begin(), settings.at.end());
    std::sort(frame.intervals.begin(), frame.intervals.end());
    frame.intervals.erase(std::unique(frame.intervals.begin(), frame.intervals.end()), frame.intervals.end());
    return frame;
}

std::vector<SpeciesModelFigure> DerivedFigures(const FittedModel &fitted, const FigureFrame &frame,
                                               const Eigen::VectorXd &theta)
{
    const stats::MarkovFit &fit = fitted.fit;
    const auto &classes = fitted.classes;
    const int n = fit.states;
    const Eigen::MatrixXd q = stats::MarkovGenerator(n, fit.moves, theta, fit.covariate, 0);
    std::map<double, Eigen::MatrixXd> p;
    const auto pAt = [&](double t) -> const Eigen::MatrixXd & {
        auto found = p.find(t);
        if (found == p.end()) found = p.emplace(t, Eigen::MatrixXd((q * t).exp())).first;
        return found->second;
    };
    std::vector<SpeciesModelFigure> figures;
    for (const double t : frame.intervals) {
        const Eigen::MatrixXd &pt = pAt(t);
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) {
                figures.push_back(figure("p", classes[static_cast<std::size_t>(a)],
                                         classes[static_cast<std::size_t>(b)], pt(a, b)));
                figures.back().t = t;
            }
    }
    const bool dead = classes.back() == kDead;
    const int living = n - (dead ? 1 : 0);
    for (int a = 0; a < living; ++a)
        if (q(a, a) < 0)
            figures.push_back(
                figure("sojourn", classes[static_cast<std::size_t>(a)], std::nullopt, -1 / q(a, a)));
    if (dead) {
        const Eigen::VectorXd tau = stats::MarkovTimeToAbsorption(q, n - 1);
        for (int a = 0; a < living; ++a)
            if (std::isfinite(tau(a)))
                figures.push_back(
                    figure("time_to_death", classes[static_cast<std::size_t>(a)], kDead, tau(a)));
    }
    const auto first = firstYear(frame);
    if (!first) return figures;
    Eigen::RowVectorXd start(n);
    const double startTotal = total(frame.observed[*first]);
    for (int s = 0; s < n; ++s)
        start(s) = frame.observed[*first][static_cast<std::size_t>(classes[static_cast<std::size_t>(s)])] /
                   startTotal;
    std::vector<SpeciesModelFigure> means;
    for (std::size_t y = *first; y < frame.years.size(); ++y) {
        if (total(frame.observed[y]) <= 0) continue;
        const double t = frame.years[y] - frame.years[*first];
        const Eigen::RowVectorXd shares = start * pAt(t);
        Distribution all{};
        for (int s = 0; s < n; ++s) {
            all[static_cast<std::size_t>(classes[static_cast<std::size_t>(s)])] = shares(s);
            figures.push_back(
                figure("share_expected", std::nullopt, classes[static_cast<std::size_t>(s)], shares(s)));
            figures.back().year = frame.years[y];
            figures.back().t = t;
        }
        means.push_back(figure("mean_expected", std::nullopt, std::nullopt, ModelAverage(all)));
        means.back().year = frame.years[y];
        means.back().t = t;
    }
    figures.insert(figures.end(), means.begin(), means.end());
    return figures;
}

std::vector<SpeciesModelFigure> ModelFigures(const FittedModel &fitted, const FigureFrame &frame,
                                             const SpeciesModelSettings &settings)
{
    const stats::MarkovFit &fit = fitted.fit;
    const double z = stats::IntervalZ(settings.level);
    const Eigen::Index k = static_cast<Eigen::Index>(fit.moves.size());
    std::vector<SpeciesModelFigure> figures;
    const auto classOf = [&](int state) { return fitted.classes[static_cast<std::size_t>(state)]; };
    for (Eigen::Index m = 0; m < k; ++m) {
        const auto &move = fit.moves[static_cast<std::size_t>(m)];
        figures.push_back(figure("q", classOf(move.from), classOf(move.to), 0));
        logScale(figures.back(), fit.theta(m), std::sqrt(fit.covariance(m, m)), z);
    }
    if (fit.covariate)
        for (Eigen::Index m = 0; m < k; ++m) {
            const auto &move = fit.moves[static_cast<std::size_t>(m)];
            figures.push_back(figure("hazard_ratio", classOf(move.from), classOf(move.to), 0));
            logScale(figures.back(), fit.theta(k + m), std::sqrt(fit.covariance(k + m, k + m)), z);
        }
    const std::vector<SpeciesModelFigure> derived = DerivedFigures(fitted, frame, fit.theta);
    std::vector<SpeciesModelFigure> shares, means;
    const auto first = firstYear(frame);
    for (std::size_t y = first.value_or(frame.years.size()); y < frame.years.size(); ++y) {
        const double n = total(frame.observed[y]);
        if (n <= 0) continue;
        const double t = frame.years[y] - frame.years[*first];
        Distribution all{};
        for (const int c : fitted.classes) {
            const double count = frame.observed[y][static_cast<std::size_t>(c)];
            all[static_cast<std::size_t>(c)] = count / n;
            shares.push_back(figure("share_observed", std::nullopt, c, count / n));
            shares.back().year = frame.years[y];
            shares.back().t = t;
            shares.back().se = std::sqrt(count / n * (1 - count / n) / n);
            const ShareInterval wilson = WilsonInterval(count, n, z);
            shares.back().lo = wilson.lo;
            shares.back().hi = wilson.hi;
        }
        means.push_back(figure("mean_observed", std::nullopt, std::nullopt, ModelAverage(all)));
        means.back().year = frame.years[y];
        means.back().t = t;
    }
    // Observed before expected: the derived figures end with the expected shares and means.
    const auto expected = std::find_if(derived.begin(), derived.end(), [](const SpeciesModelFigure &f) {
        return f.quantity == "share_expected";
    });
    figures.insert(figures.end(), derived.begin(), expected);
    figures.insert(figures.end(), shares.begin(), shares.end());
    const auto expectedMeans = std::find_if(
        expected, derived.end(), [](const SpeciesModelFigure &f) { return f.quantity == "mean_expected"; });
    figures.insert(figures.end(), expected, expectedMeans);
    figures.insert(figures.end(), means.begin(), means.end());
    figures.insert(figures.end(), expectedMeans, derived.end());
    return figures;
}

void AddCountFigures(std::vector<SpeciesModelFigure> &figures, const FittedModel &fitted,
                     const PanelCounts &counts)
{
    figures.push_back(figure("minus2loglik", std::nullopt, std::nullopt, fitted.fit.minus2LogLik));
    figures.push_back(figure("trees", std::nullopt, std::nullopt, counts.trees));
    figures.push_back(figure("observations", std::nullopt, std::nullopt, counts.observations));
}

} // namespace model
