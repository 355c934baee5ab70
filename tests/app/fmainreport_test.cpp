// "Survey report": the folder asked for, the report the command writes, the browser offered with its
// question, an existing report replaced only when the user agrees, and Cancel leaving nothing.
#include "controls.h"
#include "mainwindowtest.h"
#include "model/fixturetable.h"

#include <QPushButton>
#include <QUrl>

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <regex>

namespace apptest {
namespace {

class SurveyReportTest : public MainWindowTest
{
protected:
    // A1 has 12 trees of SM and 4 of BK (too few), B2 10 of SM.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        std::vector<fixture::Tree> trees;
        fixture::addTrees(trees, 6, "A1", "SM", {20, 40, 60});
        fixture::addTrees(trees, 6, "A1", "SM", {20, 20, 40});
        fixture::addTrees(trees, 4, "A1", "BK", {20, 20, 20});
        fixture::addTrees(trees, 10, "B2", "SM", {10, 30, 30});
        startOn(fixture::writeTable(dataDir, "trees.dbf", {{"D1995", 1995}, {"D1996", 1996}, {"D1997", 1997}},
                                    trees));
        mainPage()->BtnSetOKClick();
        fs::create_directories(outDir);
    }

    void expectFolder() { dialogs.expectFolder("Folder for the survey report", q(dataDir) + "/", q(outDir)); }

    void expectReplace(app::Button answer)
    {
        dialogs.expectMessage(MessageKind::Confirmation,
                              "The folder " + q(report) + " exists. Replace it with the new report?",
                              Button::Yes | Button::No, answer);
    }

    void expectOpenQuestion(app::Button answer)
    {
        dialogs.expectMessage(MessageKind::Confirmation,
                              "The report is in " + q(report) +
                                  ": 2 plots and species of 2 plots.\nOpen it in your browser?",
                              Button::Yes | Button::No, answer);
    }

    void click()
    {
        QPushButton *button = control<QPushButton>(form.get(), "BtnReport");
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        button->click();
        EXPECT_EQ(dialogs.pending(), 0u);
        EXPECT_TRUE(button->isEnabled());
    }

    fs::path outDir = temp / "out";
    fs::path report = outDir / "trees_report";
};

// The button writes what `fenoris-cli report` writes for the table, and Yes opens the index.
TEST_F(SurveyReportTest, WritesTheCommandsReportAndOpensItOnRequest)
{
    expectFolder();
    std::vector<std::string> steps;
    dialogs.expectProgress("Survey report", [&](int done, int total, const std::string &current) {
        steps.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + current);
        return true;
    });
    expectOpenQuestion(Button::Yes);
    click();
    EXPECT_EQ(steps, (std::vector<std::string>{"0/2 A1", "1/2 B2", "2/2 "}));
    EXPECT_EQ(dialogs.openedAddresses(),
              std::vector<QString>{QUrl::fromLocalFile(q(report / "index.html")).toString()});
    EXPECT_EQ(testsupport::namesIn(outDir), std::vector<std::string>{"trees_report"});
    EXPECT_EQ(testsupport::namesIn(report / "plots"),
              (std::vector<std::string>{"A1.html", "A1_SM.svg", "B2.html", "B2_SM.svg"}));

    const fs::path cli = temp / "cli";
    ASSERT_EQ(testsupport::runCli("report '" + (dataDir / "trees.dbf").string() + "' --out '" + cli.string() +
                                  "' --jobs 1")
                  .status,
              0);
    for (const char *file : {"summary.csv", "survey.csv", "survey_trends.csv", "survey_years_all.svg",
                             "survey_slopes_SM.svg", "plots/A1.html", "plots/B2.html"})
        EXPECT_EQ(readBytes(report / file), readBytes(cli / file)) << file;
    EXPECT_NE(
        readBytes(report / "plots" / "A1.html").find("<tbody><tr><th colspan=\"9\">1995–1996, 12 trees\n"),
        std::string::npos);
}

// With the plots' positions beside the table the window's report has the map the command draws (its
// worker processes sending the plots' figures back), and a plot of the positions that the table does
// not hold is listed with the warnings.
TEST_F(SurveyReportTest, DrawsTheMapOfThePlotsAsTheCommandDoes)
{
    const fs::path positions = dataDir / "trees.xy.csv";
    writeBytes(positions, "plot,x,y\r\nA1,100,200\r\nB2,400,600\r\nZ9,0,0\r\n");
    expectFolder();
    dialogs.expectProgress("Survey report", {});
    dialogs.expectMessage(
        MessageKind::Confirmation,
        "The report is in " + q(report) +
            ": 2 plots and species of 2 plots.\n1 warnings, listed under the details.\nOpen "
            "it in your browser?",
        Button::Yes | Button::No,
        {{},
         "1 plots of " + q(positions) +
             " are not in the table (the first: Z9); they are "
             "left off the map"},
        {Button::No, false});
    click();
    const fs::path cli = temp / "cli";
    ASSERT_EQ(testsupport::runCli("report '" + (dataDir / "trees.dbf").string() + "' --out '" + cli.string() +
                                  "' --jobs 2")
                  .status,
              0);
    EXPECT_EQ(readBytes(report / "plots_xy.csv"), readBytes(cli / "plots_xy.csv"));
    EXPECT_EQ(readBytes(report / "map.svg"), readBytes(cli / "map.svg"));
    EXPECT_NE(readBytes(report / "index.html").find(readBytes(report / "map.svg")), std::string::npos);
    EXPECT_NE(readBytes(report / "plots_xy.csv").find("\nB2,400,600,plots/B2.html,10,1995,1997,"),
              std::string::npos);
}

