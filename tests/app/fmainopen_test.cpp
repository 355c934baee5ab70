// "Open table..." on the main page: another table opened in place of the one open, as a new table
// with its own side files and a new Set OK; what would be lost is asked about first, and CSV files
// chosen go to the import.
#include "mainwindowtest.h"
#include "treetable.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

using namespace apptest;

class OpenTableTest : public MainWindowTest
{
protected:
    void clickOpen() { control<QPushButton>(form.get(), "BtnOpen")->click(); }
    QString openDir() const { return q(dataDir) + "/"; }
};

TEST_F(OpenTableTest, OpensAnotherTableWithItsSideFilesAndANewSetOK)
{
    startTrees();
    dialogs.expectInputBox("Dodatečné podmínky", "SELECT ... WHERE", "", "DBH > 10", 560);
    mainPage()->BtnConditionsClick();
    select("A1", "SM");
    ASSERT_EQ(form->state().yearCount(), 2);
    const fs::path crown = copyCrown("SCBI_CROWN.DBF");
    for (const char *side : {"SCBI_CROWN.var", "SCBI_CROWN.yrs"})
        fs::copy_file(testsupport::realData() / "scbi" / side, dataDir / side);

    expectOpenIn(openDir(), crown);
    clickOpen();

    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(form->windowTitle(), "Fenoris [" + q(crown) + "]");
    EXPECT_EQ(form->state().tableFile(), "SCBI_CROWN.DBF");
    // Its own roles and years, to be confirmed by a Set OK of its own; nothing of the last table.
    EXPECT_EQ(roles(), (std::vector<std::string>{"PLOT", "TREE", "SP", "DBH", ""}));
    EXPECT_EQ(gridColumn(1)[5], "2014");
    EXPECT_EQ(form->state().yearCount(), 0);
    EXPECT_EQ(form->state().conditions(), "");
    EXPECT_EQ(control<QLabel>(form.get(), "LblConditions")->text(), "");
    EXPECT_EQ(control<app::ListBox>(form.get(), "ListPlots")->count(), 0);
    EXPECT_TRUE(control<QPushButton>(form.get(), "BtnSetOK")->isEnabled());
    mainPage()->BtnSetOKClick();
    EXPECT_EQ(form->state().yearCount(), 7);
    EXPECT_GT(control<app::ListBox>(form.get(), "ListPlots")->count(), 0);
    EXPECT_FALSE(control<QPushButton>(form.get(), "BtnSetOK")->isEnabled());
}

// Years or roles not in the side files are asked about as closing asks; No, or a cancel of the open
// dialog, keeps the table as it was. CSV files chosen open the import, whose cancel comes back to the
// open dialog.
TEST_F(OpenTableTest, AsksFirstAndKeepsTheTableOnCancel)
{
    makeTreeTable(dataDir, "M_trees.dbf");
    startOn(dataDir / "M_trees.dbf");
    control<QPushButton>(form.get(), "BtnSuggest")->click();
    const auto suggested = gridColumn(2);
    const QString question = "The survey years and roles in the field grid are not saved beside the table "
                             "(Set OK saves them). Open another table anyway?";
    dialogs.expectMessage(MessageKind::Confirmation, question, Button::Yes | Button::No, Button::No);
    clickOpen();
    EXPECT_EQ(dialogs.pending(), 0u);

    const QString csv =
        q(testsupport::copyInto(testsupport::fixtures() / "scbi_census" / "mortality_2014.csv", dataDir));
    dialogs.expectMessage(MessageKind::Confirmation, question, Button::Yes | Button::No, Button::Yes);
    dialogs.expectOpenFiles("Open", kOpenFilter, openDir(), QStringList{csv});
    dialogs.expectModal("FormImport", [](QDialog &d) {
        EXPECT_EQ(control<QListWidget>(&d, "ListFiles")->count(), 1);
        return int(QDialog::Rejected);
    });
    expectOpenIn(openDir(), std::nullopt);
    clickOpen();
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(form->state().tableFile(), "M_trees.dbf");
    EXPECT_EQ(gridColumn(2), suggested);
    EXPECT_TRUE(control<QPushButton>(form.get(), "BtnSetOK")->isEnabled());

    // "Import table..." would lose them too: asked the same way.
    dialogs.expectMessage(MessageKind::Confirmation,
                          "The survey years and roles in the field grid are not saved beside the table "
                          "(Set OK saves them). Import another table anyway?",
                          Button::Yes | Button::No, Button::No);
    control<QPushButton>(form.get(), "BtnImport")->click();
    EXPECT_EQ(dialogs.pending(), 0u);
}

// A table that cannot be opened is told; the window is left without a table and can open another.
TEST_F(OpenTableTest, ATableThatFailsIsToldAndAnotherCanBeOpened)
{
    startTrees();
    const fs::path broken = dataDir / "broken.dbf";
    writeBytes(broken, "");
    expectOpenIn(openDir(), broken);
    dialogs.expectMessageStartingWith(MessageKind::Error, "Table " + q(broken), Button::Ok);
    clickOpen();
    EXPECT_EQ(form->windowTitle(), "Fenoris");
    EXPECT_FALSE(control<QPushButton>(form.get(), "BtnStat")->isEnabled());
    ASSERT_TRUE(control<QPushButton>(form.get(), "BtnOpen")->isEnabled());

    expectOpenIn(q(dataDir), dataDir / "M_trees.dbf");
    clickOpen();
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(form->state().tableFile(), "M_trees.dbf");
    EXPECT_TRUE(control<QPushButton>(form.get(), "BtnStat")->isEnabled());
}

} // namespace
