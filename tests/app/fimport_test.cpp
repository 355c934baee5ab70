// "Import table": the census files imported through the dialog give the table fenoris-cli import
// writes with the same options, opened and ready for the statistics; faults keep the dialog open and
// name the field as labelled; the fields are explained and take column names by double-click; the
// mapping is remembered per folder; CSV files chosen at the start open the import.
#include "app/fimport.h"
#include "app/importmemory.h"
#include "common/error.h"
#include "controls.h"
#include "mainwindowtest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>

namespace {

using namespace apptest;

const fs::path kCensus = testsupport::fixtures() / "scbi_census";
const QString kCsvFilter = "CSV file (*.csv);;all files (*)";
const char *const kValue = "CASE WHEN current_year_status LIKE 'D%' OR current_year_status = 'PD' THEN 100 "
                           "WHEN current_year_status IN ('A','AU') THEN 100 - percent_of_crown_living END";

class ImportTest : public MainWindowTest
{
protected:
    ImportTest()
    {
        fs::create_directories(csvDir);
        for (const char *year : {"2014", "2019", "2021"})
            files << q(testsupport::copyInto(kCensus / ("mortality_" + std::string(year) + ".csv"), csvDir));
    }

    // The dialog as the main window opens it, answered by `use`; returns what use returns.
    void runImport(std::function<int(app::TFormImport &)> use)
    {
        dialogs.expectModal("FormImport",
                            [use](QDialog &d) { return use(static_cast<app::TFormImport &>(d)); });
        control<QPushButton>(form.get(), "BtnImport")->click();
    }

    // The census files chosen in the dialog opened beside the open table.
    void chooseFiles(app::TFormImport &f)
    {
        dialogs.expectOpenFiles("CSV files", kCsvFilter, q(dataDir) + "/", files);
        apptest::control<QPushButton>(&f, "BtnFiles")->click();
    }

    // The census expressions typed over the suggestion.
    void typeCensus(app::TFormImport &f)
    {
        apptest::control<QLineEdit>(&f, "EditSpecies")->setText("upper(sp)");
        apptest::control<QLineEdit>(&f, "EditValue")->setText(kValue);
        apptest::control<QLineEdit>(&f, "EditDbh")->setText("last_main_census_dbh / 10.0");
        apptest::control<QLineEdit>(&f, "EditWhere")->setText("StemTag = '1'");
        apptest::control<QLineEdit>(&f, "EditX")->setText("gx");
        apptest::control<QLineEdit>(&f, "EditY")->setText("gy");
        apptest::control<QComboBox>(&f, "CBDuplicates")->setCurrentText("agree");
    }

    void expectSave(const fs::path &table)
    {
        dialogs.expectSaveFile("Import table", kFilter, 0, q(csvDir), "dbf", app::SaveChoice{q(table), 0});
    }

    // The fields in the order of the command line's options, as typed.
    std::vector<std::string> fields(const app::TFormImport &f) const
    {
        std::vector<std::string> texts;
        for (const char *name : {"EditPlot", "EditTree", "EditSpecies", "EditYear", "EditValue", "EditDbh",
                                 "EditHeight", "EditX", "EditY", "EditWhere", "EditEncoding", "EditMissing"})
            texts.push_back(apptest::control<QLineEdit>(&f, name)->text().toStdString());
        texts.push_back(apptest::control<QComboBox>(&f, "CBDuplicates")->currentText().toStdString());
        texts.push_back(apptest::control<QCheckBox>(&f, "CheckGeographic")->isChecked() ? "degrees"
                                                                                        : "metres");
        return texts;
    }

