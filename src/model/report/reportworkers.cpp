#include "model/report/reportworkers.h"

#include "common/error.h"
#include "common/fileio.h"
#include "common/messagesink.h"
#include "common/progress.h"
#include "common/replacingfile.h"
#include "data/treeselection.h"
#include "model/report/reportfolder.h"
#include "model/survey/survey.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

extern char **environ;

namespace model {

namespace {

// What a worker tells the process that started it, one frame at a time over its own pipe: a kind
// byte, the size of the rest as 4 bytes, and the rest.
enum class Frame : char {
    Message = 'm',     // the message kind's byte, then the text
    Figures = 'f',     // the row's index (8 bytes), then EncodeReportFigures
    PlotFigures = 'g', // the plot's index (8 bytes), then EncodePlotFigures: a plot on the map
    PlotDone = 'p',    // the plot's index (8 bytes): its page, pictures and figures are written
    Failed = 'e',      // the error's text; the worker ends after it
};

void sendFrame(int fd, Frame kind, std::string_view body)
{
    std::string frame(1, static_cast<char>(kind));
    const auto size = static_cast<std::uint32_t>(body.size());
    frame.append(reinterpret_cast<const char *>(&size), sizeof size);
    frame.append(body);
    // The parent has gone or closed the pipe: nobody would see the rest.
    if (!common::writeAll(fd, frame)) std::_Exit(1);
}

std::string indexBytes(std::size_t index)
{
    const auto value = static_cast<std::uint64_t>(index);
    return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

std::size_t indexOf(std::string_view bytes)
{
    std::uint64_t value = 0;
    if (bytes.size() < sizeof value) throw common::Error("A report worker sent a frame cut short");
    std::memcpy(&value, bytes.data(), sizeof value);
    return static_cast<std::size_t>(value);
}

// A worker's messages, sent to the parent that tells them.
class FrameSink final : public common::MessageSink
{
public:
    explicit FrameSink(int fd) : m_fd(fd) {}
    void message(common::MessageKind kind, const std::string &text) override
    {
        sendFrame(m_fd, Frame::Message, std::string(1, static_cast<char>(kind)) + text);
    }

private:
    int m_fd;
};

// The bytes of a job and a listing: numbers in this machine's own representation (both processes run
// the same program), texts after their length.
class JobWriter
{
public:
    template <class T> void put(const T &value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        m_bytes.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    void put(const std::string &text)
    {
        put(static_cast<std::uint64_t>(text.size()));
        m_bytes.append(text);
    }
    void put(const std::vector<std::string> &texts)
    {
        put(static_cast<std::uint64_t>(texts.size()));
        for (const std::string &text : texts)
            put(text);
    }
    std::string take() { return std::move(m_bytes); }

private:
    std::string m_bytes;
};

class JobReader
{
public:
    JobReader(std::string_view bytes, const char *what) : m_bytes(bytes), m_what(what) {}
    template <class T> T get()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        need(sizeof value);
        std::memcpy(&value, m_bytes.data(), sizeof value);
        m_bytes.remove_prefix(sizeof value);
        return value;
    }
    std::string text()
    {
        const auto size = get<std::uint64_t>();
        need(size);
        std::string value(m_bytes.substr(0, size));
        m_bytes.remove_prefix(size);
        return value;
    }
    std::vector<std::string> texts()
    {
        std::vector<std::string> values(count(sizeof(std::uint64_t)));
        for (std::string &value : values)
            value = text();
        return values;
    }
    // A number of items, each at least `itemSize` bytes long, checked against the bytes left.
    std::size_t count(std::size_t itemSize)
    {
        const auto n = get<std::uint64_t>();
        if (n > m_bytes.size() / itemSize) fail();
        return static_cast<std::size_t>(n);
    }
    void end() const
    {
        if (!m_bytes.empty()) fail();
    }
    [[noreturn]] void fail() const
    {
        throw common::Error(std::string("The report's ") + m_what + " is damaged");
    }

private:
    void need(std::uint64_t size) const
    {
        if (m_bytes.size() < size) fail();
    }
    std::string_view m_bytes;
    const char *m_what;
};

constexpr std::string_view kJobMagic = "Fenoris report job 1";

// The whole of a descriptor that holds a file of its own (read from its start, whatever its offset,
// which every worker shares) or a pipe.
std::string readWhole(int fd)
{
    std::string bytes;
    char buffer[65536];
    bool positioned = true;
    for (off_t offset = 0;;) {
        const ssize_t n =
            positioned ? ::pread(fd, buffer, sizeof buffer, offset) : ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == ESPIPE && positioned) {
            positioned = false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw common::Error(std::string("Cannot read the report's job: ") + std::strerror(errno));
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(n));
        offset += n;
    }
}

// A descriptor moved to 10 or above, close-on-exec: the numbers below are those the worker's own
// descriptors take.
int highDescriptor(int fd)
{
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    if (high < 0)
        throw common::Error(std::string("Cannot start a process to write the report: ") +
                            std::strerror(errno));
    return high;
}

} // namespace

std::string ReportRun::encodeListing() const
{
    JobWriter out;
    out.put(static_cast<std::uint64_t>(m_plots.size()));
    for (const Plot &plot : m_plots) {
        out.put(plot.name);
        out.put(plot.page);
        out.put(static_cast<std::uint64_t>(plot.firstRow));
        out.put(static_cast<std::uint64_t>(plot.endRow));
        out.put(plot.species);
    }
    out.put(static_cast<std::uint64_t>(m_rows.size()));
    for (const ReportRow &row : m_rows) {
        out.put(row.plot);
        out.put(row.species);
        out.put(row.speciesName);
        out.put(row.trees);
        out.put(row.page);
        out.put(row.picture);
    }
    return out.take();
}

void ReportRun::decodeListing(std::string_view bytes)
{
    JobReader in(bytes, "listing");
    std::vector<Plot> plots(in.count(5 * sizeof(std::uint64_t)));
    for (Plot &plot : plots) {
        plot.name = in.text();
        plot.page = in.text();
        plot.firstRow = in.get<std::uint64_t>();
        plot.endRow = in.get<std::uint64_t>();
        plot.species = in.texts();
    }
    std::vector<ReportRow> rows(in.count(6 * sizeof(std::uint64_t)));
    for (ReportRow &row : rows) {
        row.plot = in.text();
        row.species = in.text();
        row.speciesName = in.text();
        row.trees = in.get<long long>();
        row.page = in.text();
        row.picture = in.text();
    }
    in.end();
    for (const Plot &plot : plots)
        if (plot.firstRow > plot.endRow || plot.endRow > rows.size()) in.fail();
    m_plots = std::move(plots);
    m_rows = std::move(rows);
    indexPositions();
    m_summary = {};
    m_summary.plotCount = static_cast<int>(m_plots.size());
    m_summary.rows = static_cast<int>(m_rows.size());
}

std::string EncodeReportJob(const ReportJob &job)
{
    JobWriter out;
    out.put(std::string(kJobMagic));
    out.put(job.table);
    const TableSetup &setup = job.setup;
    out.put(setup.tableFile);
    for (const std::string *role : {&setup.roles.plot, &setup.roles.treeId, &setup.roles.species,
                                    &setup.roles.dbh, &setup.roles.height})
        out.put(*role);
    out.put(setup.conditions);
    out.put(static_cast<std::uint64_t>(setup.years.size()));
    for (const data::YearColumn &year : setup.years) {
        out.put(year.year);
        out.put(year.field);
    }
    const ReportSettings &settings = job.settings;
    out.put(settings.folder);
    out.put(settings.minTrees);
    out.put(static_cast<int>(settings.model.valueType));
    out.put(settings.model.interval);
    out.put(settings.model.maxDeads);
    out.put(settings.model.prcTreeFactor);
    out.put<char>(settings.model.band ? 1 : 0);
    if (settings.model.band) {
        out.put(settings.model.band->level);
        out.put(settings.model.band->draws);
        out.put(settings.model.band->seed);
    }
    out.put(settings.level);
    out.put(settings.titlePlot);
    out.put(settings.titleSpecies);
    out.put(settings.date);
    out.put(settings.version);
    out.put<char>(settings.positions ? 1 : 0);
    if (settings.positions) {
        out.put<char>(settings.positions->geographic ? 1 : 0);
        out.put(static_cast<std::uint64_t>(settings.positions->plots.size()));
        for (const data::PlotPosition &position : settings.positions->plots) {
            out.put(position.plot);
            out.put(position.x);
            out.put(position.y);
        }
    }
    out.put(settings.positionsFile);
    out.put(static_cast<std::uint64_t>(job.names.size()));
    for (const SpeciesNameRow &name : job.names) {
        out.put(name.code);
        out.put(name.name);
    }
    out.put(job.graphSettings);
    out.put(job.listing);
    return out.take();
}

ReportJob DecodeReportJob(std::string_view bytes)
{
    JobReader in(bytes, "job");
    if (in.text() != kJobMagic) in.fail();
    ReportJob job;
    job.table = in.text();
    TableSetup &setup = job.setup;
    setup.tableFile = in.text();
    for (std::string *role : {&setup.roles.plot, &setup.roles.treeId, &setup.roles.species, &setup.roles.dbh,
                              &setup.roles.height})
        *role = in.text();
    setup.conditions = in.text();
    setup.years.resize(in.count(sizeof(int) + sizeof(std::uint64_t)));
    for (data::YearColumn &year : setup.years) {
        year.year = in.get<int>();
        year.field = in.text();
    }
    ReportSettings &settings = job.settings;
    settings.folder = in.text();
    settings.minTrees = in.get<long long>();
    const int valueType = in.get<int>();
    if (valueType != static_cast<int>(ValueType::Percent) &&
        valueType != static_cast<int>(ValueType::DamageClasses))
        in.fail();
    settings.model.valueType = static_cast<ValueType>(valueType);
    settings.model.interval = in.get<int>();
    settings.model.maxDeads = in.get<double>();
    settings.model.prcTreeFactor = in.get<double>();
    if (in.get<char>()) {
        BandSettings band;
        band.level = in.get<double>();
        band.draws = in.get<int>();
        band.seed = in.get<std::uint64_t>();
        settings.model.band = band;
    }
    settings.level = in.get<double>();
    settings.titlePlot = in.text();
    settings.titleSpecies = in.text();
    settings.date = in.text();
    settings.version = in.text();
    if (in.get<char>()) {
        data::PlotPositions positions;
        positions.geographic = in.get<char>() != 0;
        positions.plots.resize(in.count(3 * sizeof(std::uint64_t)));
        for (data::PlotPosition &position : positions.plots) {
            position.plot = in.text();
            position.x = in.get<double>();
            position.y = in.get<double>();
        }
        settings.positions = std::move(positions);
    }
    settings.positionsFile = in.text();
    job.names.resize(in.count(2 * sizeof(std::uint64_t)));
    for (SpeciesNameRow &name : job.names) {
        name.code = in.text();
        name.name = in.text();
    }
    job.graphSettings = in.texts();
    job.listing = in.text();
    in.end();
    return job;
}

ReportWorkers::ReportWorkers(ReportRun &run, ReportWorkerStarter &starter, std::size_t jobs)
    : m_run(run), m_starter(starter), m_jobs(std::max<std::size_t>(jobs, 1))
{
}

ReportWorkers::~ReportWorkers()
{
    end();
}

void ReportWorkers::start(std::size_t count)
{
    for (std::size_t w = 0; w < count; ++w) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw common::Error(std::string("Cannot start a process to write the report: ") +
                                std::strerror(errno));
        std::vector<int> others{fds[0]};
        for (const Worker &worker : m_workers)
            others.push_back(worker.fd);
        pid_t pid = -1;
        try {
            pid = m_starter.start(w, count, fds[1], others);
        } catch (...) {
            ::close(fds[0]);
            ::close(fds[1]);
            throw;
        }
        ::close(fds[1]);
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        m_workers.push_back({pid, fds[0], {}, w, 0, {}});
    }
}

