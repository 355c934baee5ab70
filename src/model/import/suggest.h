// The survey years and roles that a table's column names suggest, for a table opened the first time:
// the window's "Suggest" button and "fenoris-cli setup" fill the field grid from them, and the user
// checks them before they are stored.
#pragma once

#include "data/selection.h"
#include "data/sidefiles.h"
#include "model/survey/tablesetup.h"

#include <optional>
#include <string>
#include <vector>

namespace data {
class Connection;
}

namespace model {

using data::ColumnSetup;

// One ColumnSetup per column, in the table's order.
//
// Roles: a name that is one of the usual English or Czech names of a role, ignoring case, the
// separators "_", "-", "." and blanks, and the Czech accents (PLOT_ID, Plot-Id, "Číslo stromu"):
//   PlotNames  PLOT, PLOTID, PLOTNAME, PLOTNO, PLOTNR, PLOTCODE, QUADRAT, PLOCHA, CISLOPLOCHY, PL
//   TreeID     TREE, TREEID, TREENO, TREENR, TAG, TAGNO, STROM, CISLOSTROMU, CISLO
//   Species    SP, SPECIES, SPP, SPCD, SPCODE, DRUH, DREVINA
//   DBH        DBH, D13, DIAM, DIAMETER, PRUMER, TLOUSTKA      (numeric columns only)
//   Height     HEIGHT, HT, HGT, H, VYSKA                       (numeric columns only)
// Each role goes to one column at most: the one whose name comes first in the list above, and of
// equal names the leftmost. A column takes one role, the first of the list it fits.
//
// Years: a numeric column whose name is none of the names above and ends in exactly four digits from 1900 to
// 2099 (D2014, DEF_2019, 1995) or exactly two (D95, D05). Two digits are read as POSIX reads a year without
// its century: 69 to 99 as 1969 to 1999, 00 to 68 as 2000 to 2068. The defoliation columns of a table share
// their name but for the year, so when the names differ in what comes before the digits (D2014 and H2014)
// only the largest of those groups gets years, the leftmost of equal ones.
std::vector<ColumnSetup> suggestColumnSetup(const std::vector<SuggestColumn> &columns);

// The columns of the table, in its order, as suggestColumnSetup and CheckColumnSetup take them: each
// with whether it holds numbers. Throws common::DataError when the table cannot be read.
std::vector<SuggestColumn> suggestColumns(data::Connection &connection, const std::string &tableFile);

// The value type the values of the setup's survey-year columns suggest: damage classes when every
// value is a whole number from 0 to 5 and some value is 1, 2, 3 or 4 (a per-cent table, recorded in
// steps of 5 %, has none of those); per cent when some value is not a whole number from 0 to 5;
// nothing when no survey-year column holds a value, or every value is 0 or 5, which both read alike.
// Throws common::DataError when the table cannot be read.
std::optional<data::ValueType> suggestValueType(data::Connection &connection, const std::string &tableFile,
                                                const std::vector<ColumnSetup> &setup);
// The same rule over counts of the values: `notClasses` values that are no damage class (not a whole
// number from 0 to 5), `classes` values 1, 2, 3 or 4.
std::optional<data::ValueType> valueTypeOfCounts(long long notClasses, long long classes);

// The role expressions of an import (csvimport.h) that the column names of long CSV files suggest:
// the column of each role as suggestColumnSetup finds it, every column taken as numeric (a CSV field
// is text that may hold a number), and the survey year's column by the names YEAR, SURVEYYEAR,
// CENSUSYEAR and ROK, compared as the role names are. DBH and height that no column is named for are
// taken from a column whose name ends in one of their names, words parted by "_", "-", "." or blanks
// and a unit (CM, MM, M) after it left out: last_main_census_dbh, dbh_cm, tree_height_m (but never the
// word H). Each name comes as columnExpression gives it; a role no column fits is empty. The value,
// the condition and any arithmetic are the user's.
struct ImportSuggestion
{
    std::string plot, tree, species, year, dbh, height;
    bool operator==(const ImportSuggestion &) const = default;
};
ImportSuggestion suggestImportExpressions(const std::vector<std::string> &header);

// A column of the CSV files in an import expression: the name itself when it is a plain SQL name
// (letters, digits and "_", not starting with a digit), else a quoted identifier ("Plot ID").
std::string columnExpression(const std::string &name);

} // namespace model