// A folder that holds anything but a report is refused before any question and left as it was. An
// existing report (or an empty folder) is replaced only after Yes; Cancel during the run leaves it as
// it was, with no temporary folder beside it; No to the browser opens nothing.
TEST_F(SurveyReportTest, ReplacesOnlyAReportAndOnlyWhenAskedAndCancelLeavesIt)
{
    fs::create_directories(report);
    writeBytes(report / "mine.txt", "kept");
    expectFolder();
    dialogs.expectMessage(MessageKind::Error,
                          "Cannot replace the folder " + q(report) +
                              ": it holds mine.txt, which a report does not write",
                          Button::Ok);
    click();
    EXPECT_EQ(testsupport::namesIn(outDir), std::vector<std::string>{"trees_report"});
    EXPECT_EQ(testsupport::namesIn(report), std::vector<std::string>{"mine.txt"});
    fs::remove(report / "mine.txt");

    expectFolder();
    expectReplace(Button::No);
    click();

    expectFolder();
    expectReplace(Button::Yes);
    dialogs.expectProgress("Survey report", [](int done, int, const std::string &) { return done == 0; });
    dialogs.expectMessage(MessageKind::Information,
                          "The report was cancelled at plot 2 of 2; nothing was written.", Button::Ok);
    click();
    EXPECT_EQ(testsupport::namesIn(outDir), std::vector<std::string>{"trees_report"});
    EXPECT_TRUE(testsupport::namesIn(report).empty());

    // The report written, then written again over itself.
    const std::vector<std::string> written{".fenoris-report",
                                           "index.html",
                                           "plots",
                                           "summary.csv",
                                           "survey.csv",
                                           "survey_slopes_BK.svg",
                                           "survey_slopes_SM.svg",
                                           "survey_slopes_all.svg",
                                           "survey_trends.csv",
                                           "survey_years_BK.svg",
                                           "survey_years_SM.svg",
                                           "survey_years_all.svg"};
    for (int run = 0; run < 2; ++run) {
        expectFolder();
        expectReplace(Button::Yes);
        dialogs.expectProgress("Survey report");
        expectOpenQuestion(Button::No);
        click();
        EXPECT_TRUE(dialogs.openedAddresses().empty());
        EXPECT_EQ(testsupport::namesIn(outDir), std::vector<std::string>{"trees_report"});
        EXPECT_EQ(testsupport::namesIn(report), written);
    }

    // Cancel in the folder dialog asks nothing more.
    dialogs.expectFolder("Folder for the survey report", q(dataDir) + "/", std::nullopt);
    click();
}

// With the band on, the progress window, the closing question and the index say so, with its level.
TEST_F(SurveyReportTest, SaysWhenThePicturesCarryTheBand)
{
    form->state().GraphSettings = {"BandOn=1", "BandLevel=0.9"};
    expectFolder();
    dialogs.expectProgress("Survey report with the 90 % band");
    dialogs.expectMessage(MessageKind::Confirmation,
                          "The report is in " + q(report) +
                              ": 2 plots and species of 2 plots.\nThe model curves are drawn with their 90 % "
                              "band.\nOpen it in your browser?",
                          Button::Yes | Button::No, Button::No);
    click();
    EXPECT_NE(readBytes(report / "index.html").find("model curves with their 90 % band (500 draws)"),
              std::string::npos);
}

// Every file of a report folder, by its path in the folder, with the time the report was made (at the
// minute) taken out.
std::map<std::string, std::string> reportFiles(const fs::path &folder)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = std::regex_replace(
                readBytes(entry.path()), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d)"), "DATE");
    return files;
}

