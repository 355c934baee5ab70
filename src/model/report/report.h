// The report of a table: one folder that a browser opens without a server, with an index that opens
// with the whole survey (its yearly estimates over the plots, trends and charts, also in survey.csv,
// survey_trends.csv and SVG files beside it) and lists every plot and species with enough trees (its
// yearly figures and trend), a page per plot with the model pictures and yearly statistics, and
// summary.csv with the index's figures for other programs; with the plots' positions also a map of
// the plots and their figures for a GIS (plotmap.h).
// `fenoris-cli report` runs it; the pictures are drawn by whoever runs it, as for "Create all models".
#pragma once

#include "common/version.h"
#include "model/overview/surveyestimates.h"
#include "model/pictures/modelchart.h"
#include "model/pictures/modelpictures.h"
#include "model/report/plotmap.h"
#include "model/report/reportrow.h"
#include "model/statistics/yearstatistics.h"
#include "model/survey/speciesnames.h"
#include "model/survey/tablesetup.h"
#include "model/survey/treevalues.h"
#include "model/transitions/transituncertainty.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace common {
class MessageSink;
class Progress;
} // namespace common

namespace model {

// The figures from the trees' values and their yearly statistics (of the same trees and years);
// Sen's interval at `level` (a level out of range throws common::Error).
ReportFigures ComputeReportFigures(const TreeValues &trees, const YearSeries &series,
                                   const std::vector<data::YearColumn> &years, ValueType type,
                                   double level = kDefaultIntervalLevel);

// The figures of all species of a plot together, and its trees.
struct PlotFigures
{
    long long trees = 0;
    ReportFigures figures;
};
std::string EncodePlotFigures(const PlotFigures &figures);
PlotFigures DecodePlotFigures(std::string_view bytes);

// Whether a file of the report may have this name: with the 9 bytes of its temporary name it must not
// be longer than NAME_MAX.
bool FitsFileName(const std::string &name);

// Draws and saves one model picture as SVG: the chart of "Create all models" with the title and lines
// given. Throws common::Error.
class ReportPictureMaker
{
public:
    virtual ~ReportPictureMaker() = default;
    virtual void savePicture(const std::string &title, const std::vector<ChartLine> &lines,
                             const std::string &file) = 0;
};

// The local time now as the index shows it, "2026-12-11 03:20".
std::string LocalTimeText();

struct ReportSettings
{
    // An existing, empty folder the report is written into; ReplacingFolder puts it in place, with
    // CheckReplaceableReport as the check of the folder it replaces.
    std::string folder;
    long long minTrees = 10; // a plot and species is reported when it has at least this many trees
    ModelSettings model;
    double level = kDefaultIntervalLevel; // of the transition matrices' intervals, in (0, 1)
    std::string titlePlot = kDefaultTitlePlot;
    std::string titleSpecies = kDefaultTitleSpecies;
    // The plots' positions (ReadReportPositions of the table's positions file, named for messages):
    // the report then draws the map of the plots and writes them for a GIS.
    std::optional<data::PlotPositions> positions;
    std::string positionsFile;
    // For ReportInfo: when the settings were made, in local time, and this program's version.
    std::string date = LocalTimeText();
    std::string version = common::kProgramVersion;
};

struct ReportSummary
{
    int plotCount = 0;
    int plotsDone = 0;
    int rows = 0;       // plot and species pairs reported
    int warnings = 0;   // warnings of the model computations told, and of files passed over
    int passedOver = 0; // pictures and pages whose file name would be too long
};

// The figures as bytes and back, for a report whose plots are shared between processes: every value,
// empty or not, comes back as it went. Decoding bytes that were not encoded so throws common::Error.
std::string EncodeReportFigures(const ReportFigures &figures);
ReportFigures DecodeReportFigures(std::string_view bytes);

// The report in three steps: the plots are listed (listPlot, in list order: it names the files), each
// listed plot is written (writePlot, in any order and in any process that has the listing), and the
// index and summary.csv end it (finish). execute does all of them, plot by plot, in this process.
class ReportRun
{
public:
    ReportRun(TableSetup setup, ReportSettings settings, std::vector<SpeciesNameRow> names);

    // Walks the selection's plots and species in list order, reading the trees of every pair once; for
    // each pair with at least minTrees trees computes its figures, transition matrices and model, and
    // has the maker save the picture into plots/; writes each plot's page when the plot is done, and
    // the survey's files, index.html and summary.csv at the end. trees: the prepared selected-trees query
    // (data::prepareTreeQuery) of the setup's table. The model computation's warnings go to sink naming plot
    // and species. A page or picture whose file name would be too long (FitsFileName) is passed over with a
    // warning naming plot and species; the pair keeps its row. A level out of range throws common::Error.
    // progress (optional) is told before every plot; it may cancel (the run returns at once, without
    // index.html and summary.csv, with plotsDone below plotCount) or throw. Errors of the engine, the
    // maker and the files propagate.
    ReportSummary execute(data::Query &trees, PlotSpeciesSelection &selection, ReportPictureMaker &maker,
                          common::MessageSink &sink, common::Progress *progress = nullptr);

