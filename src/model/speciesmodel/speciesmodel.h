// One model of a species from all its plots and all survey years: a Markov model in continuous time
// over the six defoliation classes, fitted by maximum likelihood to every pair of consecutive
// observations of every tree of the species, whatever the interval between them. Its figures (the
// transition intensities, P(t), the time spent in each class and to death, the model's fit to the
// data) come in one long list, each with its interval, as the command line prints them and the
// window shows them.
#pragma once

#include "data/selection.h"
#include "model/speciesmodel/speciestrees.h"
#include "model/survey/defclass.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace common {
class Progress;
}

namespace model {

class Survey;

// Which moves between classes the generator allows.
enum class AllowedMoves {
    Adjacent, // to the neighbouring classes both ways, and from every living class to dead (5)
    Observed, // every move seen between two consecutive surveys of a tree
};

struct SpeciesModelSettings
{
    ValueType valueType = ValueType::Percent;
    AllowedMoves allow = AllowedMoves::Adjacent;
    std::string covariate; // a numeric column of the table, or empty for none
    double level = 0.95;   // of every interval
    int draws = 1000;      // draws of the log intensities for the intervals of functions of Q
    int clusterBootstrap = 0; // refits on plots drawn with replacement; 0 for none
    std::uint64_t seed = 1;   // of the draws and of the bootstrap
    std::vector<double> at;   // further intervals t in years at which P(t) is given
};

// One figure of the model, in the long form of its CSV:
// quantity,from_class,to_class,year,t,estimate,se,lo,hi. quantity is one of q, hazard_ratio, p,
// sojourn, time_to_death, share_observed, share_expected, mean_observed, mean_expected, minus2loglik,
// lr_test, trees, observations.
// - q, hazard_ratio: from_class and to_class of the move; se by the delta method from the log scale,
//   lo and hi on the log scale. hazard_ratio is exp(beta) per unit of the covariate.
// - p: P(t)[from_class, to_class] at t years. sojourn (years in from_class) and time_to_death (years
//   from from_class to class 5) at the covariate's mean; their se is the standard deviation of the
//   draws (or refits), lo and hi percentiles.
// - share_observed, share_expected: the share of to_class among the trees observed in `year`, t the
//   years since the first survey year with observations, whose observed shares the expectation starts
//   from; mean_observed, mean_expected: the average defoliation of the living trees in per cent as the
//   model chart averages class shares (ModelAverage).
// - lr_test: estimate is -2 log LR against the model without the covariate, lo its degrees of freedom,
//   hi its p-value (chi-square).
// - minus2loglik, trees (with at least one pair of observations), observations (pairs): estimate only.
struct SpeciesModelFigure
{
    std::string quantity;
    std::optional<int> fromClass;
    std::optional<int> toClass;
    std::optional<int> year;
    std::optional<double> t;
    double estimate = 0;
    std::optional<double> se;
    std::optional<double> lo;
    std::optional<double> hi;
};

struct SpeciesModel
{
    std::string species;
    std::vector<SpeciesModelFigure> figures; // in the order of the CSV
    // What the user must know to read the figures: classes left out because no observation is in
    // them, values left out after a tree's death, which intervals were used.
    std::vector<std::string> notes;
};

// Reads every selected tree of the species on every plot of the opened survey (its setup read and
// its condition set) and fits the model. Throws common::Error with the reason when the model cannot
// be fitted (no pair of observations, a fit that does not converge, a singular information matrix),
// never giving figures without meaning. progress (optional) is told as the trees are read and as
// bootstrap refits finish; a cancel gives nothing.
std::optional<SpeciesModel> FitSpeciesModel(Survey &survey, const std::string &species,
                                            const SpeciesModelSettings &settings,
                                            common::Progress *progress = nullptr);

// The same for trees already read (ReadSpeciesTrees of one species), e.g. to fit every species of a
// table read in one pass.
std::optional<SpeciesModel> FitSpeciesTrees(const SpeciesTrees &trees, const SpeciesModelSettings &settings,
                                            common::Progress *progress = nullptr);

} // namespace model
