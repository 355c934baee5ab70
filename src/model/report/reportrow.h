// One row of the report's index and of summary.csv: a plot and species, its files, and the figures
// of its trees; and what the index says was read. The report computes them and its pages show them.
#pragma once

#include "stats/trend.h"

#include <optional>
#include <string>
#include <vector>

namespace model {

// The figures of one plot and species. A figure that does not exist is empty: the years with
// statistics (ComputeYearStatistics) are the survey years here, and none of them gives no figures.
struct ReportFigures
{
    std::optional<int> firstYear, lastYear; // the first and last survey year with statistics
    // Mean defoliation of the living trees in per cent, as in AVERAGE.DBF; empty for a year without
    // a living tree (AVERAGE.DBF stores 0 there).
    std::optional<double> meanFirst, meanLast;
    std::optional<int> livingFirst, livingLast; // living trees with a value in those years
    // Living trees (below 100 %) of the last year with more than 25 % defoliation, in per cent of the
    // living trees of that year; empty when none lived.
    std::optional<double> shareOver25;
    std::optional<double> deadLast; // dead share of the last year in per cent
    // The trend runs over the years with statistics and living trees, in year order.
    int trendYears = 0;
    std::optional<stats::MannKendall> mannKendall; // on the yearly means in year order
    std::optional<double> senSlope;                // of the yearly means, per cent per year
    std::optional<double> senLo, senHi;            // its interval at the report's level
    // p of the Anderson-Goodman test over the transition matrices at the report's interval; empty with
    // fewer than two matrices or no degree of freedom (TestHomogeneity).
    std::optional<double> homogeneityP;
    std::optional<double> homogeneityChi2;
    std::optional<int> homogeneityDf;
    // The Monte Carlo p given the margins (ExactHomogeneityP), where the chi-square p is rough.
    std::optional<double> homogeneityExactP;
};

// One row of the index and of summary.csv.
struct ReportRow
{
    std::string plot, species, speciesName;
    long long trees = 0;
    // The plot's page, relative to the report folder ("plots/A1.html"); empty when the plot's name
    // would make a file name too long, and the page was passed over.
    std::string page;
    // The model picture, relative to the plot's page ("A1_SM.svg"); empty when passed over as the page.
    std::string picture;
    ReportFigures figures;
};

// What was read, shown at the top of the index.
struct ReportInfo
{
    std::string table;    // the table's file name
    std::string settings; // the settings of the run in words
    std::string date;     // when the report was made, "2026-12-11 03:20"
    std::string version;  // the program's version
    long long trees = 0;  // trees of all plots and species under the condition
    int plots = 0;
    int species = 0; // distinct species codes
    std::vector<int> years;
};

} // namespace model
