// A report's plots written by worker processes on every core: the coordinator that starts them, shares
// the listed plots among them, passes their messages and figures on, tells the progress and ends them
// on a cancel, an error or a crash; and the workers' side. Each worker draws in its own main thread, as
// the charts must be drawn. `fenoris-cli report --jobs N` forks its workers before Qt is up; the window,
// which has Qt running, starts its own program in its worker mode with the listed run as a job.
#pragma once

#include "model/report/report.h"
#include "model/report/reportfolder.h"

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace common {
class MessageSink;
class Progress;
} // namespace common

namespace model {

// How a worker process comes to be. start() starts worker `worker` of `workers`, which writes plots
// worker, worker + workers, ... of the listing and sends its frames to the descriptor `frames` (the
// write end of its pipe, which the caller closes in this process afterwards). Every descriptor the
// coordinator opened is close-on-exec; `others` are those a forked worker must close itself. Returns
// the process id; throws common::Error.
class ReportWorkerStarter
{
public:
    virtual ~ReportWorkerStarter() = default;
    virtual pid_t start(std::size_t worker, std::size_t workers, int frames,
                        const std::vector<int> &others) = 0;
};

// The plots of a listed report (ReportRun::start and listPlot of every plot done) written by `jobs`
// workers (at most one per plot). Only this process writes index.html and summary.csv (finish), once
// every worker has ended well.
class ReportWorkers
{
public:
    ReportWorkers(ReportRun &run, ReportWorkerStarter &starter, std::size_t jobs);
    // Ends the workers still running (SIGTERM) and waits for them.
    ~ReportWorkers();
    ReportWorkers(const ReportWorkers &) = delete;
    ReportWorkers &operator=(const ReportWorkers &) = delete;

    // Starts the workers and waits for them, passing their messages to sink and their figures to the
    // run, and telling progress the plots written at least twenty times a second (so that a window
    // stays responsive). Returns true when every plot was written; false when progress cancelled, with
    // the workers ended. A worker that fails throws common::Error with its message, or with what ended
    // it (a signal, an exit status) and the plot it was writing; progress is asked first, so that a
    // cancel or an interruption (which it may throw) that reached the workers too is told as such.
    bool run(common::MessageSink &sink, common::Progress &progress);

    int plotsDone() const { return static_cast<int>(m_plotsDone); }

private:
    struct Worker
    {
        pid_t pid = -1;
        int fd = -1; // the reading end of its pipe; -1 once it closed
        std::string pending;
        std::size_t first = 0;     // its first plot; it writes every workers-th from there
        std::size_t plotsDone = 0; // plots it has said it wrote
        std::string failure;       // the message it ended with, when it said one
    };
    void start(std::size_t count);
    void readFrames(Worker &worker, common::MessageSink &sink);
    std::string failure(const Worker &worker, int status) const;
    void end();

    ReportRun &m_run;
    ReportWorkerStarter &m_starter;
    std::size_t m_jobs;
    std::vector<Worker> m_workers;
    std::size_t m_plotsDone = 0;
};

// The worker's side: writes plots first, first + step, ... of the listed run from the table (opened
// anew: a connection of the engine is not shared between processes), drawing with maker, and sends
// their messages and figures, and each plot's end, as frames to `frames`. The table must stay the
// file `table` noted. An error is sent as the last frame; returns the exit status for the worker (0
// when all was written). A pipe the parent closed ends the process at once.
int WriteReportShare(ReportRun &run, const ReportTableCheck &table, std::size_t first, std::size_t step,
                     ReportPictureMaker &maker, int frames);

// A worker started as a program of its own: its job is a listed run with all it needs, sent on its
// standard input; it sends its frames to descriptor kReportWorkerFrames.
struct ReportJob
{
    std::string table; // the path of the table
    TableSetup setup;
    ReportSettings settings;
    std::vector<SpeciesNameRow> names;
    std::vector<std::string> graphSettings; // the lines of the model pictures' Graph.ini
    std::string listing;                    // ReportRun::encodeListing
};
inline constexpr int kReportWorkerFrames = 3;

std::string EncodeReportJob(const ReportJob &job);
// Throws common::Error for bytes that are not a job of this program.
ReportJob DecodeReportJob(std::string_view bytes);

// Starts `program` with `arguments` followed by the worker's first plot and step for each worker, the
// job on its standard input (a file of its own, removed already) and its frames on descriptor
// kReportWorkerFrames; standard output and error are this process's.
class SpawnedReportWorkers final : public ReportWorkerStarter
{
public:
    // Throws common::Error when the job's file cannot be written.
    SpawnedReportWorkers(std::string program, std::vector<std::string> arguments, const std::string &job);
    ~SpawnedReportWorkers() override;
    SpawnedReportWorkers(const SpawnedReportWorkers &) = delete;
    SpawnedReportWorkers &operator=(const SpawnedReportWorkers &) = delete;
    pid_t start(std::size_t worker, std::size_t workers, int frames, const std::vector<int> &others) override;

private:
    std::string m_program;
    std::vector<std::string> m_arguments;
    int m_job = -1;
};

// The worker program's whole run after its arguments `first` and `step` (decimal texts): reads the job
// from standard input and writes its share (WriteReportShare), drawing with the maker made for the
// job's Graph.ini lines. Returns the exit status; what fails before the share begins is told on
// standard error too.
using ReportMakerFactory =
    std::function<std::unique_ptr<ReportPictureMaker>(const std::vector<std::string> &)>;
int RunReportWorker(const std::string &first, const std::string &step, const ReportMakerFactory &makeMaker);

} // namespace model
