// "Survey report": the report folder of `fenoris-cli report` made from the window, with the
// progress window's Cancel, and the browser offered at the end.
#include "app/batchruns.h"

#include "app/modelpage.h"

#include "charts/chart.h"
#include "charts/modelchart.h"
#include "charts/picturewriter.h"
#include "common/error.h"
#include "common/replacingfile.h"
#include "common/replacingfolder.h"
#include "data/plotpositions.h"
#include "data/treeselection.h"
#include "model/pictures/modelpictures.h"
#include "model/report/report.h"
#include "model/report/reportfolder.h"
#include "model/report/reportworkers.h"
#include "model/survey/runinputs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace app {

namespace {

// The model pictures drawn on a chart of their own, as `report` draws them: the model page keeps
// what the user has on it.
class ReportPictures final : public model::ReportPictureMaker
{
public:
    explicit ReportPictures(const std::vector<std::string> &graphSettings) : m_graphSettings(graphSettings)
    {
        charts::setupModelChart(m_chart);
        m_chart.resize(charts::modelPictureSize());
    }

    void savePicture(const std::string &title, const std::vector<model::ChartLine> &lines,
                     const std::string &file) override
    {
        std::vector<std::string> settings = m_graphSettings;
        charts::drawModelPicture(m_chart, {QString::fromStdString(title)}, lines, settings);
        charts::writeChartPicture(m_chart, QFile::decodeName(file.c_str()), m_chart.size());
    }

private:
    std::vector<std::string> m_graphSettings;
    charts::Chart m_chart;
};

// The warnings of the run listed in the progress window while it runs and kept for the end; the
// other messages are told as ever.
class ReportMessages final : public common::MessageSink
{
public:
    ReportMessages(common::MessageSink &others, common::Progress *progress)
        : m_others(others), m_progress(progress)
    {
    }

    void message(common::MessageKind kind, const std::string &text) override
    {
        if (kind != common::MessageKind::Warning) {
            m_others.message(kind, text);
            return;
        }
        if (m_progress) m_progress->note(text);
        m_warnings << QString::fromStdString(text);
    }

    const QStringList &warnings() const { return m_warnings; }

private:
    common::MessageSink &m_others;
    common::Progress *m_progress;
    QStringList m_warnings;
};

constexpr const char *kReportFolderCaption = "Folder for the survey report";

} // namespace

void BatchRuns::setReportWorkers(int jobs, std::filesystem::path program)
{
    m_reportJobs = jobs;
    m_reportWorker = std::move(program);
}

int runReportWorker(const std::string &first, const std::string &step)
{
    return model::RunReportWorker(first, step, [](const std::vector<std::string> &graphSettings) {
        return std::make_unique<ReportPictures>(graphSettings);
    });
}

