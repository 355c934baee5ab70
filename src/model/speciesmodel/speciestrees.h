// The trees of a species as the species model reads them: every selected tree on every plot with its
// defoliation classes in survey-year order, up to its first dead year, and its covariate value.
#pragma once

#include "data/selection.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace model {

class Survey;

// One tree: its observed survey years ascending, each with its class 0 to 5, ending at its first dead
// (5) year. A blank value, a negative one and one without a class are not observations.
struct SpeciesTree
{
    std::size_t plot = 0; // index into SpeciesTrees::plots
    std::vector<int> years;
    std::vector<int> classes;
    // The survey years after its death in which it still has a value: left out of the pairs, but the
    // tree is seen dead then.
    std::vector<int> deadYears;
    std::optional<double> covariate;
};

struct SpeciesTrees
{
    std::string species;
    std::vector<std::string> plots; // names, in the order first met
    std::vector<int> years;         // the survey years, ascending
    std::vector<SpeciesTree> trees;
    long long valuesAfterDeath = 0; // values after a tree's first dead year, left out of the pairs
    long long blankCovariate = 0;   // trees left out because their covariate is blank
};

// Reads the selected trees (the survey's condition) of `species` (all species when nullopt, one entry
// per species in the order first met) in one pass over the table. covariate is a column of the table
// or empty; a tree whose covariate is blank is left out and counted. Throws common::DataError for a
// missing column or a value that is not a number, common::Error when the setup has no survey year.
std::vector<SpeciesTrees> ReadSpeciesTrees(Survey &survey, const std::optional<std::string> &species,
                                           data::ValueType valueType, const std::string &covariate);

} // namespace model