void ReportWorkers::readFrames(Worker &worker, common::MessageSink &sink)
{
    constexpr std::size_t head = 1 + sizeof(std::uint32_t);
    std::size_t used = 0;
    while (worker.pending.size() - used >= head) {
        std::uint32_t size = 0;
        std::memcpy(&size, worker.pending.data() + used + 1, sizeof size);
        if (worker.pending.size() - used < head + size) break;
        const auto kind = static_cast<Frame>(worker.pending[used]);
        const std::string_view body(worker.pending.data() + used + head, size);
        used += head + size;
        switch (kind) {
        case Frame::Message:
            if (body.empty()) throw common::Error("A report worker sent an empty message");
            sink.message(static_cast<common::MessageKind>(body[0]), std::string(body.substr(1)));
            break;
        case Frame::Figures:
            m_run.setFigures(indexOf(body), DecodeReportFigures(body.substr(sizeof(std::uint64_t))));
            break;
        case Frame::PlotFigures:
            m_run.setPlotFigures(indexOf(body), DecodePlotFigures(body.substr(sizeof(std::uint64_t))));
            break;
        case Frame::PlotDone:
            ++m_plotsDone;
            ++worker.plotsDone;
            break;
        case Frame::Failed:
            worker.failure = body;
            break;
        default:
            throw common::Error("A report worker sent a frame of an unknown kind");
        }
    }
    worker.pending.erase(0, used);
}

