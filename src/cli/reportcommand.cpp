// fenoris-cli report: a folder with an index of every plot and species with enough trees, a page per
// plot with its model pictures and yearly statistics, and summary.csv, written whole.
#include "cli/commands.h"
#include "cli/commandsupport.h"
#include "cli/interrupt.h"
#include "cli/options.h"
#include "cli/pictures.h"
#include "cli/terminalprogress.h"

#include "common/consolesink.h"
#include "common/error.h"
#include "common/fileio.h"
#include "common/replacingfile.h"
#include "common/replacingfolder.h"
#include "data/plotpositions.h"
#include "data/treeselection.h"
#include "model/pictures/modelpictures.h"
#include "model/report/report.h"
#include "model/report/reportfolder.h"
#include "model/report/reportworkers.h"
#include "model/survey/survey.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <ostream>
#include <thread>
#include <unistd.h>

namespace cli {

namespace {

struct Request
{
    std::string table, out, conditions, speciesNames, graphIni, settings;
    long long minTrees = 10;
    double level = model::kDefaultIntervalLevel;
    int jobs = 1;
    model::ModelSettings model;
    bool overwrite = false;
};

Request readRequest(const Options &options, common::MessageSink &sink)
{
    Request request;
    request.table = options.positional().at(0);
    request.out = options.value("out");
    // "DIR/" is the folder DIR, not a folder to make inside it.
    while (request.out.size() > 1 && request.out.back() == '/')
        request.out.pop_back();
    request.minTrees = options.intValue("min-trees", 10);
    if (request.minTrees < 1 || request.minTrees > 9999)
        throw common::Error("--min-trees must be from 1 to 9999");
    request.model = settingsOptions(options, request.table, sink);
    request.level = levelOption(options);
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    request.jobs = options.intValue("jobs", cores > 0 ? cores : 1);
    if (request.jobs < 1 || request.jobs > 256) throw common::Error("--jobs must be from 1 to 256");
    request.conditions = options.value("conditions");
    request.speciesNames = options.value("species-names");
    request.graphIni = options.value("graph-ini");
    request.settings = options.value("settings");
    request.overwrite = options.has("overwrite");
    return request;
}

// The model pictures drawn as SVG on the chart of `models --type .svg`, in this process. The chart
// component is brought up with the first picture: a process that shares the plots between workers
// never draws, and each worker (forked before anything brought Qt up) brings up its own.
class ReportPictures final : public model::ReportPictureMaker
{
public:
    ReportPictures(std::vector<std::string> graphSettings, ChartLook look)
    {
        m_picture.graphSettings = std::move(graphSettings);
        m_picture.look = std::move(look);
    }

    void savePicture(const std::string &title, const std::vector<model::ChartLine> &lines,
                     const std::string &file) override
    {
        if (!m_writer) m_writer = pictureWriters().modelSession();
        m_picture.title = title;
        m_picture.lines = lines;
        m_writer(m_picture, file, PictureSize{});
    }

private:
    ModelPictureWriter m_writer;
    ModelPicture m_picture;
};

// Workers forked from this process before Qt is up, each with the listed run as this process has
// it; each brings up its own Qt with its first picture.
class ForkedWorkers final : public model::ReportWorkerStarter
{
public:
    ForkedWorkers(model::ReportRun &run, ReportPictures &pictures, const model::ReportTableCheck &table)
        : m_run(run), m_pictures(pictures), m_table(table)
    {
    }

