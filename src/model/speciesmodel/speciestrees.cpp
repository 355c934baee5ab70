// Reading a species' trees for its model in one query over the table.
#include "model/speciesmodel/speciestrees.h"

#include "common/error.h"
#include "data/database.h"
#include "data/sqlnames.h"
#include "model/survey/defclass.h"
#include "model/survey/survey.h"

#include <algorithm>
#include <map>

namespace model {

namespace {

std::vector<std::string> treesSql(const Survey &survey, bool oneSpecies, const std::string &covariate)
{
    const TableSetup &setup = survey.setup();
    std::string columns = data::columnName(setup.roles.species) + ", " + data::columnName(setup.roles.plot);
    for (const data::YearColumn &year : setup.years)
        columns += ", " + data::columnName(year.field);
    if (!covariate.empty()) columns += ", " + data::columnName(covariate);
    std::vector<std::string> lines{"SELECT " + columns + " FROM " + data::tableName(setup.tableFile)};
    std::string where = oneSpecies ? "(" + data::columnName(setup.roles.species) + " = :NSpecies)" : "";
    if (!setup.conditions.empty()) where += (where.empty() ? "" : " and ") + setup.conditions;
    if (!where.empty()) lines.push_back("WHERE " + where);
    return lines;
}

// The class of a stored value, or -1 when it is no observation.
int observedClass(const std::optional<long long> &stored, data::ValueType type)
{
    if (!stored || *stored < 0) return -1;
    return DefClass(static_cast<double>(*stored), type);
}

} // namespace

std::vector<SpeciesTrees> ReadSpeciesTrees(Survey &survey, const std::optional<std::string> &species,
                                           data::ValueType valueType, const std::string &covariate)
{
    const TableSetup &setup = survey.setup();
    if (setup.years.empty()) throw common::Error("No column of " + setup.tableFile + " is a survey year");
    const std::string covariateColumn = covariate.empty() ? std::string() : survey.column(covariate);
    // Year-list columns in ascending order of their survey years.
    std::vector<std::size_t> order(setup.years.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return setup.years[a].year < setup.years[b].year; });
    std::vector<int> years;
    for (std::size_t i : order)
        years.push_back(setup.years[i].year);

    data::Query query(survey.connection());
    query.setSql(treesSql(survey, species.has_value(), covariateColumn));
    query.prepare();
    if (species) query.setParam("NSpecies", *species);
    query.open();
    std::vector<SpeciesTrees> result;
    std::map<std::string, std::size_t> speciesIndex;
    std::vector<std::map<std::string, std::size_t>> plotIndex;
    const int covariateAt = 2 + static_cast<int>(setup.years.size());
    try {
        for (; !query.eof(); query.next()) {
            const std::string name = query.valueText(0);
            auto found = speciesIndex.find(name);
            if (found == speciesIndex.end()) {
                found = speciesIndex.emplace(name, result.size()).first;
                result.push_back({});
                result.back().species = name;
                result.back().years = years;
                plotIndex.emplace_back();
            }
            SpeciesTrees &group = result[found->second];
            SpeciesTree tree;
            if (!covariateColumn.empty()) {
                tree.covariate = query.numberOrBlank(covariateAt);
                if (!tree.covariate) {
                    ++group.blankCovariate;
                    continue;
                }
            }
            const std::string plot = query.valueText(1);
            auto plotFound = plotIndex[found->second].find(plot);
            if (plotFound == plotIndex[found->second].end()) {
                plotFound = plotIndex[found->second].emplace(plot, group.plots.size()).first;
                group.plots.push_back(plot);
            }
            tree.plot = plotFound->second;
            for (std::size_t k = 0; k < order.size(); ++k) {
                const int c = observedClass(query.integerOrBlank(2 + static_cast<int>(order[k])), valueType);
                if (c < 0) continue;
                // Dead is for good: what a tree shows after its first dead year is no move.
                if (!tree.classes.empty() && tree.classes.back() == 5) {
                    tree.deadYears.push_back(years[k]);
                    ++group.valuesAfterDeath;
                    continue;
                }
                tree.years.push_back(years[k]);
                tree.classes.push_back(c);
            }
            group.trees.push_back(std::move(tree));
        }
    } catch (...) {
        query.close();
        throw;
    }
    query.close();
    return result;
}

} // namespace model