    // Lists the selection's plots and makes the folder of the pages; returns their number. A level out
    // of range throws common::Error before anything is written.
    std::size_t start(PlotSpeciesSelection &selection);
    // Selects plot `index` (of start's list; every plot in turn from the first), reads the trees of
    // each of its species through `trees` (as for execute) and keeps them for writePlot and the survey,
    // counts its species' trees and gives each pair with enough trees its row and the names of its page
    // and picture, passing over names too long with a warning to sink.
    void listPlot(std::size_t index, PlotSpeciesSelection &selection, data::Query &trees,
                  common::MessageSink &sink);
    // Computes the figures of a listed plot's rows from the trees listPlot read (in this process, or
    // in the one that listed the plots before it forked this one; a run given its listing by
    // decodeListing reads them through `trees`, as for execute), has the maker save their pictures and
    // writes the plot's page.
    void writePlot(std::size_t index, data::Query &trees, ReportPictureMaker &maker,
                   common::MessageSink &sink);
    // Estimates the survey from the trees of every listed plot and writes its files (survey.csv,
    // survey_trends.csv, the charts), the map of the plots with its GIS file when positions are given,
    // index.html and summary.csv of every row, and the marker (kReportMarkerFile) that names the folder
    // a report of this program. Plots of the positions file that the table does not hold are told to
    // sink.
    void finish(common::MessageSink &sink);

    const TableSetup &setup() const { return m_setup; }
    std::size_t plotCount() const { return m_plots.size(); }
    const std::string &plotName(std::size_t index) const { return m_plots.at(index).name; }
    // The rows of a listed plot: [first, end) of rows().
    std::pair<std::size_t, std::size_t> plotRows(std::size_t index) const
    {
        return {m_plots.at(index).firstRow, m_plots.at(index).endRow};
    }
    const std::vector<ReportRow> &rows() const { return m_rows; }
    // The figures of a row that another process wrote.
    void setFigures(std::size_t row, ReportFigures figures) { m_rows.at(row).figures = std::move(figures); }
    // The figures of all species of a listed plot on the map, once writePlot computed them (only plots
    // with a page and a position get them), and those another process computed.
    const std::optional<PlotFigures> &plotFigures(std::size_t index) const
    {
        return m_plots.at(index).figures;
    }
    void setPlotFigures(std::size_t index, PlotFigures figures)
    {
        m_plots.at(index).figures = std::move(figures);
    }

    // The listing (what start and listPlot of every plot made) as bytes, and back into a run of the
    // same setup and settings in another process, which may then write any of its plots (in
    // reportworkers.cpp). Bytes that are no listing throw common::Error.
    std::string encodeListing() const;
    void decodeListing(std::string_view bytes);

    // What was done in this process: plotsDone counts the plots written by execute.
    const ReportSummary &summary() const { return m_summary; }

private:
    struct Plot
    {
        std::string name;
        std::string page; // relative to the folder; empty when passed over or no pair has enough trees
        std::size_t firstRow = 0, endRow = 0;
        std::vector<std::string> species;   // every species of the plot, when it is on the map
        std::optional<PlotFigures> figures; // of all those species together
    };
    // Indexes the positions of the settings by plot name.
    void indexPositions();
    // The plot's position, when the positions file has one.
    const data::PlotPosition *positionOf(const std::string &plot) const;
    PlotMap plotMap(common::MessageSink &sink) const;
    void passOver(common::MessageSink &messages, const std::string &what);
    // A file name made safe as the model pictures' are, and kept apart from those given before: a
    // second name that comes out the same ("A/1" after "A_1") gets "~2", so that no page or picture
    // overwrites another.
    std::string uniqueName(const std::string &name, const std::string &extension);

    // Writes the survey's files beside the index and gives the index's section on them.
    std::string writeSurvey();

    TableSetup m_setup;
    ReportSettings m_settings;
    std::vector<SpeciesNameRow> m_names;
    std::set<std::string> m_usedNames;
    std::vector<Plot> m_plots;
    std::vector<SurveyPlot> m_trees; // the trees of each listed plot, in the order of m_plots
    std::vector<char> m_listedHere;  // whether listPlot read m_trees' plot in this process
    std::vector<ReportRow> m_rows;
    ReportInfo m_info;
    std::set<std::string> m_species; // every species code met, for the info
    std::map<std::string, std::size_t> m_positionIndex; // plot name to its entry in settings.positions
    ReportSummary m_summary;
};

} // namespace model