    pid_t start(std::size_t worker, std::size_t workers, int frames, const std::vector<int> &others) override
    {
        std::cout.flush();
        std::cerr.flush();
        const pid_t pid = ::fork();
        if (pid < 0)
            throw common::Error(std::string("Cannot start a process to write the report: ") +
                                std::strerror(errno));
        if (pid > 0) return pid;
        // The pipes of the other workers are the parent's business only.
        for (const int fd : others)
            ::close(fd);
        // The worker ends as any program does on Ctrl+C; the parent tells how far the report got.
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
        const int status = model::WriteReportShare(m_run, m_table, worker, workers, m_pictures, frames);
        // Nothing of the parent's (its database, its streams' buffers) may be closed or flushed twice.
        std::_Exit(status);
    }

private:
    model::ReportRun &m_run;
    ReportPictures &m_pictures;
    const model::ReportTableCheck &m_table;
};

} // namespace

int runReport(const Args &args, std::ostream &out, std::ostream &err)
{
    // Noted from the start, so that a Ctrl+C while the table is opened stops the run too.
    const InterruptWatch interrupts;
    common::ConsoleSink sink(err);
    Request request;
    try {
        Options options(args,
                        {"out", "min-trees", "interval", "level", "share", "value-type", "conditions",
                         "species-names", "jobs", "graph-ini", "settings"},
                        {"overwrite"});
        if (options.positional().size() != 1 || !options.has("out") || options.value("out").empty()) {
            err << usage("report");
            return 2;
        }
        request = readRequest(options, sink);
    } catch (const common::Error &e) {
        // A refused option or value: exit status 1, as in every command.
        err << e.what() << "\n";
        return 1;
    }
    if (!canDrawModelPictures(err)) return 2;

    // A refused settings file ends the command before the table is opened, as for `models`.
    ChartLook look = readChartLook(request.settings);
    // Noted before the table is opened: the check at the end then covers every read of it.
    const model::ReportTableCheck tableCheck(request.table);
    SelectedTrees trees(request.table, request.conditions);
    model::Survey &table = *trees.survey;
    auto names = speciesNameRows(table, request.speciesNames, sink);
    std::vector<std::string> graphSettings = readGraphIni(request.graphIni, request.model);
    // As `mkdir -p` would for the folder above the report, once the table has opened.
    const std::filesystem::path parent = std::filesystem::path(request.out).parent_path();
    if (!parent.empty()) model::CreateDirectories(parent.string());
    common::ReplacingFolder folder(request.out, request.overwrite, [&](const std::string &target) {
        model::CheckReplaceableReport(target, request.table);
    });

    model::ReportSettings settings;
    settings.folder = folder.path();
    settings.minTrees = request.minTrees;
    settings.model = request.model;
    settings.level = request.level;
    const std::filesystem::path tablePath(request.table);
    settings.positionsFile =
        data::positionsSideFile(tablePath.has_parent_path() ? tablePath.parent_path().string() + "/" : "",
                                tablePath.filename().string());
    settings.positions = model::ReadReportPositions(settings.positionsFile, sink);
    model::ReportRun run(table.setup(), settings, std::move(names));
    data::Query query(table.connection());
    model::QuerySelection selection(query, table.setup());
    ReportPictures pictures(std::move(graphSettings), std::move(look));

    {
        TerminalProgress progress(err, TerminalProgress::watched(err));
        const std::optional<Interrupted> interrupted = progress.runInterruptible([&] {
            if (request.jobs == 1) {
                run.execute(trees.query, selection, pictures, sink, &progress);
                return;
            }
            // The plots are listed here, in order, which names their files; the workers write them.
            const common::DeferredSync deferSync;
            const std::size_t count = run.start(selection);
            progress.setUnit("listing plot");
            for (std::size_t p = 0; p < count; ++p) {
                progress.step(static_cast<int>(p), static_cast<int>(count), run.plotName(p));
                run.listPlot(p, selection, trees.query, sink);
            }
            progress.setUnit("plot");
            ForkedWorkers starter(run, pictures, tableCheck);
            model::ReportWorkers(run, starter, static_cast<std::size_t>(request.jobs)).run(sink, progress);
            run.finish(sink);
        });
        if (interrupted) {
            if (interrupted->total == 0)
                err << "Report interrupted while the plots were listed";
            else
                err << "Report interrupted at plot " << interrupted->done + 1 << " of " << interrupted->total;
            err << "; " << request.out << " was left as it was\n";
            return 128 + interrupted->signal;
        }
    }
    tableCheck.check();
    folder.commit();
    out << "Report written to " << request.out << ": " << run.rows().size() << " plots and species of "
        << run.plotCount() << " plots\n";
    return 0;
}

} // namespace cli