// The window's report written by worker processes of the program: the same files, byte for byte, as
// this process writes alone (with the band on and the plots' map, whose settings and figures the
// workers must get and send back too); Cancel ends the workers and leaves nothing; a worker that dies
// is told with the plot it was writing.
TEST_F(SurveyReportTest, WorkerProcessesWriteWhatTheWindowWritesAlone)
{
    writeBytes(dataDir / "trees.xy.csv", "plot,x,y\r\nA1,100,200\r\nB2,400,600\r\n");
    form->state().GraphSettings = {"BandOn=1", "BandLevel=0.9"};
    const QString caption = "Survey report with the 90 % band";
    const auto expectDone = [&] {
        dialogs.expectMessage(
            MessageKind::Confirmation,
            "The report is in " + q(report) +
                ": 2 plots and species of 2 plots.\nThe model curves are drawn with their 90 % "
                "band.\nOpen it in your browser?",
            Button::Yes | Button::No, Button::No);
    };
    expectFolder();
    dialogs.expectProgress(caption);
    expectDone();
    click();
    const fs::path alone = temp / "alone";
    fs::rename(report, alone);

    // The same window started anew with two workers.
    form.reset();
    reportJobs = 2;
    reportWorker = fs::path(FENORIS_PROGRAM_DIR) / "fenoris";
    startOn(dataDir / "trees.dbf");
    mainPage()->BtnSetOKClick();
    form->state().GraphSettings = {"BandOn=1", "BandLevel=0.9"};
    expectFolder();
    std::vector<std::string> listed;
    dialogs.expectProgress(
        caption,
        [&](int done, int total, const std::string &current) {
            listed.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + current);
            return true;
        },
        "Listing plot");
    int last = -1;
    dialogs.expectProgress(caption, [&](int done, int total, const std::string &) {
        EXPECT_EQ(total, 2);
        EXPECT_GE(done, last);
        last = done;
        return true;
    });
    expectDone();
    click();
    EXPECT_EQ(listed, (std::vector<std::string>{"0/2 A1", "1/2 B2", "2/2 "}));
    EXPECT_EQ(last, 2);
    const auto expected = reportFiles(alone);
    const auto written = reportFiles(report);
    // The marker, index.html, summary.csv, map.svg, plots_xy.csv, a page and picture of each plot,
    // survey.csv, survey_trends.csv and two charts of all species, BK and SM each.
    ASSERT_EQ(expected.size(), 17u);
    for (const auto &[name, bytes] : expected) {
        ASSERT_TRUE(written.count(name)) << name;
        EXPECT_EQ(written.at(name), bytes) << name;
    }
    EXPECT_EQ(written.size(), expected.size());

    // Cancel while the plots are listed or once the workers run, a worker that dies and one that
    // cannot start: the workers are ended (no child is left to wait for) and the report that was there
    // stays as it was, with no temporary folder beside it.
    struct Case
    {
        std::string name;
        std::string script; // the worker program: a shell script around the program
        std::function<void()> expectEnd;
        const char *cancelIn; // the progress whose first step presses Cancel, or none
    };
    const std::string program = (fs::path(FENORIS_PROGRAM_DIR) / "fenoris").string();
    const std::vector<Case> cases{
        {"cancel", "exec '" + program + "' \"$@\"",
         [&] {
             dialogs.expectMessage(MessageKind::Information,
                                   "The report was cancelled at plot 1 of 2; nothing was written.",
                                   Button::Ok);
         },
         "Plot"},
        {"cancel a worker that would take a minute", "exec sleep 60",
         [&] {
             dialogs.expectMessage(MessageKind::Information,
                                   "The report was cancelled at plot 1 of 2; nothing was written.",
                                   Button::Ok);
         },
         "Plot"},
        {"cancel while listing", "exec '" + program + "' \"$@\"",
         [&] {
             dialogs.expectMessage(
                 MessageKind::Information,
                 "The report was cancelled while its plots were listed; nothing was written.", Button::Ok);
         },
         "Listing plot"},
        {"first worker killed", "[ \"$2\" = 0 ] && kill -KILL $$\nexec '" + program + "' \"$@\"",
         [&] {
             dialogs.expectMessage(
                 MessageKind::Error,
                 "Report worker 1 of 2 was killed by signal 9 (Killed) while writing plot 1 "
                 "of 2 (A1)",
                 Button::Ok);
         },
         nullptr},
        {"no worker program", "",
         [&] {
             dialogs.expectMessage(MessageKind::Error,
                                   "Cannot start " + q(temp / "missing") +
                                       " to write the report: No such file or directory",
                                   Button::Ok);
         },
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        if (c.script.empty()) {
            reportWorker = temp / "missing";
        } else {
            reportWorker = temp / "worker.sh";
            writeBytes(reportWorker, "#!/bin/sh\n" + c.script + "\n");
            fs::permissions(reportWorker, fs::perms::owner_all);
        }
        startOn(dataDir / "trees.dbf");
        mainPage()->BtnSetOKClick();
        form->state().GraphSettings = {"BandOn=1", "BandLevel=0.9"};
        expectFolder();
        expectReplace(Button::Yes);
        const auto step = [&](const char *unit) {
            return [cancel = c.cancelIn && std::string(c.cancelIn) == unit](int, int, const std::string &) {
                return !cancel;
            };
        };
        dialogs.expectProgress(caption, step("Listing plot"), "Listing plot");
        if (!c.cancelIn || std::string(c.cancelIn) != "Listing plot")
            dialogs.expectProgress(caption, step("Plot"));
        c.expectEnd();
        const auto started = std::chrono::steady_clock::now();
        click();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
        errno = 0;
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
        EXPECT_EQ(testsupport::namesIn(outDir), std::vector<std::string>{"trees_report"});
        EXPECT_EQ(reportFiles(report), written);
    }
}

} // namespace
} // namespace apptest