void BatchRuns::BtnReportClick()
{
    const auto chosen = m_dialogs.folder(
        kReportFolderCaption, QFile::decodeName(model::WithTrailingSeparator(m_state.dataDir()).c_str()));
    if (!chosen) return;
    // The report gets a folder of its own in the one chosen, so that no folder the user picked is
    // ever replaced by it.
    const QString target = QDir(*chosen).filePath(
        QFileInfo(QString::fromStdString(m_state.tableFile())).completeBaseName() + "_report");
    const std::string targetPath = QFile::encodeName(target).toStdString();
    const std::string table = m_state.dataDir() + m_state.tableFile();
    const bool exists = QFileInfo::exists(target);
    // A folder that is no report of this program is refused before the question: nobody could agree
    // to lose what it holds by answering Yes.
    if (exists) model::CheckReplaceableReport(targetPath, table);
    if (exists && m_dialogs.message(MessageKind::Confirmation,
                                    QString("The folder %1 exists. Replace it with the new report?")
                                        .arg(QDir::toNativeSeparators(target)),
                                    Button::Yes | Button::No) != Button::Yes)
        return;

    const model::TableSetup setup{m_state.tableFile(), m_state.fieldRoles(), m_state.conditions(),
                                  m_state.yearList()};
    model::ReportSettings settings;
    settings.model = m_modelPage.modelChartSettings();
    settings.titlePlot = m_state.TitlePlot;
    settings.titleSpecies = m_state.TitleSpecies;
    settings.positionsFile = data::positionsSideFile(m_state.dataDir(), m_state.tableFile());
    // Noted before anything of the table is read; checked again before the report is put in place.
    const model::ReportTableCheck tableCheck(table);
    model::RequireRole(m_state.fieldRoles().species, "Species");
    // The names the batch run's settings dialog keeps beside the table, when it has kept any.
    auto names = model::TableSpeciesNames(m_state.Survey.connection(), setup,
                                          model::SpeciesNamesBeside(m_state.dataDir()), m_sink);

    common::ReplacingFolder folder(targetPath, exists, [&table](const std::string &folderPath) {
        model::CheckReplaceableReport(folderPath, table);
    });
    settings.folder = folder.path();
    // A positions file that cannot be read is listed with the run's warnings: the report has no map.
    ReportMessages positionMessages(m_sink, nullptr);
    settings.positions = model::ReadReportPositions(settings.positionsFile, positionMessages);
    data::Query trees(m_state.Survey.connection());
    data::prepareTreeQuery(trees, setup.tableFile, setup.roles, setup.conditions);
    data::Query plots(m_state.Survey.connection());
    model::QuerySelection selection(plots, setup);
    model::ReportRun run(setup, settings, names);
    model::ReportSummary summary;
    QStringList warnings;
    // The band costs time: the progress says it is drawn.
    const QString caption =
        settings.model.band ? QString("Survey report with the %1")
                                  .arg(QString::fromStdString(model::BandName(settings.model.band->level)))
                            : QString("Survey report");
    if (m_reportJobs <= 1 || m_reportWorker.empty()) {
        ReportPictures pictures(m_state.GraphSettings);
        const auto progress = m_dialogs.progress(caption);
        ReportMessages messages(m_sink, progress.get());
        summary = run.execute(trees, selection, pictures, messages, progress.get());
        warnings = positionMessages.warnings() + messages.warnings();
    } else {
        // The plots are listed here, in order, which names their files; the workers write them, each
        // in a process of its own with its own chart, while this one keeps the window answering.
        const common::DeferredSync deferSync;
        const std::size_t count = run.start(selection);
        {
            const auto progress = m_dialogs.progress(caption, "Listing plot");
            ReportMessages messages(m_sink, progress.get());
            for (std::size_t p = 0; p < count; ++p) {
                if (!progress->step(static_cast<int>(p), static_cast<int>(count), run.plotName(p))) {
                    m_dialogs.information("The report was cancelled while its plots were listed; nothing "
                                          "was written.");
                    return;
                }
                run.listPlot(p, selection, trees, messages);
            }
            progress->step(static_cast<int>(count), static_cast<int>(count), "");
            warnings = positionMessages.warnings() + messages.warnings();
        }
        const model::ReportJob job{
            table, setup, settings, std::move(names), m_state.GraphSettings, run.encodeListing()};
        model::SpawnedReportWorkers starter(m_reportWorker.string(), {kReportWorkerOption},
                                            model::EncodeReportJob(job));
        model::ReportWorkers workers(run, starter, static_cast<std::size_t>(m_reportJobs));
        const auto progress = m_dialogs.progress(caption);
        ReportMessages messages(m_sink, progress.get());
        const bool written = workers.run(messages, *progress);
        summary = run.summary();
        // Cancelled: the workers are ended, and the plot after the last one written is named.
        summary.plotsDone =
            written ? summary.plotCount : std::min(workers.plotsDone(), summary.plotCount - 1);
        if (written) run.finish(messages);
        warnings += messages.warnings();
    }
    if (summary.plotsDone < summary.plotCount) {
        // The folder made so far goes with `folder`; what was there before stays.
        m_dialogs.information(QString("The report was cancelled at plot %1 of %2; nothing was written.")
                                  .arg(summary.plotsDone + 1)
                                  .arg(summary.plotCount));
        return;
    }
    tableCheck.check();
    folder.commit();

    QString text = QString("The report is in %1: %2 plots and species of %3 plots.")
                       .arg(QDir::toNativeSeparators(target))
                       .arg(summary.rows)
                       .arg(summary.plotCount);
    if (settings.model.band)
        text += QString("\nThe model curves are drawn with their %1.")
                    .arg(QString::fromStdString(model::BandName(settings.model.band->level)));
    if (!warnings.isEmpty()) text += QString("\n%1 warnings, listed under the details.").arg(warnings.size());
    text += "\nOpen it in your browser?";
    if (m_dialogs
            .message(MessageKind::Confirmation, text, Button::Yes | Button::No, {{}, warnings.join('\n')})
            .button == Button::Yes) {
        const QString index = QDir(target).filePath("index.html");
        if (!m_dialogs.openAddress(QUrl::fromLocalFile(index).toString()))
            m_dialogs.warning("No browser could be started for " + QDir::toNativeSeparators(index));
    }
}

} // namespace app
