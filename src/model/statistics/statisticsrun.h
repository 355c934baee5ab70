// The statistics run: the transition matrices and yearly statistics of every plot and species with
// more than kMinTrees (5) trees, written to TRANSIT.DBF and AVERAGE.DBF in the data directory. The
// window's "Statistics" button and `fenoris-cli statistics` both run it, so both write the same rows.
#pragma once

#include "model/survey/tablesetup.h"
#include "model/transitions/modelsettings.h"

#include <cstddef>
#include <string>
#include <vector>

namespace common {
class MessageSink;
class Progress;
} // namespace common

namespace data {
class Connection;
class Query;
} // namespace data

namespace model {

struct StatisticsSummary
{
    int plotCount = 0;        // plots in the list
    int plotsDone = 0;        // plots walked through
    int speciesProcessed = 0; // plot and species pairs with more than kMinTrees trees
    int transitRows = 0;
    int averageRows = 0;
    std::size_t valuesLeftBlank = 0; // values that did not fit their columns
    bool cancelled = false;
};

// "28 plots, 307 pairs of plot and species" ("1 plot", "1 pair of plot and species"): what a run
// went through.
std::string ProcessedText(const StatisticsSummary &summary);

// "Statistics written: 28 plots, 307 pairs of plot and species; TRANSIT.DBF 2196 rows, AVERAGE.DBF
// 2849 rows": what a run that ended wrote, as the window tells it at the end.
std::string CompletionText(const StatisticsSummary &summary);

// The lock file a statistics run holds beside the tables while it writes them, with its process id.
inline constexpr const char *kStatisticsLock = ".~statistics.lock";

class StatisticsRun
{
public:
    // query is the shared query of the window (or the command's own): it carries the selected-trees
    // query and is left closed. The tables' columns come from their CREATE TABLE statements
    // (TransitTableSql, AverageTableSql), read by the engine's parser.
    StatisticsRun(data::Connection &connection, data::Query &query, TableSetup setup, ModelSettings settings);

    // Checks its inputs (CheckRunInputs) and takes the folder's kStatisticsLock (another run holding
    // it throws common::Error "Another statistics run (process N) is writing TRANSIT.DBF and
    // AVERAGE.DBF in this folder"), then writes TRANSIT.DBF and AVERAGE.DBF afresh under
    // temporary names beside the data table, plot by plot and species by species, and renames both
    // into place when it ends: the tables of the last run stay whole until then and remain when the
    // run fails or is killed; temporary files a killed run left are removed first. An old table that
    // cannot be replaced (a folder under its name, a folder without write access) stops the run
    // before anything is written with common::FileError "Unable delete file <its full path>".
    // progress (optional) is told before every plot and at the end; it may cancel (both tables are
    // then renamed into place with the rows written so far and sink is told so) or throw (the run
    // then ends as on any error). The code columns are as wide as the run's longest plot name and
    // species code need (CodeWidths), so every code is stored whole; a code longer than a dBASE
    // character field throws common::Error before anything is written. At the end sink is warned
    // once about values left blank because they did not fit their columns. Engine errors propagate.
    StatisticsSummary execute(PlotSpeciesSelection &selection, common::MessageSink &sink,
                              common::Progress *progress = nullptr);

private:
    struct Output;
    struct ResultFile;
    void writeSpecies(Output &output, const std::string &plot, const std::string &species);
    void report(const Output &output, common::MessageSink &sink) const;

    data::Connection &m_connection;
    data::Query &m_query;
    TableSetup m_setup;
    ModelSettings m_settings;
};

} // namespace model
