// The texts of the report's files: index.html, the plot pages and summary.csv. Pages stand alone (no
// external style sheet, script or font) and read in plot order without JavaScript.
#pragma once

#include "data/selection.h"
#include "model/report/plotmap.h"
#include "model/report/reportrow.h"
#include "model/statistics/yearstatistics.h"
#include "model/transitions/transituncertainty.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// The header line of summary.csv.
inline constexpr const char *kSummaryHeader =
    "plot,species,species_name,trees,first_year,last_year,mean_first,"
    "mean_last,share_over_25,dead_last,mk_s,mk_p,sen_slope,"
    "homogeneity_p,living_first,living_last,trend_years,sen_lo,sen_hi,homogeneity_chi2,homogeneity_df,"
    "homogeneity_exact_p";

// A number with a point to `decimals` decimals; a value that rounds to zero is written without a sign.
std::string FixedText(double value, int decimals);
// A number to `digits` significant digits with a point, as %g writes it.
std::string SignificantText(double value, int digits);

// Text with &, <, >, " and ' written as character references.
std::string HtmlEscaped(std::string_view text);
// A relative address with every byte but letters, digits and -._~/ written as %XX.
std::string UrlEscaped(std::string_view path);

// summary.csv: the header, then one line per row; text fields (plot, species and its name) as
// common::csvTextField writes them: quoted when they hold a comma, quote or line break, and with an
// apostrophe before a text a spreadsheet would run as a formula; numbers with a point; an empty field
// for a figure that does not exist. Means and shares in per cent to 3 decimals (as AVERAGE.DBF holds
// them; empty for a year without living trees), p and chi2 to 6 significant digits (the Monte Carlo
// exact p to 2), Sen's slope and its interval to 4 decimals.
std::string SummaryCsv(const std::vector<ReportRow> &rows);

// index.html: what was read, then the sections given (HTML, each whole, in their order), then a table
// of the rows in the order given, each linking its plot page.
std::string IndexHtml(const ReportInfo &info, const std::vector<ReportRow> &rows,
                      const std::vector<std::string> &sections = {});

// One plot's page: for each of its rows the picture (or why there is none), the table of the survey
// years with statistics, the trend, every transition matrix with the trees of each row and the Wilson
// interval of each share at `level`, and the homogeneity test of the matrices.
struct PlotSection
{
    const ReportRow *row;
    YearSeries series;
    std::vector<TTransit> transits;             // as BuildTransitList gives them
    std::optional<HomogeneityTest> homogeneity; // of transits
    bool enoughTreesForMatrices = true;         // false: BuildTransitList gave none
};
// band: the pictures carry the model band, and the page says what a band of zero width means.
std::string PlotHtml(const std::string &plot, const std::vector<PlotSection> &sections,
                     const std::vector<data::YearColumn> &years, int interval, double level,
                     bool band = false);

} // namespace model