    fs::path csvDir = temp / "census";
    QStringList files;
};

TEST_F(ImportTest, WritesWhatTheCommandLineWritesAndOpensIt)
{
    startTrees();
    // A condition on the table open before: it is that table's, not the imported one's.
    dialogs.expectInputBox("Dodatečné podmínky", "SELECT ... WHERE", "", "DBH > 30", 560);
    mainPage()->BtnConditionsClick();
    ASSERT_EQ(form->state().conditions(), "(DBH > 30)");
    const fs::path table = dataDir / "CENSUS.dbf";
    runImport([&](app::TFormImport &f) -> int {
        EXPECT_EQ(f.windowTitle(), "Import table");
        chooseFiles(f);
        // The first file's columns, and the roles their names suggest; value and condition are typed.
        EXPECT_EQ(apptest::control<QListWidget>(&f, "ListColumns")->count(), 47);
        EXPECT_EQ(apptest::control<QListWidget>(&f, "ListColumns")->item(0)->text(), "survey_year");
        EXPECT_EQ(apptest::control<QListWidget>(&f, "ListFiles")->count(), 3);
        EXPECT_EQ(fields(f),
                  (std::vector<std::string>{"quadrat", "tag", "sp", "survey_year", "", "last_main_census_dbh",
                                            "", "", "", "", "Windows-1250", "NA", "refuse", "metres"}));
        EXPECT_EQ(apptest::control<QLabel>(&f, "LabelFilled")->text(), "Filled in from the column names");
        typeCensus(f);

        dialogs.expectProgress("Import preview", {}, "File");
        apptest::control<QPushButton>(&f, "BtnPreview")->click();
        EXPECT_EQ(apptest::control<QTableWidget>(&f, "GridPreview")->columnCount(), 7);
        EXPECT_EQ(apptest::control<QTableWidget>(&f, "GridPreview")->horizontalHeaderItem(6)->text(),
                  "D2021");
        EXPECT_EQ(apptest::control<QTableWidget>(&f, "GridPreview")->rowCount(),
                  int(app::TFormImport::kPreviewRows));
        EXPECT_TRUE(apptest::control<QLabel>(&f, "LabelPreview")
                        ->text()
                        .contains("71 trees, 3 survey years (2014, 2019, 2021)"))
            << apptest::control<QLabel>(&f, "LabelPreview")->text().toStdString();
        // The species codes the table will hold, whole, as the statistics will store them.
        EXPECT_TRUE(
            apptest::control<QLabel>(&f, "LabelPreview")
                ->text()
                .endsWith("\nSpecies (23): ACRU, CACA, CACO, CAGL, CATO, COFL, FRAM, FRNI, FRPE, HAVI, "
                          "LITU, NYSY, PATO, PRAV, QUAL, QUPR, QURU, QUVE, TIAM, ULRU, ULSP, UNK, VIPR"))
            << apptest::control<QLabel>(&f, "LabelPreview")->text().toStdString();

        expectSave(table);
        std::vector<std::string> steps;
        dialogs.expectProgress(
            "Import",
            [&](int done, int total, const std::string &current) {
                steps.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + current);
                return true;
            },
            "File");
        const QString csv = q(csvDir) + "/mortality_";
        dialogs.expectMessage(
            MessageKind::Information,
            "File " + csv + "2021.csv is not UTF-8: it is read as Windows-1250\n\n" + csv +
                "2014.csv: 78 rows (UTF-8)\n" + csv + "2019.csv: 55 rows (UTF-8)\n" + csv +
                "2021.csv: 70 rows (Windows-1250)\n"
                "188 of 203 rows meet the condition\n"
                "71 trees, 3 survey years (2014, 2019, 2021)\n"
                "58 values, 155 blanks\n"
                "23 tree and survey pairs with more than one row (23 rows more), 10 of them with different "
                "values: the common value kept, a blank where they differ\n"
                "3 plots with a position (the mean of their trees'), in metres\n"
                "The table is marked Windows-1250",
            Button::Ok);
        apptest::control<QPushButton>(&f, "BtnImport")->click();
        EXPECT_EQ(steps, (std::vector<std::string>{"0/4 mortality_2014.csv", "1/4 mortality_2019.csv",
                                                   "2/4 mortality_2021.csv", "3/4 CENSUS.dbf"}));
        return f.result();
    });

    // The window has the table open with its years and roles, its plots listed.
    EXPECT_EQ(form->windowTitle(), "Fenoris [" + q(table) + "]");
    EXPECT_EQ(form->state().tableFile(), "CENSUS.dbf");
    EXPECT_EQ(itemsOf(control<app::ListBox>(form.get(), "ListPlots")), (QStringList{"0202", "0403", "0815"}));
    EXPECT_EQ(form->state().yearCount(), 3);
    EXPECT_EQ(roles(), (std::vector<std::string>{"PLOT", "TREE", "SP", "DBH", ""}));
    EXPECT_FALSE(control<QPushButton>(form.get(), "BtnSetOK")->isEnabled());
    EXPECT_EQ(form->state().conditions(), "");
    EXPECT_EQ(control<QLabel>(form.get(), "LblConditions")->text(), "");

