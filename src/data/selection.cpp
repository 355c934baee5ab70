// SQL texts of the plot and species selection.
#include "data/selection.h"

#include "data/condition.h"

namespace data {

namespace {

// The user's conditions as a line of their own after the WHERE line.
void andConditions(std::vector<std::string> &lines, const std::string &conditions)
{
    if (!conditions.empty()) lines.push_back("and " + conditions);
}

} // namespace

std::vector<std::string> distinctSql(const std::string &table, const std::string &column, const std::string &where,
                                     const std::string &conditions)
{
    std::vector<std::string> lines{"SELECT DISTINCT " + columnName(column) + " FROM " + tableName(table)};
    if (!where.empty()) {
        lines.push_back("WHERE " + where);
        andConditions(lines, conditions);
    } else if (!conditions.empty()) {
        lines.push_back("WHERE " + conditions);
    }
    return lines;
}

std::string plotWhere(const std::string &plotField, const std::string &plot)
{
    return "(" + columnName(plotField) + "=" + quoteLiteral(plot) + ")";
}

std::string treeCount(const FieldRoles &roles)
{
    // A row is a tree: without a TreeID column every row counts, as every row is one of the selected
    // trees; with one, a row whose tree number is blank does not.
    return "Count(" + (roles.treeId.empty() ? std::string("*") : columnName(roles.treeId)) + ")";
}

std::vector<std::string> countSql(const std::string &table, const FieldRoles &roles, const std::string &conditions)
{
    std::vector<std::string> lines{"SELECT " + treeCount(roles) + " FROM " + tableName(table),
                                   "WHERE ((" + columnName(roles.plot) + "=:PlotNames) AND (" +
                                       columnName(roles.species) + "=:Species))"};
    andConditions(lines, conditions);
    return lines;
}

std::vector<std::string> treeQuerySql(const std::string &table, const FieldRoles &roles,
                                      const std::string &conditions)
{
    std::vector<std::string> lines{"SELECT * FROM " + tableName(table),
                                   "WHERE ((" + columnName(roles.plot) + " = :PlotNames) and (" +
                                       columnName(roles.species) + " = :NSpecies))"};
    andConditions(lines, conditions);
    return lines;
}

std::vector<std::string> speciesCountSql(const std::string &table, const FieldRoles &roles,
                                         const std::string &conditions)
{
    const std::string species = columnName(roles.species);
    std::vector<std::string> lines{"SELECT " + species + ", " + treeCount(roles) + " FROM " +
                                       tableName(table),
                                   "WHERE (" + columnName(roles.plot) + "=:PlotNames)"};
    andConditions(lines, conditions);
    lines.push_back("GROUP BY " + species);
    return lines;
}

std::vector<std::string> pairCountSql(const std::string &table, const FieldRoles &roles,
                                      const std::string &conditions)
{
    const std::string plot = columnName(roles.plot), species = columnName(roles.species);
    std::vector<std::string> lines{"SELECT " + plot + ", " + species + ", " + treeCount(roles) + " FROM " +
                                   tableName(table)};
    if (!conditions.empty()) lines.push_back("WHERE " + conditions);
    lines.push_back("GROUP BY " + plot + ", " + species);
    return lines;
}

std::vector<std::string> classValueCountSql(const std::string &table, const std::vector<std::string> &columns)
{
    std::string outside, inner;
    for (const std::string &column : columns) {
        const std::string c = columnName(column);
        const std::string whole = c + " = CAST(" + c + " AS INTEGER)";
        outside += (outside.empty() ? "" : " + ") + std::string("(CASE WHEN ") + c + " IS NULL OR (" + whole +
                   " AND " + c + " BETWEEN 0 AND 5) THEN 0 ELSE 1 END)";
        inner += (inner.empty() ? "" : " + ") + std::string("(CASE WHEN ") + whole + " AND " + c +
                 " BETWEEN 1 AND 4 THEN 1 ELSE 0 END)";
    }
    return {"SELECT SUM(" + outside + "), SUM(" + inner + ") FROM " + tableName(table)};
}

std::vector<std::string> allRowsSql(const std::string &table)
{
    return {"SELECT * FROM " + tableName(table)};
}

std::vector<std::string> resultRowsSql(const std::string &table)
{
    return {"SELECT * FROM " + tableName(table), "WHERE ((ID_PLOT = :Plot) and (ID_SPECIES = :Species))"};
}

std::vector<std::string> resultRowsSql(const std::string &table, const std::string &plot,
                                       const std::string &species)
{
    return {"SELECT * FROM " + tableName(table),
            "WHERE ((ID_PLOT=" + quoteLiteral(plot) + ") and (ID_SPECIES=" + quoteLiteral(species) + "))"};
}

} // namespace data
