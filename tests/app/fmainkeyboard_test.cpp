// The main page by keyboard alone: Tab and Shift+Tab reach every control in one round and leave the
// field grid; closing asks only when the years and roles of the grid would be lost.
#include "app/fchartprop.h"
#include "app/fcreatemodelssetting.h"
#include "app/fimport.h"
#include "app/fmain.h"
#include "app/fmemodlg.h"
#include "app/fvars.h"
#include "app/listbox.h"
#include "charts/chart.h"
#include "controls.h"
#include "mainwindowtest.h"
#include "treetable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

using namespace apptest;

class KeyboardTest : public MainWindowTest
{
protected:
    void activate()
    {
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // The controls of the main page that Tab should reach: shown, enabled and taking focus by Tab.
    // A radio button of a group is one stop, reached on its checked button (the arrows move inside
    // the group, as in every desktop program).
    QSet<QWidget *> tabStops() const
    {
        QSet<QWidget *> stops;
        for (QWidget *w : mainPage()->findChildren<QWidget *>()) {
            const auto *button = qobject_cast<const QAbstractButton *>(w);
            if (button && button->isCheckable() && button->autoExclusive() && !button->isChecked()) continue;
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
                !w->focusProxy())
                stops.insert(w);
        }
        return stops;
    }

    // The focused widgets met by pressing the key from `first` until the focus is back on it.
    QList<QWidget *> walk(QWidget *first, bool backwards) const
    {
        QList<QWidget *> met;
        for (int step = 0; step < 100; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                            backwards ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget *now = QApplication::focusWidget();
            if (now == first || !now) break;
            met << now;
        }
        return met;
    }
};

TEST_F(KeyboardTest, TabAndShiftTabVisitEveryControlOfTheMainPageAndComeBack)
{
    startTrees();
    // Roles and years are given: Set OK and Suggest are off; open them again to walk them too.
    control<QPushButton>(form.get(), "BtnSetOK")->setEnabled(true);
    control<QPushButton>(form.get(), "BtnSuggest")->setEnabled(true);
    activate();
    QWidget *first = control<QComboBox>(form.get(), "CB_SpecFields");
    first->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), first);

    const QList<QWidget *> forward = walk(first, false);
    ASSERT_EQ(QApplication::focusWidget(), first) << "Tab never came back";
    QSet<QWidget *> onPage;
    for (QWidget *w : forward)
        if (mainPage()->isAncestorOf(w)) onPage.insert(w);
    QSet<QWidget *> expected = tabStops();
    expected.remove(first);
    EXPECT_EQ(onPage, expected);
    // Beyond the page only the tab bar of the pages is met, once.
    for (QWidget *w : forward) {
        if (!mainPage()->isAncestorOf(w)) {
            EXPECT_TRUE(qobject_cast<QTabBar *>(w)) << w->objectName().toStdString();
        }
    }
    EXPECT_EQ(forward.size(), expected.size() + 1);

    // The order is the page's: the grid, then the lists, then the settings and the buttons that act.
    auto at = [&](const char *name) { return forward.indexOf(mainPage()->findChild<QWidget *>(name)); };
    EXPECT_EQ(at("GridFields"), 0);
    EXPECT_LT(at("BtnImport"), at("ListPlots"));
    EXPECT_LT(at("ListPlots"), at("ListSpecies"));
    EXPECT_LT(at("ListSpecies"), at("EditPrcTree"));
    EXPECT_LT(at("BtnStat"), at("BtnReport"));
    EXPECT_LT(at("BtnReport"), at("BtnClose"));

    // Shift+Tab walks the same round the other way.
    QList<QWidget *> backward = walk(first, true);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward);
}

TEST_F(KeyboardTest, CloseAsksOnlyWhenTheGridsYearsOrRolesWouldBeLost)
{
    makeTreeTable(dataDir, "M_trees.dbf");
    startOn(dataDir / "M_trees.dbf");
    // A table just opened, nothing given: Alt+C closes without a question.
    activate();
    QTest::keyClick(form.get(), Qt::Key_C, Qt::AltModifier);
    // A mnemonic presses its button as a click shown on the screen: it lands a moment later.
    for (int wait = 0; wait < 50 && form->isVisible(); ++wait)
        QTest::qWait(20);
    EXPECT_FALSE(form->isVisible());

    form.reset();
    startOn(dataDir / "M_trees.dbf");
    control<QPushButton>(form.get(), "BtnSuggest")->click();
    const QString question = "The survey years and roles in the field grid are not saved beside the table "
                             "(Set OK saves them). Close Fenoris anyway?";
    dialogs.expectMessage(MessageKind::Confirmation, question, Button::Yes | Button::No, Button::No);
    mainPage()->findChild<QPushButton *>("BtnClose", Qt::FindDirectChildrenOnly)->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(dialogs.pending(), 0u);

    // Saved by Set OK, nothing is asked.
    control<QPushButton>(form.get(), "BtnSetOK")->click();
    EXPECT_TRUE(form->close());

    // A role changed after Set OK is not in the side file: asked again, and Yes closes.
    form.reset();
    startOn(dataDir / "M_trees.dbf");
    control<QPushButton>(form.get(), "BtnSetOK")->click();
    EXPECT_TRUE(form->state().fieldRoles().height.empty());
    control<QComboBox>(form.get(), "CB_SpecFields")->setCurrentText("Height");
    control<QTableWidget>(form.get(), "GridFields")->setCurrentCell(3, 2);
    mainPage()->GridFieldsDblClick();
    EXPECT_EQ(form->state().fieldRoles().height, "DBH");
    dialogs.expectMessage(MessageKind::Confirmation, question, Button::Yes | Button::No, Button::Yes);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(dialogs.pending(), 0u);
}

