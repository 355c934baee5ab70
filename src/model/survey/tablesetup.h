// What every computation over a survey's trees is built from: the data table with its column roles,
// survey years and the user's condition, whether that setup is complete, and the walk over its plots
// and species in the order of the window's lists.
#pragma once

#include "data/selection.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace data {
class Query;
}

namespace model {

// What the queries of a run are built from: the data table, its column roles and year list, and
// the user's extra condition.
struct TableSetup
{
    std::string tableFile; // file name in the connection's directory
    data::FieldRoles roles;
    std::string conditions; // empty or a text starting with "("
    std::vector<data::YearColumn> years;
};

// A column as the suggestion and the check of a setup see it: its name and whether it holds numbers
// (dBASE N or F).
struct SuggestColumn
{
    std::string name;
    bool numeric = false;
};

// The first thing a setup lacks for the computations over the trees, which need a column for each of
// the roles PlotNames, TreeID and Species (asked in this order) and at least one survey year.
struct SetupGap
{
    const char *role = nullptr; // the role without a column; nullptr: no column has a survey year
};

// Nothing when the setup is complete; otherwise its first gap.
std::optional<SetupGap> FindSetupGap(const TableSetup &setup);
inline bool isComplete(const TableSetup &setup)
{
    return !FindSetupGap(setup);
}

// How a run walks the plots and species, in the order of the window's lists (ascending,
// data::listsBefore). The window implements it with its lists, so that a plot is selected with its
// click (which fills the species list) and a species with its click (which counts its trees);
// QuerySelection gives the same lists and counts without a window.
class PlotSpeciesSelection
{
public:
    virtual ~PlotSpeciesSelection() = default;
    // The plot list, first to last.
    virtual std::vector<std::string> plots() = 0;
    // Selects plot `index` of plots() and returns its species list.
    virtual std::vector<std::string> selectPlot(std::size_t index) = 0;
    // Selects species `index` of the last species list and returns its tree count.
    virtual long long selectSpecies(std::size_t index) = 0;
};

// The selection through SQL on the given query, with the user's condition: the distinct plots, and
// per plot one query for its species with the Count of their tree identifiers, which gives the lists
// and counts of the window's queries (distinct species of the plot, a count per species) in one
// read of the plot's trees.
class QuerySelection final : public PlotSpeciesSelection
{
public:
    QuerySelection(data::Query &query, const TableSetup &setup) : m_query(query), m_setup(setup) {}
    std::vector<std::string> plots() override;
    std::vector<std::string> selectPlot(std::size_t index) override;
    long long selectSpecies(std::size_t index) override;

private:
    data::Query &m_query;
    const TableSetup &m_setup;
    std::vector<std::string> m_plots;
    std::vector<std::pair<std::string, long long>> m_species; // of the selected plot, with their counts
};

} // namespace model
