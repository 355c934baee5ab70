// The species model: the counts of a species' pairs of observations, its generator fitted over the
// classes seen, and every figure with its interval.
#include "model/speciesmodel/speciesmodel.h"

#include "common/error.h"
#include "common/numbers.h"
#include "common/progress.h"
#include "model/speciesmodel/speciesfigures.h"
#include "model/survey/survey.h"
#include "model/transitions/projectionband.h"
#include "stats/distributions.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <random>
#include <thread>

namespace model {

namespace {

void checkSettings(const SpeciesModelSettings &settings)
{
    stats::RequireLevel(settings.level, "The level");
    if (settings.draws < 0 || settings.draws > 1000000)
        throw common::Error("The draws must be from 0 to 1000000");
    if (settings.clusterBootstrap < 0 || settings.clusterBootstrap > 100000)
        throw common::Error("The bootstrap refits must be from 0 to 100000");
    for (const double t : settings.at)
        if (!(t > 0 && t <= 1000))
            throw common::Error("An interval t must be more than 0 and at most 1000 years");
}

// The counts of each plot, so that a bootstrap sample is a sum of plots.
std::vector<PanelCounts> plotCounts(const SpeciesTrees &trees)
{
    std::vector<PanelCounts> plots(trees.plots.size(), PanelCounts(trees.years.size()));
    for (const SpeciesTree &tree : trees.trees)
        plots[tree.plot].addTree(tree, trees.years);
    return plots;
}

std::string intervalsNote(const PanelCounts &counts)
{
    std::map<double, double> byInterval;
    for (const stats::MarkovCount &c : counts.pairs)
        byInterval[c.interval] += c.count;
    std::string text = "Intervals between consecutive observations:";
    for (const auto &[t, n] : byInterval)
        text += " " + common::floatToText(t) + (t == 1 ? " year (" : " years (") + common::floatToText(n) +
                (n == 1 ? " pair)," : " pairs),");
    text.back() = '.';
    return text;
}

// The centre of the covariate: its mean over the pairs. A covariate with one value is refused.
double covariateCentre(const PanelCounts &counts, const std::string &covariate)
{
    double sum = 0, n = 0, lowest = HUGE_VAL, highest = -HUGE_VAL;
    for (const stats::MarkovCount &c : counts.pairs) {
        sum += c.count * c.x;
        n += c.count;
        lowest = std::min(lowest, c.x);
        highest = std::max(highest, c.x);
    }
    if (!(highest > lowest))
        throw common::Error("The covariate " + covariate + " has the same value (" +
                            common::floatToText(lowest) +
                            ") in every pair of observations: its effect cannot be estimated");
    return sum / n;
}

void addLikelihoodRatio(SpeciesModel &model, const FittedModel &with, const PanelCounts &counts,
                        const SpeciesModelSettings &settings)
{
    SpeciesModelSettings without = settings;
    without.covariate.clear();
    const FittedModel base = FitPanel(counts, without, 0);
    const int df = static_cast<int>(with.fit.theta.size() - base.fit.theta.size());
    if (df < 1) {
        model.notes.push_back(
            "No likelihood-ratio test: the model without the covariate has as many parameters");
        return;
    }
    SpeciesModelFigure f;
    f.quantity = "lr_test";
    f.estimate = std::max(0.0, base.fit.minus2LogLik - with.fit.minus2LogLik);
    f.lo = df;
    f.hi = stats::ChiSquareUpper(df, f.estimate);
    model.figures.push_back(f);
}

// Replaces se, lo and hi of figure by those of the values: their standard deviation and percentiles
// (type 7). For a figure far from linear in the intensities the percentiles can lie beside the
// estimate; the interval is then widened to reach it, so that no interval leaves out its own figure.
void spreadOf(SpeciesModelFigure &figure, std::vector<double> values, double level)
{
    std::erase_if(values, [](double v) { return !std::isfinite(v); });
    figure.se.reset();
    figure.lo.reset();
    figure.hi.reset();
    if (values.size() < 2) return;
    double mean = 0;
    for (const double v : values)
        mean += v;
    mean /= static_cast<double>(values.size());
    double ss = 0;
    for (const double v : values)
        ss += (v - mean) * (v - mean);
    figure.se = std::sqrt(ss / static_cast<double>(values.size() - 1));
    std::sort(values.begin(), values.end());
    figure.lo = std::min(figure.estimate, SortedQuantile(values, (1 - level) / 2));
    figure.hi = std::max(figure.estimate, SortedQuantile(values, 1 - (1 - level) / 2));
}

// Intervals of the functions of Q from draws of the log intensities.
void drawIntervals(std::vector<SpeciesModelFigure> &derived, const FittedModel &fitted,
                   const FigureFrame &frame, const SpeciesModelSettings &settings)
{
    const Eigen::MatrixXd draws = stats::DrawMarkovParameters(fitted.fit, settings.draws, settings.seed);
    std::vector<std::vector<double>> values(derived.size());
    for (Eigen::Index d = 0; d < draws.cols(); ++d) {
        const auto drawn = DerivedFigures(fitted, frame, draws.col(d));
        for (std::size_t i = 0; i < derived.size(); ++i)
            values[i].push_back(drawn[i].estimate);
    }
    for (std::size_t i = 0; i < derived.size(); ++i)
        spreadOf(derived[i], values[i], settings.level);
}

std::string figureKey(const SpeciesModelFigure &f)
{
    const auto text = [](const auto &v) {
        return v ? common::floatToText(static_cast<double>(*v)) : std::string();
    };
    return f.quantity + "|" + text(f.fromClass) + "|" + text(f.toClass) + "|" + text(f.year) + "|" +
           text(f.t);
}

// A refit without a move or class the model has still tells some of its figures: the intensity of a
// move left out is at 0 (where its likelihood is highest), so are the shares of a class no pair of
// the refit is in, and the chance of moving into it. What starts in such a class stays untold.
void fillAbsent(std::map<std::string, double> &result, const std::vector<SpeciesModelFigure> &figures,
                const std::vector<int> &classes)
{
    const auto kept = [&](const std::optional<int> &c) {
        return c && std::find(classes.begin(), classes.end(), *c) != classes.end();
    };
    for (const SpeciesModelFigure &f : figures) {
        const bool zero = f.quantity == "q" || f.quantity == "share_observed" ||
                          f.quantity == "share_expected" ||
                          (f.quantity == "p" && kept(f.fromClass) && !kept(f.toClass));
        if (zero) result.emplace(figureKey(f), 0.0);
    }
}

// Percentile intervals of every figure but the counts from refits on plots drawn with replacement,
// on two workers. Nothing when cancelled.
bool bootstrapIntervals(SpeciesModel &model, const std::vector<PanelCounts> &plots, const FigureFrame &frame,
                        double centre, const SpeciesModelSettings &settings, common::Progress *progress)
{
    const int refits = settings.clusterBootstrap;
    // The samples are drawn here, in order, so that the seed alone decides them, whatever the workers do.
    std::mt19937_64 random(settings.seed);
    std::uniform_int_distribution<std::size_t> pick(0, plots.size() - 1);
    std::vector<std::vector<std::size_t>> samples(static_cast<std::size_t>(refits));
    for (auto &sample : samples)
        for (std::size_t i = 0; i < plots.size(); ++i)
            sample.push_back(pick(random));

    std::vector<std::map<std::string, double>> results(samples.size());
    std::vector<std::string> failures(samples.size());
    std::atomic<std::size_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    const auto refit = [&](std::size_t r) {
        try {
            PanelCounts counts(frame.years.size());
            for (const std::size_t p : samples[r])
                counts.add(plots[p]);
            SpeciesModelSettings one = settings;
            one.draws = 0;
            const FittedModel fitted = FitPanel(counts, one, centre);
            FigureFrame sampleFrame = frame;
            sampleFrame.observed = counts.yearClasses;
            for (const auto &f : ModelFigures(fitted, sampleFrame, one))
                results[r][figureKey(f)] = f.estimate;
            fillAbsent(results[r], model.figures, fitted.classes);
        } catch (const std::exception &e) {
            failures[r] = e.what();
        }
        ++done;
    };
    std::thread helper([&] {
        for (std::size_t r = next++; !stop && r < samples.size(); r = next++)
            refit(r);
    });
    // This thread refits too, and tells the progress between its refits.
    for (;;) {
        if (progress && !progress->step(static_cast<int>(done), refits, "bootstrap refits")) {
            stop = true;
            break;
        }
        const std::size_t r = next++;
        if (r >= samples.size()) break;
        refit(r);
    }
    helper.join();
    if (stop) return false;

    int failed = 0;
    std::string firstFailure;
    for (const std::string &f : failures)
        if (!f.empty()) {
            if (failed++ == 0) firstFailure = f;
        }
    const int fitted = refits - failed;
    if (fitted < 2 || fitted < refits / 2)
        throw common::Error("Only " + std::to_string(fitted) + " of " + std::to_string(refits) +
                            " bootstrap refits could be fitted (" + firstFailure +
                            "): no bootstrap intervals");
    int partial = 0;
    for (SpeciesModelFigure &f : model.figures) {
        if (f.quantity == "minus2loglik" || f.quantity == "trees" || f.quantity == "observations" ||
            f.quantity == "lr_test")
            continue;
        const std::string key = figureKey(f);
        std::vector<double> values;
        for (const auto &result : results)
            if (const auto found = result.find(key); found != result.end()) values.push_back(found->second);
        if (values.size() < static_cast<std::size_t>(fitted)) {
            ++partial;
            f.se.reset();
            f.lo.reset();
            f.hi.reset();
            continue;
        }
        spreadOf(f, values, settings.level);
    }
    model.notes.push_back("Intervals: percentiles of " + std::to_string(fitted) +
                          " refits on plots drawn with replacement (cluster bootstrap, seed " +
                          std::to_string(settings.seed) + "); se is the standard deviation of the refits.");
    if (failed > 0)
        model.notes.push_back(std::to_string(failed) +
                              " bootstrap refits could not be fitted and are left out (" + firstFailure +
                              ").");
    if (partial > 0)
        model.notes.push_back(
            std::to_string(partial) +
            " figures are missing from some refits (a move or class not in them): no interval.");
    return true;
}

// The intervals of the functions of Q from the draws, put into the figures of the model.
void addDrawIntervals(std::vector<SpeciesModelFigure> &figures, const FittedModel &fitted,
                      const FigureFrame &frame, const SpeciesModelSettings &settings)
{
    std::vector<SpeciesModelFigure> derived = DerivedFigures(fitted, frame, fitted.fit.theta);
    drawIntervals(derived, fitted, frame, settings);
    std::map<std::string, const SpeciesModelFigure *> byKey;
    for (const auto &f : derived)
        byKey[figureKey(f)] = &f;
    for (SpeciesModelFigure &f : figures)
        if (const auto found = byKey.find(figureKey(f)); found != byKey.end()) {
            f.se = found->second->se;
            f.lo = found->second->lo;
            f.hi = found->second->hi;
        }
}

// What the reader must know: what was left out, and where the figures stand.
void addNotes(SpeciesModel &model, const SpeciesTrees &trees, const FittedModel &fitted,
              const PanelCounts &counts, const SpeciesModelSettings &settings, double centre)
{
    for (int c = 0; c < 6; ++c)
        if (std::find(fitted.classes.begin(), fitted.classes.end(), c) == fitted.classes.end())
            model.notes.push_back("Class " + std::to_string(c) +
                                  " is in no pair of observations of species " + trees.species +
                                  ": it is left out of the model.");
    for (const stats::MarkovDropped &d : fitted.fit.dropped)
        model.notes.push_back("The intensity " +
                              std::to_string(fitted.classes[static_cast<std::size_t>(d.move.from)]) + " -> " +
                              std::to_string(fitted.classes[static_cast<std::size_t>(d.move.to)]) +
                              " cannot be estimated (" + d.reason + "): the move is left out of the model.");
    if (fitted.classes.back() != 5)
        model.notes.push_back("No tree of species " + trees.species +
                              " is seen dying: the model has no time to death.");
    if (trees.valuesAfterDeath > 0)
        model.notes.push_back(std::to_string(trees.valuesAfterDeath) +
                              " values after a tree's first dead year are left out: class 5 is for good.");
    if (counts.treesWithoutPair > 0)
        model.notes.push_back(common::floatToText(counts.treesWithoutPair) +
                              " trees with fewer than two observations give no pair and are left out.");
    if (!settings.covariate.empty()) {
        if (trees.blankCovariate > 0)
            model.notes.push_back(std::to_string(trees.blankCovariate) + " trees with a blank " +
                                  settings.covariate + " are left out.");
        model.notes.push_back("Intensities, P(t), times and expected shares are at the mean " +
                              settings.covariate + " of the pairs, " + common::floatToText(centre) + ".");
    }
}

} // namespace

std::optional<SpeciesModel> FitSpeciesTrees(const SpeciesTrees &trees, const SpeciesModelSettings &settings,
                                            common::Progress *progress)
{
    checkSettings(settings);
    SpeciesModel model;
    model.species = trees.species;
    const std::vector<PanelCounts> plots = plotCounts(trees);
    PanelCounts counts(trees.years.size());
    for (const PanelCounts &plot : plots)
        counts.add(plot);
    if (counts.trees < 2)
        throw common::Error("A model of species " + trees.species +
                            " needs at least two trees with two observations; it has " +
                            common::floatToText(counts.trees));
    bool moves = false;
    for (const stats::MarkovCount &c : counts.pairs)
        moves = moves || (c.from != c.to && c.count > 0);
    if (!moves)
        throw common::Error(
            "No tree of species " + trees.species +
            " moves between classes in any pair of observations: no intensity can be estimated");
    const double centre = settings.covariate.empty() ? 0 : covariateCentre(counts, settings.covariate);
    const FittedModel fitted = FitPanel(counts, settings, centre);
    const FigureFrame frame = MakeFigureFrame(counts, trees.years, settings);

    model.figures = ModelFigures(fitted, frame, settings);
    if (settings.clusterBootstrap == 0 && settings.draws > 1)
        addDrawIntervals(model.figures, fitted, frame, settings);
    if (!settings.covariate.empty()) addLikelihoodRatio(model, fitted, counts, settings);
    AddCountFigures(model.figures, fitted, counts);

    addNotes(model, trees, fitted, counts, settings, centre);
    model.notes.push_back(intervalsNote(counts));
    if (settings.clusterBootstrap > 0) {
        if (!bootstrapIntervals(model, plots, frame, centre, settings, progress)) return std::nullopt;
    } else {
        model.notes.push_back(
            "Intervals: q and hazard ratios from the observed information on the log scale; " +
            (settings.draws > 1
                 ? "functions of Q from " + std::to_string(settings.draws) +
                       " draws of the log intensities (seed " + std::to_string(settings.seed) + ")"
                 : std::string("functions of Q without intervals (no draws)")) +
            "; observed shares by Wilson's score interval.");
    }
    return model;
}

std::optional<SpeciesModel> FitSpeciesModel(Survey &survey, const std::string &species,
                                            const SpeciesModelSettings &settings, common::Progress *progress)
{
    checkSettings(settings);
    if (progress && !progress->step(0, 1, species)) return std::nullopt;
    const auto read = ReadSpeciesTrees(survey, species, settings.valueType, settings.covariate);
    if (read.empty())
        throw common::Error("No selected tree of species " + species + " in " + survey.tableFile());
    if (read.front().trees.empty())
        throw common::Error("Every selected tree of species " + species + " has a blank " +
                            settings.covariate);
    return FitSpeciesTrees(read.front(), settings, progress);
}

} // namespace model