bool ReportWorkers::run(common::MessageSink &sink, common::Progress &progress)
{
    const std::size_t plots = m_run.plotCount();
    const int total = static_cast<int>(plots);
    start(std::min(plots, m_jobs));
    // Whatever ends the wait early (a cancel, a failed worker, a throwing progress) ends the workers
    // too, as the destructor does.
    for (std::size_t open = m_workers.size(); open > 0;) {
        if (!progress.step(static_cast<int>(m_plotsDone), total, "")) {
            end();
            return false;
        }
        std::vector<pollfd> polled;
        for (const Worker &worker : m_workers)
            if (worker.fd >= 0) polled.push_back({worker.fd, POLLIN, 0});
        // Woken twenty times a second: a window handles its events meanwhile, and a signal noted by
        // the progress ends the workers too.
        if (::poll(polled.data(), polled.size(), 50) < 0 && errno != EINTR)
            throw common::Error(std::string("Cannot wait for the report's workers: ") + std::strerror(errno));
        for (Worker &worker : m_workers) {
            if (worker.fd < 0) continue;
            char bytes[65536];
            ssize_t n;
            while ((n = ::read(worker.fd, bytes, sizeof bytes)) > 0)
                worker.pending.append(bytes, static_cast<std::size_t>(n));
            readFrames(worker, sink);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                throw common::Error(std::string("Cannot read from the report's workers: ") +
                                    std::strerror(errno));
            if (n != 0) continue;
            // The worker has ended: well only when it said all it had to and exited with 0.
            ::close(worker.fd);
            worker.fd = -1;
            --open;
            int status = 0;
            while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
            }
            worker.pid = -1;
            const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (exited && worker.pending.empty() && worker.failure.empty()) continue;
            // A cancel or Ctrl+C reaches the workers too: that is no failure of theirs.
            if (!progress.step(static_cast<int>(m_plotsDone), total, "")) {
                end();
                return false;
            }
            throw common::Error(failure(worker, status));
        }
    }
    if (m_plotsDone != plots)
        throw common::Error("The report's workers wrote " + std::to_string(m_plotsDone) + " of " +
                            std::to_string(plots) + " plots");
    progress.step(total, total, "");
    return true;
}