    // The command line with the same options writes the same bytes.
    const fs::path cliDir = temp / "cli";
    fs::create_directories(cliDir);
    std::string command = std::string(FENORIS_CLI_PATH) + " import " +
                          testsupport::shellQuote((cliDir / "CENSUS.dbf").string());
    for (const QString &file : files)
        command += " " + testsupport::shellQuote(file.toStdString());
    command += " --where \"StemTag = '1'\" --plot quadrat --tree tag --species 'upper(sp)' --year survey_year"
               " --value " +
               testsupport::shellQuote(kValue) +
               " --dbh 'last_main_census_dbh / 10.0' --x gx --y gy --duplicates agree 2>/dev/null";
    ASSERT_EQ(testsupport::runCommand(command), 0) << command;
    for (const char *file : {"CENSUS.dbf", "CENSUS.yrs", "CENSUS.var", "CENSUS.val", "CENSUS.xy.csv"})
        EXPECT_EQ(readBytes(dataDir / file), readBytes(cliDir / file)) << file;
    EXPECT_EQ(
        testsupport::namesIn(cliDir),
        (std::vector<std::string>{"CENSUS.dbf", "CENSUS.val", "CENSUS.var", "CENSUS.xy.csv", "CENSUS.yrs"}));
}

// A fault, and a cancel, keep the dialog open with everything typed in it, write nothing and leave the
// open table open.
TEST_F(ImportTest, FaultsKeepTheDialogOpenWithItsFields)
{
    startTrees();
    const fs::path table = dataDir / "CENSUS.dbf";
    const fs::path other = csvDir / "other.csv";
    writeBytes(other, "survey_year,tag,StemTag,sp,genus,species,plot\n2022,1,1,acru,Acer,rubrum,0202\n");
    struct Case
    {
        const char *what;
        const char *value; // typed over the census value expression, when given
        std::function<void(app::TFormImport &)> act;
        const char *where = nullptr; // typed over the census condition, when given
    };
    const Case cases[] = {
        {"an expression SQLite refuses, at the import", "100 - crown_living",
         [&](app::TFormImport &f) {
             expectSave(table);
             dialogs.expectProgress("Import", {}, "File");
             dialogs.expectMessage(
                 MessageKind::Error,
                 "The expression in \"Defoliation %\" is refused: no such column: crown_living", Button::Ok);
             apptest::control<QPushButton>(&f, "BtnImport")->click();
         }},
        // The field is named as it is labelled, not as the command line's option.
        {"an empty value, at the preview", "",
         [&](app::TFormImport &f) {
             dialogs.expectProgress("Import preview", {}, "File");
             dialogs.expectMessage(MessageKind::Error, "The expression in \"Defoliation %\" is empty",
                                   Button::Ok);
             apptest::control<QPushButton>(&f, "BtnPreview")->click();
         }},
        {"a condition SQLite refuses, at the preview", nullptr,
         [&](app::TFormImport &f) {
             dialogs.expectProgress("Import preview", {}, "File");
             dialogs.expectMessageStartingWith(MessageKind::Error,
                                               "The condition in \"Rows where\" is refused: ", Button::Ok);
             apptest::control<QPushButton>(&f, "BtnPreview")->click();
         },
         "StemTag = "},
        {"a file whose header differs, at the preview", nullptr,
         [&](app::TFormImport &f) {
             dialogs.expectOpenFiles("CSV files", kCsvFilter, q(csvDir), files + QStringList{q(other)});
             apptest::control<QPushButton>(&f, "BtnFiles")->click();
             dialogs.expectProgress("Import preview", {}, "File");
             dialogs.expectMessage(MessageKind::Error,
                                   "File " + q(other) + " has other columns than " + files.first() +
                                       ": column 7 is 'plot', not 'quadrat'",
                                   Button::Ok);
             apptest::control<QPushButton>(&f, "BtnPreview")->click();
             EXPECT_EQ(apptest::control<QTableWidget>(&f, "GridPreview")->rowCount(), 0);
         }},
        {"a cancel of the run", nullptr,
         [&](app::TFormImport &f) {
             expectSave(table);
             dialogs.expectProgress(
                 "Import", [](int, int, const std::string &) { return false; }, "File");
             dialogs.expectMessage(MessageKind::Information, "The import was cancelled: nothing was written.",
                                   Button::Ok);
             apptest::control<QPushButton>(&f, "BtnImport")->click();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        runImport([&](app::TFormImport &f) -> int {
            chooseFiles(f);
            typeCensus(f);
            if (c.value) apptest::control<QLineEdit>(&f, "EditValue")->setText(c.value);
            if (c.where) apptest::control<QLineEdit>(&f, "EditWhere")->setText(c.where);
            const auto typed = fields(f);
            c.act(f);
            EXPECT_EQ(f.result(), QDialog::Rejected);
            EXPECT_EQ(fields(f), typed);
            return f.result();
        });
        EXPECT_FALSE(fs::exists(table));
        EXPECT_EQ(form->state().tableFile(), "M_trees.dbf");
    }
}

// The fields say what they take; a column double-clicked, or Enter on it, goes in at the cursor of the
// field last edited (Enter never presses Import); every column can be reached and the preview keeps
// its room when the summary appears.
TEST_F(ImportTest, ExplainsItsFieldsAndTakesColumnNames)
{
    app::TFormImport f(dialogs, q(csvDir));
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    dialogs.expectOpenFiles("CSV files", kCsvFilter, q(csvDir), files);
    apptest::control<QPushButton>(&f, "BtnFiles")->click();

    EXPECT_TRUE(apptest::control<QLabel>(&f, "LabelHelp")->text().contains("SQL expression"));
    for (const char *name : {"EditPlot", "EditTree", "EditSpecies", "EditYear", "EditValue", "EditDbh",
                             "EditHeight", "EditWhere", "EditX", "EditY"}) {
        const auto *edit = apptest::control<QLineEdit>(&f, name);
        EXPECT_TRUE(edit->placeholderText().startsWith("e.g. ")) << name;
        EXPECT_FALSE(edit->toolTip().isEmpty()) << name;
    }

    // The list scrolls through all 47 columns and shows many at once.
    auto *columns = apptest::control<QListWidget>(&f, "ListColumns");
    ASSERT_EQ(columns->count(), 47);
    EXPECT_GE(columns->viewport()->height() / columns->sizeHintForRow(0), 15);

    auto pick = [&](const char *column) {
        const auto found = columns->findItems(column, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << column;
        columns->setCurrentItem(found.first());
    };
    auto *value = apptest::control<QLineEdit>(&f, "EditValue");
    value->setFocus();
    value->setText("100 -  / 2");
    value->setCursorPosition(6);
    columns->setFocus();
    pick("percent_of_crown_living");
    emit columns->itemDoubleClicked(columns->currentItem());
    EXPECT_EQ(value->text(), "100 - percent_of_crown_living / 2");
    EXPECT_EQ(QApplication::focusWidget(), value);

    // Enter on the list: the name goes into the field last edited.
    auto *where = apptest::control<QLineEdit>(&f, "EditWhere");
    where->setFocus();
    where->setText("StemTag = '1' AND  = 'A'");
    where->setCursorPosition(18);
    columns->setFocus();
    pick("current_year_status");
    QTest::keyClick(columns, Qt::Key_Return);
    EXPECT_EQ(where->text(), "StemTag = '1' AND current_year_status = 'A'");
    EXPECT_EQ(value->text(), "100 - percent_of_crown_living / 2");
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(dialogs.pending(), 0u);

    // The summary scrolls under the preview instead of taking its rows.
    auto *grid = apptest::control<QTableWidget>(&f, "GridPreview");
    const int before = grid->height();
    EXPECT_GE(before, 10 * 18);
    typeCensus(f);
    dialogs.expectProgress("Import preview", {}, "File");
    apptest::control<QPushButton>(&f, "BtnPreview")->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(apptest::control<QLabel>(&f, "LabelPreview")->text().isEmpty());
    EXPECT_EQ(grid->height(), before);
}

// Tab walks the dialog in one round: the files, the columns, the fields column by column, the
// preview and the buttons.
TEST_F(ImportTest, TabWalksTheDialogInItsOrder)
{
    app::TFormImport f(dialogs, q(csvDir));
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QWidget *first = apptest::control<QPushButton>(&f, "BtnFiles");
    first->setFocus(Qt::TabFocusReason);
    QStringList met;
    for (int step = 0; step < 40; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == first) break;
        met << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(met,
              (QStringList{"ListFiles",       "ListColumns", "EditPlot",    "EditTree",      "EditSpecies",
                           "EditYear",        "EditDbh",     "EditHeight",  "EditEncoding",  "EditMissing",
                           "EditValue",       "EditWhere",   "EditX",       "EditY",         "CBDuplicates",
                           "CheckGeographic", "BtnPreview",  "GridPreview", "ScrollPreview", "BtnImport",
                           "BtnCancel"}));
}

// The last mapping imported from a folder fills the fields the next time files of that folder are
// chosen (what the user typed first stays); files of another folder get the column names' suggestion.
TEST_F(ImportTest, RemembersTheLastMappingOfEachFolder)
{
    startTrees();
    std::vector<std::string> typed;
    runImport([&](app::TFormImport &f) -> int {
        chooseFiles(f);
        typeCensus(f);
        typed = fields(f);
        expectSave(dataDir / "CENSUS.dbf");
        dialogs.expectProgress("Import", {}, "File");
        dialogs.expectMessageStartingWith(MessageKind::Information, "File ", Button::Ok);
        apptest::control<QPushButton>(&f, "BtnImport")->click();
        return f.result();
    });
    ASSERT_EQ(form->state().tableFile(), "CENSUS.dbf");
    EXPECT_TRUE(fs::exists(configDir / "Imports.json"));

    const fs::path elsewhere = temp / "elsewhere";
    fs::create_directories(elsewhere);
    const QString other = q(testsupport::copyInto(kCensus / "mortality_2014.csv", elsewhere));
    runImport([&](app::TFormImport &f) -> int {
        // Typed before the files are chosen: kept.
        apptest::control<QLineEdit>(&f, "EditPlot")->setText("'B' || quadrat");
        dialogs.expectOpenFiles("CSV files", kCsvFilter, q(dataDir) + "/", files);
        apptest::control<QPushButton>(&f, "BtnFiles")->click();
        std::vector<std::string> expected = typed;
        expected[0] = "'B' || quadrat";
        EXPECT_EQ(fields(f), expected);
        EXPECT_EQ(apptest::control<QLabel>(&f, "LabelFilled")->text(),
                  "Filled in as at the last import from this folder");

        dialogs.expectOpenFiles("CSV files", kCsvFilter, q(csvDir), QStringList{other});
        apptest::control<QPushButton>(&f, "BtnFiles")->click();
        EXPECT_EQ(apptest::control<QLabel>(&f, "LabelFilled")->text(), "Filled in from the column names");
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(dialogs.pending(), 0u);
}

// The kept mappings are read back as input: a file that is not what the program writes is refused
// whole, told once in the dialog, and replaced by the next import's mapping. The newest folders are
// kept, each once.
TEST_F(ImportTest, KeptMappingsAreCheckedWhenReadBack)
{
    const fs::path file = configDir / "Imports.json";
    fs::create_directories(configDir);
    const std::string entry = R"("folder": "/data/census", "plot": "quadrat", "tree": "tag", "species": "sp",
        "year": "survey_year", "value": "100 - x", "dbh": "", "height": "", "where": "",
        "encoding": "Windows-1250", "missing": "NA")";
    struct Case
    {
        const char *what;
        std::string json;
    };
    const Case cases[] = {
        {"it is not JSON", "{\"version\": 1, \"imports\": ["},
        {"it is not a list of imports of version 1", "[]"},
        {"it is not a list of imports of version 1", R"({"version": 2, "imports": []})"},
        {"entry 1, \"duplicates\" is not a text", "{\"version\": 1, \"imports\": [{" + entry + "}]}"},
        {"entry 1 has an unknown \"duplicates\"",
         "{\"version\": 1, \"imports\": [{" + entry + ", \"duplicates\": \"merge\"}]}"},
        {"entry 1, \"tree\" is not a text",
         R"({"version": 1, "imports": [{"folder": "/d", "plot": "p", "tree": 5}]})"},
        {"entry 1, \"plot\" holds a control character",
         R"({"version": 1, "imports": [{"folder": "/d", "plot": "p\nq"}]})"},
        {"entry 1 names no absolute folder",
         "{\"version\": 1, \"imports\": [{" + std::string(R"("folder": "data", "plot": "p")") + "}]}"},
        {"entry 2 names a folder again", "{\"version\": 1, \"imports\": [{" + entry +
                                             ", \"duplicates\": \"agree\"}, {" + entry +
                                             ", \"duplicates\": \"first\"}]}"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(file, c.json);
        try {
            app::loadRememberedImports(file);
            ADD_FAILURE() << "read back";
        } catch (const common::DataError &e) {
            EXPECT_TRUE(std::string(e.what()).starts_with("The import settings kept in " + file.string() +
                                                          " cannot be used: " + c.what))
                << e.what();
        }
    }
    // What the program writes reads back as it was.
    writeBytes(file, "{\"version\": 1, \"imports\": [{" + entry + ", \"duplicates\": \"agree\"}]}");
    const auto read = app::loadRememberedImports(file);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].settings.value, "100 - x");
    EXPECT_EQ(read[0].settings.duplicates, model::Duplicates::Agree);

    // In the dialog a damaged file is told and the names' suggestion used.
    writeBytes(file, "{");
    app::TFormImport f(dialogs, q(csvDir), file);
    dialogs.expectMessageStartingWith(MessageKind::Warning, "The import settings kept in " + q(file),
                                      Button::Ok);
    f.chooseFiles(files);
    EXPECT_EQ(fields(f)[0], "quadrat");

    // Newest first, each folder once, at most kRememberedFolders; a damaged file is replaced.
    model::ImportSettings mapping;
    for (std::size_t i = 0; i < app::kRememberedFolders + 2; ++i) {
        mapping.value = std::to_string(i);
        app::rememberImport(file, "/data/" + QString::number(i), mapping);
    }
    mapping.value = "again";
    app::rememberImport(file, "/data/5", mapping);
    const auto kept = app::loadRememberedImports(file);
    ASSERT_EQ(kept.size(), app::kRememberedFolders);
    EXPECT_EQ(kept[0].folder, "/data/5");
    EXPECT_EQ(kept[0].settings.value, "again");
    EXPECT_EQ(kept[1].folder, "/data/21");
    EXPECT_EQ(kept.back().folder, "/data/2");
    // A text that would not be read back is not written.
    mapping.value = "a\tb";
    EXPECT_THROW(app::rememberImport(file, "/data/x", mapping), common::DataError);
    EXPECT_EQ(app::loadRememberedImports(file).size(), app::kRememberedFolders);
}

// At the start the open dialog also offers CSV files: chosen, they open the import; its cancel comes
// back to the open dialog, and the imported table opens with its years and roles set.
TEST_F(ImportTest, CsvFilesChosenAtTheStartOpenTheImport)
{
    createForm();
    expectAboutBox();
    dialogs.expectOpenFiles("Open", kOpenFilter, q(dataDir), files);
    dialogs.expectModal("FormImport", [&](QDialog &d) {
        auto &f = static_cast<app::TFormImport &>(d);
        EXPECT_EQ(apptest::control<QListWidget>(&f, "ListFiles")->count(), 3);
        EXPECT_EQ(fields(f)[0], "quadrat");
        return int(QDialog::Rejected);
    });
    // A table and CSV files at once are neither.
    makeTreeTable(dataDir, "M_trees.dbf");
    const fs::path table = dataDir / "M_trees.dbf";
    dialogs.expectOpenFiles("Open", kOpenFilter, q(dataDir), QStringList{files.first(), q(table)});
    dialogs.expectMessage(MessageKind::Error, "Choose one table to open, or CSV files to import.",
                          Button::Ok);
    dialogs.expectOpenFiles("Open", kOpenFilter, q(dataDir), files);
    dialogs.expectModal("FormImport", [&](QDialog &d) {
        auto &f = static_cast<app::TFormImport &>(d);
        typeCensus(f);
        dialogs.expectSaveFile("Import table", kFilter, 0, q(csvDir), "dbf",
                               app::SaveChoice{q(csvDir / "CENSUS.dbf"), 0});
        dialogs.expectProgress("Import", {}, "File");
        dialogs.expectMessageStartingWith(MessageKind::Information, "File ", Button::Ok);
        apptest::control<QPushButton>(&f, "BtnImport")->click();
        return f.result();
    });
    form->FormActivate();
    EXPECT_EQ(dialogs.pending(), 0u);
    ASSERT_TRUE(form->activated());
    EXPECT_EQ(form->state().tableFile(), "CENSUS.dbf");
    EXPECT_EQ(form->state().yearCount(), 3);
    EXPECT_EQ(itemsOf(control<app::ListBox>(form.get(), "ListPlots")), (QStringList{"0202", "0403", "0815"}));
    EXPECT_FALSE(control<QPushButton>(form.get(), "BtnSetOK")->isEnabled());
    EXPECT_EQ(terminations, 0);
}

} // namespace