// The grids, lists and text boxes of `root` as Tab meets them: shown, enabled and taking focus by Tab.
// A box whose text cannot be edited lets Tab go on by itself; only edited text could keep it.
QList<QWidget *> viewsOf(QWidget *root)
{
    QList<QWidget *> views;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        const auto *text = qobject_cast<const QPlainTextEdit *>(w);
        if (!qobject_cast<QAbstractItemView *>(w) && !text) continue;
        if (text && text->isReadOnly()) continue;
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) views << w;
    }
    return views;
}

// Gives an empty grid or list a cell, and every one a current cell, so that a grid that walks its
// cells with Tab would have a cell to walk to.
void fillView(QWidget *view)
{
    if (auto *table = qobject_cast<QTableWidget *>(view)) {
        if (table->rowCount() == 0) table->setRowCount(2);
        if (table->columnCount() < 2) table->setColumnCount(2);
    } else if (auto *list = qobject_cast<QListWidget *>(view); list && list->count() == 0) {
        list->addItems({"a", "b"});
    } else if (auto *text = qobject_cast<QPlainTextEdit *>(view)) {
        text->setPlainText("a\nb");
    }
    if (auto *items = qobject_cast<QAbstractItemView *>(view); items && items->model())
        items->setCurrentIndex(items->model()->index(0, 0));
}

// From each grid, list and text box of `root`, Tab and Shift+Tab each walk a round that leaves it and
// comes back to it.
void expectTabLeavesEveryView(QWidget *root, const std::string &where)
{
    const QList<QWidget *> views = viewsOf(root);
    for (QWidget *view : views) {
        fillView(view);
        for (const bool backwards : {false, true}) {
            const std::string what =
                where + ": " + view->objectName().toStdString() + (backwards ? " by Shift+Tab" : " by Tab");
            view->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), view) << what;
            int steps = 0;
            QWidget *now = view;
            do {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                                backwards ? Qt::ShiftModifier : Qt::NoModifier);
                now = QApplication::focusWidget();
                // Inside the view is an editor of one of its cells: Tab stayed inside.
                ASSERT_TRUE(now && (now == view || !view->isAncestorOf(now))) << what;
                ++steps;
            } while (now != view && steps < 200);
            EXPECT_EQ(now, view) << what << ": the round does not come back";
            EXPECT_GT(steps, 1) << what << ": Tab stays in it";
        }
    }
}

void showActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// Every page of the main window and every dialog with a grid, a list or an edited text: Tab and
// Shift+Tab leave each of them and come back round.
TEST_F(KeyboardTest, TabLeavesEveryGridListAndTextOfThePagesAndDialogs)
{
    startTrees();
    select("A1", "SM");
    showActive(form.get());
    auto *pages = control<QTabWidget>(form.get(), "PageControl1");
    int checked = 0;
    for (int i = 0; i < pages->count(); ++i) {
        QWidget *page = pages->widget(i);
        if (page->objectName() == "TabSheetData") {
            // Entered as a user enters it: the grid shows the selected trees.
            pages->setCurrentWidget(page);
        } else {
            const QSignalBlocker blocker(pages);
            pages->setCurrentWidget(page);
        }
        checked += static_cast<int>(viewsOf(page).size());
        expectTabLeavesEveryView(form.get(), pages->tabText(i).toStdString());
    }
    {
        const QSignalBlocker blocker(pages);
        pages->setCurrentIndex(0);
    }

    // The dialogs, each in every tab it has.
    const auto dialog = [&](QWidget &window, const std::string &name) {
        showActive(&window);
        const QList<QTabWidget *> tabs = window.findChildren<QTabWidget *>();
        if (tabs.isEmpty()) {
            checked += static_cast<int>(viewsOf(&window).size());
            expectTabLeavesEveryView(&window, name);
        }
        for (QTabWidget *tab : tabs)
            for (int i = 0; i < tab->count(); ++i) {
                tab->setCurrentIndex(i);
                checked += static_cast<int>(viewsOf(&window).size());
                expectTabLeavesEveryView(&window, name + " " + tab->tabText(i).toStdString());
            }
        window.hide();
    };
    app::TFormVars vars;
    vars.setColumns({"DBH", "D1995"});
    dialog(vars, "Variables");
    std::string titlePlot, titleSpecies;
    app::TFormCreateModelsSetting models(dialogs, titlePlot, titleSpecies, "CP1252");
    models.FillSpeciesGrid({"SM", "BK"});
    dialog(models, "Create all models");
    app::TFormMemoDialog memo;
    dialog(memo, "Edit text lines");
    app::TFormImport import(dialogs, q(dataDir));
    dialog(import, "Import");
    form->ShowChartProperties(*control<charts::Chart>(form.get(), "ChartTModel"));
    dialog(*control<app::TFormChartProp>(form.get(), "FormChartProp"), "Chart properties");
    dialogs.expectModal("FormGraphParams", [&](QDialog &d) {
        dialog(d, "Model lines setting");
        return int(QDialog::Rejected);
    });
    form->BtnGraphLinesClick();
    EXPECT_EQ(dialogs.pending(), 0u);
    // Data, plot statistics, matrix, regression, variables, species names, memo, import (three),
    // chart series and title lines at least.
    EXPECT_GE(checked, 13);
}

} // namespace
