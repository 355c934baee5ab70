// The report run over all plots and species.
#include "model/report/report.h"

#include "common/error.h"
#include "common/messagesink.h"
#include "common/numbers.h"
#include "common/progress.h"
#include "common/replacingfile.h"
#include "common/terminaltext.h"
#include "model/overview/surveycsv.h"
#include "model/pictures/modelpictures.h"
#include "model/report/reportfolder.h"
#include "model/report/reportoverview.h"
#include "model/report/reportpages.h"
#include "model/report/surveycharts.h"
#include "model/transitions/transitlist.h"
#include "stats/distributions.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <type_traits>

namespace model {

namespace {

// The warnings of the model computation, told with the plot and species they came from.
class PairMessages final : public common::MessageSink
{
public:
    PairMessages(common::MessageSink &target, int &warnings) : m_target(target), m_warnings(warnings) {}
    void setPair(const std::string &plot, const std::string &species)
    {
        m_pair = "plot " + plot + ", species " + species;
    }
    void message(common::MessageKind kind, const std::string &text) override
    {
        if (kind == common::MessageKind::Warning) ++m_warnings;
        m_target.message(kind, text + " (" + m_pair + ")");
    }

private:
    common::MessageSink &m_target;
    int &m_warnings;
    std::string m_pair;
};

} // namespace

std::string LocalTimeText()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return text;
}

bool FitsFileName(const std::string &name)
{
    // The temporary file that ReplacingFile writes beside it takes 9 bytes more.
    return name.size() + 9 <= NAME_MAX;
}

ReportFigures ComputeReportFigures(const TreeValues &trees, const YearSeries &series,
                                   const std::vector<data::YearColumn> &years, ValueType type, double level)
{
    ReportFigures f;
    std::vector<double> means;
    std::vector<stats::YearValue> yearMeans;
    std::optional<std::size_t> first, last;
    for (std::size_t y = 0; y < series.size(); ++y) {
        if (!series.hasStatistics(y)) continue;
        if (!first) first = y;
        last = y;
        // A year whose trees are all dead has no mean: the 0 that AVERAGE.DBF keeps is no figure.
        if (series.YearTrees[y] == 0) continue;
        means.push_back(series.YearDefAvg[y]);
        yearMeans.push_back({years[y].year, series.YearDefAvg[y]});
    }
    if (!first) return f;
    f.firstYear = years[*first].year;
    f.lastYear = years[*last].year;
    f.livingFirst = series.YearTrees[*first];
    f.livingLast = series.YearTrees[*last];
    if (*f.livingFirst > 0) f.meanFirst = series.YearDefAvg[*first];
    if (*f.livingLast > 0) f.meanLast = series.YearDefAvg[*last];
    f.deadLast = series.YearDead[*last];
    long long living = 0, over = 0;
    for (std::size_t t = 0; t < trees.treeCount(); ++t) {
        const auto &stored = trees.value(t, *last);
        if (!stored) continue;
        const double v = PercentValue(*stored, type);
        if (v < 0 || v >= 100) continue;
        ++living;
        if (v > 25) ++over;
    }
    if (living > 0) f.shareOver25 = 100.0 * static_cast<double>(over) / static_cast<double>(living);
    const double z = stats::IntervalZ(level);
    f.trendYears = static_cast<int>(means.size());
    f.mannKendall = stats::MannKendallTest(means);
    f.senSlope = stats::SenSlope(yearMeans);
    if (f.mannKendall)
        if (const auto interval = stats::SenSlopeInterval(yearMeans, f.mannKendall->variance, z)) {
            f.senLo = interval->lo;
            f.senHi = interval->hi;
        }
    return f;
}

