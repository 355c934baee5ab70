// The completeness of a table's setup and the walk over its plots and species.
#include "model/survey/tablesetup.h"

#include "data/fieldgrid.h"
#include "data/listorder.h"
#include "data/treeselection.h"

#include <algorithm>

namespace model {

std::optional<SetupGap> FindSetupGap(const TableSetup &setup)
{
    const std::pair<const char *, const std::string *> needed[] = {
        {data::kRoleNames[0], &setup.roles.plot},
        {data::kRoleNames[1], &setup.roles.treeId},
        {data::kRoleNames[2], &setup.roles.species}};
    for (const auto &[role, column] : needed)
        if (column->empty()) return SetupGap{role};
    if (setup.years.empty()) return SetupGap{};
    return std::nullopt;
}

std::vector<std::string> QuerySelection::plots()
{
    m_query.close();
    m_plots = data::listValues(m_query, m_setup.tableFile, m_setup.roles.plot, "", m_setup.conditions);
    return m_plots;
}

std::vector<std::string> QuerySelection::selectPlot(std::size_t index)
{
    m_species.clear();
    m_species =
        data::speciesCounts(m_query, m_setup.tableFile, m_setup.roles, m_setup.conditions, m_plots.at(index));
    std::sort(m_species.begin(), m_species.end(),
              [](const auto &a, const auto &b) { return data::listsBefore(a.first, b.first); });
    std::vector<std::string> names;
    for (const auto &entry : m_species)
        names.push_back(entry.first);
    return names;
}

long long QuerySelection::selectSpecies(std::size_t index)
{
    return m_species.at(index).second;
}

} // namespace model