std::string ReportWorkers::failure(const Worker &worker, int status) const
{
    // A worker that said why passes its own message on.
    if (!worker.failure.empty()) return worker.failure;
    std::string text =
        "Report worker " + std::to_string(worker.first + 1) + " of " + std::to_string(m_workers.size());
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        const char *name = ::strsignal(signal);
        text += " was killed by signal " + std::to_string(signal) + " (" + (name ? name : "unknown") + ")";
    } else if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        text += " ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    } else {
        text += " ended in the middle of what it sent";
    }
    const std::size_t plot = worker.first + worker.plotsDone * m_workers.size();
    if (plot < m_run.plotCount())
        text += " while writing plot " + std::to_string(plot + 1) + " of " +
                std::to_string(m_run.plotCount()) + " (" + m_run.plotName(plot) + ")";
    return text;
}

void ReportWorkers::end()
{
    for (const Worker &worker : m_workers)
        if (worker.pid > 0) ::kill(worker.pid, SIGTERM);
    for (Worker &worker : m_workers) {
        if (worker.pid > 0)
            while (::waitpid(worker.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        if (worker.fd >= 0) ::close(worker.fd);
        worker = {};
    }
    m_workers.clear();
}

int WriteReportShare(ReportRun &run, const ReportTableCheck &table, std::size_t first, std::size_t step,
                     ReportPictureMaker &maker, int frames)
{
    try {
        // The folder is flushed whole when it is put in place: no file need wait for the disk.
        const common::DeferredSync deferSync;
        // The side files are not read again: the plots were listed with the setup of the run.
        Survey survey(table.table());
        table.check();
        const TableSetup &setup = run.setup();
        data::Query trees(survey.connection());
        data::prepareTreeQuery(trees, setup.tableFile, setup.roles, setup.conditions);
        FrameSink sink(frames);
        for (std::size_t p = first; p < run.plotCount(); p += step) {
            run.writePlot(p, trees, maker, sink);
            table.check();
            const auto [begin, end] = run.plotRows(p);
            for (std::size_t r = begin; r < end; ++r)
                sendFrame(frames, Frame::Figures, indexBytes(r) + EncodeReportFigures(run.rows()[r].figures));
            if (const auto &figures = run.plotFigures(p))
                sendFrame(frames, Frame::PlotFigures, indexBytes(p) + EncodePlotFigures(*figures));
            sendFrame(frames, Frame::PlotDone, indexBytes(p));
        }
    } catch (const std::exception &e) {
        sendFrame(frames, Frame::Failed, e.what());
        return 1;
    }
    return 0;
}

SpawnedReportWorkers::SpawnedReportWorkers(std::string program, std::vector<std::string> arguments,
                                           const std::string &job)
    : m_program(std::move(program)), m_arguments(std::move(arguments))
{
    std::string name = (std::filesystem::temp_directory_path() / "fenoris-report-job-XXXXXX").string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) throw common::Error(std::string("Cannot write the report's job: ") + std::strerror(errno));
    // Nobody but the workers, who have it open, reads the job.
    ::unlink(name.c_str());
    const bool written = common::writeAll(fd, job);
    const int error = errno;
    try {
        if (!written)
            throw common::Error(std::string("Cannot write the report's job: ") + std::strerror(error));
        m_job = highDescriptor(fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

SpawnedReportWorkers::~SpawnedReportWorkers()
{
    if (m_job >= 0) ::close(m_job);
}

pid_t SpawnedReportWorkers::start(std::size_t worker, std::size_t workers, int frames,
                                  const std::vector<int> &)
{
    std::vector<std::string> texts{m_program};
    texts.insert(texts.end(), m_arguments.begin(), m_arguments.end());
    texts.push_back(std::to_string(worker));
    texts.push_back(std::to_string(workers));
    std::vector<char *> argv;
    for (std::string &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    const int high = highDescriptor(frames);
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, m_job, 0);
    posix_spawn_file_actions_adddup2(&actions, high, kReportWorkerFrames);
    // The worker ends on SIGTERM and on a closed pipe, whatever this process does with them.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGPIPE, SIGCHLD})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, m_program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(high);
    if (error != 0)
        throw common::Error("Cannot start " + m_program + " to write the report: " + std::strerror(error));
    return pid;
}

int RunReportWorker(const std::string &first, const std::string &step, const ReportMakerFactory &makeMaker)
{
    std::size_t from = 0, every = 0;
    const auto number = [](const std::string &text, std::size_t &value) {
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size();
    };
    std::unique_ptr<ReportRun> run;
    std::unique_ptr<ReportPictureMaker> maker;
    std::optional<ReportTableCheck> table;
    try {
        if (!number(first, from) || !number(step, every) || every == 0 || from >= every)
            throw common::Error("A report worker needs its first plot and its step");
        ReportJob job = DecodeReportJob(readWhole(0));
        table.emplace(job.table);
        run =
            std::make_unique<ReportRun>(std::move(job.setup), std::move(job.settings), std::move(job.names));
        run->decodeListing(job.listing);
        maker = makeMaker(job.graphSettings);
    } catch (const std::exception &e) {
        std::cerr << e.what() << "\n";
        sendFrame(kReportWorkerFrames, Frame::Failed, e.what());
        return 1;
    }
    return WriteReportShare(*run, *table, from, every, *maker, kReportWorkerFrames);
}

} // namespace model
