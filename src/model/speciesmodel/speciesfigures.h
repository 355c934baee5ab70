// The parts of the species model: the counts of a species' pairs of observations (of one plot or
// summed over plots), the generator fitted to them over the classes they hold, and its figures.
#pragma once

#include "model/speciesmodel/speciesmodel.h"
#include "stats/markovgenerator.h"

#include <array>
#include <vector>

namespace model {

struct PanelCounts
{
    explicit PanelCounts(std::size_t years) : yearClasses(years, std::array<double, 6>{}) {}

    // Pairs of consecutive observations by from and to class 0 to 5, interval and the tree's raw
    // covariate value (0 without one).
    std::vector<stats::MarkovCount> pairs;
    // Trees with a pair, by class, seen in each survey year (dead after their death when they still
    // have a value), in the order of the survey years.
    std::vector<std::array<double, 6>> yearClasses;
    double trees = 0; // with at least one pair
    double observations = 0;
    double treesWithoutPair = 0;

    // years: the survey years ascending, as yearClasses is ordered.
    void addTree(const SpeciesTree &tree, const std::vector<int> &years);
    void add(const PanelCounts &other);
};

struct FittedModel
{
    std::vector<int> classes; // the class of each state of the fit, ascending
    stats::MarkovFit fit;
};

// Fits the generator over the classes in the pairs with the moves the settings allow; with a
// covariate, its values less `centre`. Errors of stats::FitMarkovGenerator.
FittedModel FitPanel(const PanelCounts &counts, const SpeciesModelSettings &settings, double centre);

// What the figures are given for.
struct FigureFrame
{
    std::vector<int> years;                      // the survey years, ascending
    std::vector<std::array<double, 6>> observed; // PanelCounts::yearClasses
    std::vector<double> intervals;               // t of P(t): 1, the most common interval, --at
    double level = 0.95;
};

FigureFrame MakeFigureFrame(const PanelCounts &counts, const std::vector<int> &years,
                            const SpeciesModelSettings &settings);

// The functions of Q at theta (p, sojourn, time_to_death, share_expected, mean_expected), always the
// same figures in the same order for one fit, so that the draws of theta line up; no intervals.
std::vector<SpeciesModelFigure> DerivedFigures(const FittedModel &fitted, const FigureFrame &frame,
                                               const Eigen::VectorXd &theta);

// Every figure of the fit but the counts: q and hazard_ratio with their intervals from the
// information, the derived figures without intervals, the observed shares with Wilson's interval and
// the observed means.
std::vector<SpeciesModelFigure> ModelFigures(const FittedModel &fitted, const FigureFrame &frame,
                                             const SpeciesModelSettings &settings);

// minus2loglik, trees and observations.
void AddCountFigures(std::vector<SpeciesModelFigure> &figures, const FittedModel &fitted,
                     const PanelCounts &counts);

} // namespace model