namespace {

// The bytes of the figures: a flag byte before each optional value, numbers in this machine's own
// representation (the processes that exchange them run the same program).
class FigureWriter
{
public:
    template <class T> void put(const T &value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        m_bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    template <class T> void put(const std::optional<T> &value)
    {
        put<char>(value ? 1 : 0);
        if (value) put(*value);
    }
    std::string take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

class FigureReader
{
public:
    explicit FigureReader(std::string_view bytes) : m_bytes(bytes) {}
    template <class T> void get(T &value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (m_bytes.size() < sizeof value) throw common::Error("The figures of a report row are cut short");
        std::memcpy(&value, m_bytes.data(), sizeof value);
        m_bytes.remove_prefix(sizeof value);
    }
    template <class T> void get(std::optional<T> &value)
    {
        char present = 0;
        get(present);
        value.reset();
        if (present) get(value.emplace());
    }
    void end() const
    {
        if (!m_bytes.empty()) throw common::Error("The figures of a report row have bytes left over");
    }

private:
    std::string_view m_bytes;
};

} // namespace

namespace {

void putFigures(FigureWriter &out, const ReportFigures &f)
{
    out.put(f.firstYear);
    out.put(f.lastYear);
    out.put(f.meanFirst);
    out.put(f.meanLast);
    out.put(f.shareOver25);
    out.put(f.deadLast);
    out.put<char>(f.mannKendall ? 1 : 0);
    if (f.mannKendall) {
        out.put(f.mannKendall->s);
        out.put(f.mannKendall->variance);
        out.put(f.mannKendall->z);
        out.put(f.mannKendall->p);
    }
    out.put(f.senSlope);
    out.put(f.homogeneityP);
    out.put(f.livingFirst);
    out.put(f.livingLast);
    out.put(f.trendYears);
    out.put(f.senLo);
    out.put(f.senHi);
    out.put(f.homogeneityChi2);
    out.put(f.homogeneityDf);
    out.put(f.homogeneityExactP);
}

ReportFigures getFigures(FigureReader &in)
{
    ReportFigures f;
    in.get(f.firstYear);
    in.get(f.lastYear);
    in.get(f.meanFirst);
    in.get(f.meanLast);
    in.get(f.shareOver25);
    in.get(f.deadLast);
    char trend = 0;
    in.get(trend);
    if (trend) {
        auto &mk = f.mannKendall.emplace();
        in.get(mk.s);
        in.get(mk.variance);
        in.get(mk.z);
        in.get(mk.p);
    }
    in.get(f.senSlope);
    in.get(f.homogeneityP);
    in.get(f.livingFirst);
    in.get(f.livingLast);
    in.get(f.trendYears);
    in.get(f.senLo);
    in.get(f.senHi);
    in.get(f.homogeneityChi2);
    in.get(f.homogeneityDf);
    in.get(f.homogeneityExactP);
    return f;
}

} // namespace

std::string EncodeReportFigures(const ReportFigures &f)
{
    FigureWriter out;
    putFigures(out, f);
    return out.take();
}

ReportFigures DecodeReportFigures(std::string_view bytes)
{
    FigureReader in(bytes);
    ReportFigures f = getFigures(in);
    in.end();
    return f;
}

std::string EncodePlotFigures(const PlotFigures &p)
{
    FigureWriter out;
    out.put(p.trees);
    putFigures(out, p.figures);
    return out.take();
}

PlotFigures DecodePlotFigures(std::string_view bytes)
{
    FigureReader in(bytes);
    PlotFigures p;
    in.get(p.trees);
    p.figures = getFigures(in);
    in.end();
    return p;
}

std::string ReportRun::uniqueName(const std::string &name, const std::string &extension)
{
    std::string safe = ModelPictureFile("", name, "", "").path;
    safe.pop_back(); // the "_" before the (empty) species
    if (safe.empty()) safe = "_";
    std::string candidate = safe + extension;
    for (int n = 2; !m_usedNames.insert(candidate).second; ++n)
        candidate = safe + "~" + std::to_string(n) + extension;
    return candidate;
}

ReportRun::ReportRun(TableSetup setup, ReportSettings settings, std::vector<SpeciesNameRow> names)
    : m_setup(std::move(setup)), m_settings(std::move(settings)), m_names(std::move(names))
{
}

ReportSummary ReportRun::execute(data::Query &trees, PlotSpeciesSelection &selection,
                                 ReportPictureMaker &maker, common::MessageSink &sink,
                                 common::Progress *progress)
{
    // The folder is flushed whole when it is put in place; its files need not wait for the disk each.
    const common::DeferredSync deferSync;
    const std::size_t count = start(selection);
    for (std::size_t p = 0; p < count; ++p) {
        if (progress && !progress->step(static_cast<int>(p), m_summary.plotCount, m_plots[p].name))
            return m_summary;
        listPlot(p, selection, trees, sink);
        writePlot(p, trees, maker, sink);
        m_summary.plotsDone = static_cast<int>(p) + 1;
    }
    finish(sink);
    if (progress) progress->step(m_summary.plotCount, m_summary.plotCount, "");
    return m_summary;
}

std::size_t ReportRun::start(PlotSpeciesSelection &selection)
{
    m_summary = {};
    m_rows.clear();
    m_plots.clear();
    m_trees.clear();
    m_listedHere.clear();
    m_usedNames.clear();
    m_species.clear();
    // A level out of range is refused before anything is written.
    stats::IntervalZ(m_settings.level);
    std::filesystem::create_directory(std::filesystem::path(m_settings.folder) / "plots");

    m_info = {};
    m_info.table = m_setup.tableFile;
    m_info.date = m_settings.date;
    m_info.version = m_settings.version;
    for (const auto &year : m_setup.years)
        m_info.years.push_back(year.year);
    const ModelSettings &model = m_settings.model;
    m_info.settings = "at least " + std::to_string(m_settings.minTrees) + " trees, interval " +
                      std::to_string(model.interval) + ", intervals at " +
                      common::formatGeneral(100 * m_settings.level, 6, 0) + " %, values as " +
                      (model.valueType == ValueType::Percent ? "per cent" : "damage classes") +
                      (model.band ? ", model curves with their " + BandName(model.band->level) + " (" +
                                        std::to_string(model.band->draws) + " draws)"
                                  : "") +
                      (m_setup.conditions.empty() ? "" : ", condition " + m_setup.conditions);

    for (auto &plot : selection.plots())
        m_plots.push_back({std::move(plot), {}, 0, 0, {}, {}});
    m_trees.resize(m_plots.size());
    m_listedHere.assign(m_plots.size(), 0);
    indexPositions();
    m_summary.plotCount = m_info.plots = static_cast<int>(m_plots.size());
    return m_plots.size();
}

void ReportRun::listPlot(std::size_t index, PlotSpeciesSelection &selection, data::Query &trees,
                         common::MessageSink &sink)
{
    Plot &plot = m_plots.at(index);
    PairMessages messages(sink, m_summary.warnings);
    const auto species = selection.selectPlot(index);
    // Every tree is read here once: the survey needs the pairs with few trees too.
    m_trees.at(index) = ReadSurveyPlot(plot.name, species, trees, m_setup.years);
    m_listedHere.at(index) = 1;
    plot.firstRow = m_rows.size();
    bool pageNamed = false;
    for (std::size_t s = 0; s < species.size(); ++s) {
        m_species.insert(species[s]);
        const long long count = selection.selectSpecies(s);
        m_info.trees += count;
        if (count < m_settings.minTrees) continue;
        messages.setPair(plot.name, species[s]);
        if (!pageNamed) {
            pageNamed = true;
            const std::string name = uniqueName(plot.name, ".html");
            if (FitsFileName(name))
                plot.page = "plots/" + name;
            else
                passOver(messages, "plot page");
        }
        ReportRow row;
        row.plot = plot.name;
        row.species = species[s];
        row.speciesName = SpeciesDisplayName(m_names, species[s]);
        row.trees = count;
        row.page = plot.page;
        // Without its page nobody would see the picture: it is not drawn either.
        if (!plot.page.empty()) {
            const std::string picture =
                uniqueName(ModelPictureFile("", plot.name, species[s], "").path, ".svg");
            if (FitsFileName(picture))
                row.picture = picture;
            else
                passOver(messages, "model picture");
        }
        m_rows.push_back(std::move(row));
    }
    plot.endRow = m_rows.size();
    // A plot on the map gets the figures of all its species, from the trees read here.
    if (!plot.page.empty() && positionOf(plot.name)) plot.species = species;
    m_summary.rows = static_cast<int>(m_rows.size());
    m_info.species = static_cast<int>(m_species.size());
}

void ReportRun::writePlot(std::size_t index, data::Query &trees, ReportPictureMaker &maker,
                          common::MessageSink &sink)
{
    Plot &plot = m_plots.at(index);
    // The trees of a species of the plot: as listPlot read them when it ran in this process (or in the
    // one this process was forked from); else read here, once.
    const bool listedHere = index < m_listedHere.size() && m_listedHere[index];
    const TreeValues none(m_setup.years.size());
    std::map<std::string, TreeValues> read;
    const auto treesOf = [&](const std::string &species) -> const TreeValues & {
        if (listedHere) {
            const SurveyPlot &listed = m_trees[index];
            const auto found = std::find(listed.species.begin(), listed.species.end(), species);
            return found == listed.species.end()
                       ? none
                       : listed.trees[static_cast<std::size_t>(found - listed.species.begin())];
        }
        auto found = read.find(species);
        if (found == read.end())
            found = read.emplace(species, ReadTreeValues(trees, plot.name, species, m_setup.years)).first;
        return found->second;
    };
    PairMessages messages(sink, m_summary.warnings);
    std::vector<PlotSection> sections;
    const ModelSettings &model = m_settings.model;
    for (std::size_t r = plot.firstRow; r < plot.endRow; ++r) {
        ReportRow &row = m_rows[r];
        messages.setPair(plot.name, row.species);
        const TreeValues &values = treesOf(row.species);
        const auto list = BuildTransitList(values, plot.name, m_setup.years, model.interval, model.valueType);
        YearSeries series = ComputeYearStatistics(values, model.valueType);
        const auto lines = ModelChartLines(list, series, m_setup.years, model, messages);
        row.figures = ComputeReportFigures(values, series, m_setup.years, model.valueType, m_settings.level);
        PlotSection section{&row, std::move(series), list ? *list : std::vector<TTransit>{}, std::nullopt,
                            list.has_value()};
        section.homogeneity = TestHomogeneity(section.transits, ExactP::WhenRough);
        if (section.homogeneity) {
            row.figures.homogeneityP = section.homogeneity->p;
            row.figures.homogeneityChi2 = section.homogeneity->chi2;
            row.figures.homogeneityDf = section.homogeneity->df;
            row.figures.homogeneityExactP = section.homogeneity->exactP;
        }
        if (!row.picture.empty())
            maker.savePicture(
                ModelChartTitle(m_settings.titlePlot, plot.name, m_settings.titleSpecies, row.speciesName),
                lines, m_settings.folder + "/plots/" + row.picture);
        sections.push_back(std::move(section));
    }
    if (!plot.species.empty()) {
        TreeValues all(m_setup.years.size());
        std::vector<StoredValue> tree(m_setup.years.size());
        for (const std::string &species : plot.species) {
            const TreeValues &values = treesOf(species);
            for (std::size_t t = 0; t < values.treeCount(); ++t) {
                for (std::size_t y = 0; y < tree.size(); ++y)
                    tree[y] = values.value(t, y);
                all.addTree(tree);
            }
        }
        const YearSeries series = ComputeYearStatistics(all, model.valueType);
        plot.figures =
            PlotFigures{static_cast<long long>(all.treeCount()),
                        ComputeReportFigures(all, series, m_setup.years, model.valueType, m_settings.level)};
    }
    if (sections.empty() || plot.page.empty()) return;
    common::writeFileWhole(m_settings.folder + "/" + plot.page,
                           PlotHtml(plot.name, sections, m_setup.years, model.interval, m_settings.level,
                                    model.band.has_value()));
}

void ReportRun::indexPositions()
{
    m_positionIndex.clear();
    if (m_settings.positions)
        for (std::size_t i = 0; i < m_settings.positions->plots.size(); ++i)
            m_positionIndex.emplace(m_settings.positions->plots[i].plot, i);
}

const data::PlotPosition *ReportRun::positionOf(const std::string &plot) const
{
    const auto found = m_positionIndex.find(plot);
    return found == m_positionIndex.end() ? nullptr : &m_settings.positions->plots[found->second];
}

PlotMap ReportRun::plotMap(common::MessageSink &sink) const
{
    PlotMap map;
    map.geographic = m_settings.positions->geographic;
    map.file = std::filesystem::path(m_settings.positionsFile).filename().string();
    std::set<std::string> listed;
    for (const Plot &plot : m_plots) {
        listed.insert(plot.name);
        const data::PlotPosition *position = positionOf(plot.name);
        if (plot.page.empty()) {
            map.withoutPage += position != nullptr;
        } else if (!position) {
            ++map.withoutPosition;
        } else if (plot.figures) {
            map.plots.push_back(
                {plot.name, position->x, position->y, plot.page, plot.figures->trees, plot.figures->figures});
        }
    }
    for (const data::PlotPosition &position : m_settings.positions->plots)
        if (!listed.count(position.plot)) map.notInTable.push_back(position.plot);
    if (!map.notInTable.empty())
        sink.warning(std::to_string(map.notInTable.size()) + " plots of " + m_settings.positionsFile +
                     " are not in the table (the first: " + common::escapeControls(map.notInTable.front()) +
                     "); they are left off the map");
    return map;
}

void ReportRun::finish(common::MessageSink &sink)
{
    const std::filesystem::path folder(m_settings.folder);
    std::optional<PlotMap> map;
    if (m_settings.positions) {
        map = plotMap(sink);
        if (!map->plots.empty()) {
            common::writeFileWhole((folder / kMapFile).string(), MapSvg(*map));
            if (map->geographic)
                common::writeFileWhole((folder / kGeoJsonFile).string(), PlotsGeoJson(*map));
            else
                common::writeFileWhole((folder / kPlotsXyFile).string(), PlotsXyCsv(*map));
        }
    }
    // The survey first, then the map of its plots, then the table of plots.
    std::vector<std::string> sections{writeSurvey()};
    if (map) sections.push_back(MapSectionHtml(*map));
    common::writeFileWhole((folder / "index.html").string(), IndexHtml(m_info, m_rows, sections));
    common::writeFileWhole((folder / "summary.csv").string(), SummaryCsv(m_rows));
    common::writeFileWhole((folder / kReportMarkerFile).string(),
                           ReportMarkerText(m_settings.version, m_settings.date));
}

std::string ReportRun::writeSurvey()
{
    SurveySettings settings;
    settings.valueType = m_settings.model.valueType;
    settings.level = m_settings.level;
    settings.minTrees = m_settings.minTrees;
    const SurveyOverview overview = EstimateSurveyOverview(m_trees, m_setup.years, settings);
    if (!overview.refused.empty()) return SurveySectionHtml(overview, {}, m_names);
    const std::filesystem::path folder(m_settings.folder);
    common::writeFileWhole((folder / kSurveyCsvFile).string(), SurveyYearsCsv(overview.years));
    common::writeFileWhole((folder / kSurveyTrendsCsvFile).string(), SurveyTrendsCsv(overview.trends));
    // The charts' names follow the rule of the plots' files, "all" standing for all species.
    const auto chartFile = [&](const std::string &kind, const std::string &species) {
        const std::string name =
            uniqueName(kSurveyChartPrefix + kind + "_" + (species == kAllSpecies ? "all" : species), ".svg");
        return FitsFileName(name) ? name : std::string();
    };
    std::vector<SurveyGroupCharts> charts;
    for (const SurveyTrendRow &trend : overview.trends) {
        SurveyGroupCharts group{trend.species, chartFile("years", trend.species),
                                chartFile("slopes", trend.species)};
        const std::string title = SurveyGroupName(m_names, trend.species);
        if (!group.yearsFile.empty()) {
            std::vector<SurveyYearRow> years;
            for (const SurveyYearRow &row : overview.years)
                if (row.species == trend.species) years.push_back(row);
            common::writeFileWhole((folder / group.yearsFile).string(),
                                   SurveyYearsSvg(title, years, settings.level, settings.share));
        }
        if (!group.slopesFile.empty())
            common::writeFileWhole(
                (folder / group.slopesFile).string(),
                SurveySlopesSvg(title + ": the plots' trends", trend.plotTrends, settings.level));
        charts.push_back(std::move(group));
    }
    return SurveySectionHtml(overview, charts, m_names);
}

void ReportRun::passOver(common::MessageSink &messages, const std::string &what)
{
    ++m_summary.passedOver;
    messages.warning("The " + what +
                     "'s file name would be longer than a file name may be; it was passed over");
}

} // namespace model
