// The page "Species model" with a fit that gives figures made here: what reaches the fit from the page
// and the main page, where each figure shows, the charts' copy and picture, a refused and a cancelled
// fit, and the page by keyboard and screen reader.
#include "app/fmain.h"
#include "app/speciesmodelpage.h"
#include "charts/chart.h"
#include "common/error.h"
#include "controls.h"
#include "mainwindowtest.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

using namespace apptest;
using model::SpeciesModelFigure;

// Classes 1, 2 and 5 of two survey years; P(t) at one and two years.
model::SpeciesModel fakeModel(const std::string &species)
{
    model::SpeciesModel m;
    m.species = species;
    m.notes = {"Class 0 is left out: no observation is in it."};
    auto add = [&](const char *quantity, std::optional<int> from, std::optional<int> to,
                   std::optional<int> year, std::optional<double> t, double estimate,
                   std::optional<double> se, std::optional<double> lo, std::optional<double> hi) {
        m.figures.push_back({quantity, from, to, year, t, estimate, se, lo, hi});
    };
    add("q", 1, 2, {}, {}, 0.12, 0.02, 0.085, 0.17);
    add("q", 2, 5, {}, {}, 0.01, 0.004, 0.0046, 0.022);
    add("hazard_ratio", 1, 2, {}, {}, 1.03, {}, 1.01, 1.05);
    add("p", 1, 1, {}, 1.0, 0.88, {}, 0.85, 0.91);
    add("p", 1, 2, {}, 1.0, 0.11, {}, 0.08, 0.14);
    add("p", 2, 5, {}, 1.0, 0.01, {}, 0.005, 0.02);
    add("p", 1, 1, {}, 2.0, 0.78, {}, 0.74, 0.82);
    add("sojourn", 1, {}, {}, {}, 8.33, {}, 5.9, 11.8);
    add("time_to_death", 1, {}, {}, {}, 120.5, {}, 80.25, 190.7);
    add("minus2loglik", {}, {}, {}, {}, 1234.5678, {}, {}, {});
    add("trees", {}, {}, {}, {}, 39, {}, {}, {});
    add("lr_test", {}, {}, {}, {}, 6.4, {}, 2, 0.0408);
    for (const auto &[year, c1, c2] : {std::tuple{1995, 0.6, 0.4}, std::tuple{1996, 0.55, 0.43}}) {
        add("share_observed", {}, 1, year, {}, c1, {}, {}, {});
        add("share_observed", {}, 2, year, {}, c2, {}, {}, {});
        add("share_expected", {}, 1, year, {}, c1 + 0.01, {}, {}, {});
        add("share_expected", {}, 2, year, {}, c2 - 0.01, {}, {}, {});
    }
    add("mean_observed", {}, {}, 1995, {}, 22.5, {}, {}, {});
    add("mean_observed", {}, {}, 1996, {}, 24, {}, {}, {});
    add("mean_expected", {}, {}, 1995, {}, 22.5, {}, 22.5, 22.5);
    add("mean_expected", {}, {}, 1996, {}, 23.6, {}, 22.1, 25.2);
    return m;
}

QStringList row(const QTableWidget *grid, int r)
{
    QStringList cells;
    for (int c = 0; c < grid->columnCount(); ++c)
        cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return cells;
}

QStringList headings(const QTableWidget *grid)
{
    QStringList cells;
    for (int c = 0; c < grid->columnCount(); ++c)
        cells << grid->horizontalHeaderItem(c)->text();
    return cells;
}

class SpeciesModelTest : public MainWindowTest
{
protected:
    app::SpeciesModelPage *page() const
    {
        return control<app::SpeciesModelPage>(form.get(), "TabSheetSpeciesModel");
    }
    template <class W> W *on(const char *name) const { return control<W>(form.get(), name); }

    // The trees table with A1 and SM selected and the page entered, its fit answered by `fit`.
    void openPage(app::SpeciesModelPage::FitFunction fit)
    {
        startTrees();
        select("A1", "SM");
        page()->setFitFunction(std::move(fit));
        form->enterPage(*page());
    }

    void fit(const ScriptedDialogs::ProgressStep &onStep = {})
    {
        dialogs.expectProgress("Species model", onStep, "Step");
        on<QPushButton>("BtnFit")->click();
    }

    // A fit that gives the fake model of the species after one step of its progress, or nothing when
    // that step is cancelled.
    app::SpeciesModelPage::FitFunction fakeFit()
    {
        return
            [this](model::Survey &, const std::string &species, const model::SpeciesModelSettings &settings,
                   common::Progress *progress) -> std::optional<model::SpeciesModel> {
                fitted.push_back({species, settings});
                if (!progress || !progress->step(0, 1, species)) return std::nullopt;
                return fakeModel(species);
            };
    }

    std::vector<std::pair<std::string, model::SpeciesModelSettings>> fitted;
};

TEST_F(SpeciesModelTest, ShowsTheFittedFiguresInTablesAndChartsForTheSelectedSpecies)
{
    openPage(fakeFit());
    EXPECT_EQ(on<QLabel>("LabelSpecies")->text(), "SM");
    // DBH is the one numeric column that is neither a survey year nor the plot or tree.
    QStringList covariates;
    for (int i = 0; i < on<QComboBox>("CBCovariate")->count(); ++i)
        covariates << on<QComboBox>("CBCovariate")->itemText(i);
    EXPECT_EQ(covariates, QStringList({"none", "DBH"}));

    on<QComboBox>("CBAllow")->setCurrentIndex(1);
    on<QComboBox>("CBCovariate")->setCurrentText("DBH");
    on<QDoubleSpinBox>("EditLevel")->setValue(0.9);
    on<QSpinBox>("EditBootstrap")->setValue(200);
    on<QSpinBox>("EditSeed")->setValue(7);
    fit();
    ASSERT_EQ(fitted.size(), 1u);
    EXPECT_EQ(fitted[0].first, "SM");
    const model::SpeciesModelSettings &s = fitted[0].second;
    EXPECT_EQ(s.allow, model::AllowedMoves::Observed);
    EXPECT_EQ(s.covariate, "DBH");
    EXPECT_DOUBLE_EQ(s.level, 0.9);
    EXPECT_EQ(s.clusterBootstrap, 200);
    EXPECT_EQ(s.seed, 7u);
    EXPECT_EQ(s.valueType, data::ValueType::Percent);
    EXPECT_EQ(dialogs.pending(), 0u);

    EXPECT_EQ(on<QLabel>("LabelModel")->text(),
              "Species SM: observed moves, covariate DBH, level 0.9, 200 cluster bootstrap refits");
    EXPECT_EQ(on<QLabel>("LabelNotes")->text(), "Class 0 is left out: no observation is in it.");
    EXPECT_EQ(on<QTabWidget>("PagesSpeciesModel")->tabText(0), "Notes (1)");
    const auto *intensities = on<QTableWidget>("GridIntensities");
    ASSERT_EQ(intensities->rowCount(), 2);
    EXPECT_EQ(row(intensities, 0), QStringList({"1", "2", "0.12", "0.02", "0.085", "0.17"}));
    EXPECT_EQ(row(on<QTableWidget>("GridHazardRatios"), 0), QStringList({"1", "2", "1.03", "1.01", "1.05"}));
    EXPECT_FALSE(on<QTableWidget>("GridHazardRatios")->isHidden());
    EXPECT_EQ(on<QLabel>("LabelHazardRatios")->text(), "Hazard ratios per unit of DBH");

    // P(t) as a matrix of the classes it has, one interval at a time.
    const auto *p = on<QTableWidget>("GridProbabilities");
    EXPECT_EQ(on<QComboBox>("CBInterval")->count(), 2);
    EXPECT_EQ(headings(p), QStringList({"From", "To 1", "To 2", "To 5"}));
    EXPECT_EQ(row(p, 0), QStringList({"1", "0.88 (0.85–0.91)", "0.11 (0.08–0.14)", ""}));
    EXPECT_EQ(row(p, 1), QStringList({"2", "", "", "0.01 (0.005–0.02)"}));
    on<QComboBox>("CBInterval")->setCurrentIndex(1);
    EXPECT_EQ(on<QComboBox>("CBInterval")->currentText(), "t = 2 years");
    ASSERT_EQ(p->rowCount(), 1);
    EXPECT_EQ(row(p, 0), QStringList({"1", "0.78 (0.74–0.82)"}));

    EXPECT_EQ(row(on<QTableWidget>("GridTimes"), 0),
              QStringList({"1", "8.33 (5.9–11.8)", "120.5 (80.25–190.7)"}));
    const auto *statistics = on<QTableWidget>("GridStatistics");
    ASSERT_EQ(statistics->rowCount(), 5);
    EXPECT_EQ(row(statistics, 0), QStringList({"-2 log L", "1234.57"}));
    EXPECT_EQ(row(statistics, 1), QStringList({"Trees", "39"}));
    // The test's degrees of freedom and p-value come in the places of an interval.
    EXPECT_EQ(row(statistics, 2), QStringList({"-2 log LR against no covariate", "6.4"}));
    EXPECT_EQ(row(statistics, 3), QStringList({"Degrees of freedom", "2"}));
    EXPECT_EQ(row(statistics, 4), QStringList({"p (chi-square)", "0.0408"}));
    const auto *byYear = on<QTableWidget>("GridFit");
    EXPECT_EQ(headings(byYear),
              QStringList({"Year", "Class 1 observed", "Class 1 expected", "Class 2 observed",
                           "Class 2 expected", "Mean observed", "Mean modelled", "Lower", "Upper"}));
    EXPECT_EQ(row(byYear, 1),
              QStringList({"1996", "0.55", "0.56", "0.43", "0.42", "24", "23.6", "22.1", "25.2"}));

    // Shares: per class the expected line, then the observed points in its colour.
    auto &shares = *on<charts::Chart>("ChartShares");
    ASSERT_EQ(shares.seriesCount(), 4);
    const auto &line1 = dynamic_cast<const charts::LineSeries &>(shares.series(0));
    const auto &points1 = dynamic_cast<const charts::PointSeries &>(shares.series(1));
    EXPECT_EQ(line1.title(), "Class 1");
    EXPECT_EQ(line1.points(), (std::vector<charts::ChartPoint>{{1995, 0.61}, {1996, 0.56}}));
    EXPECT_EQ(points1.points(), (std::vector<charts::ChartPoint>{{1995, 0.6}, {1996, 0.55}}));
    EXPECT_EQ(points1.color(), line1.color());
    // Mean: the band under the modelled line, then the observed points.
    auto &mean = *on<charts::Chart>("ChartMean");
    ASSERT_EQ(mean.seriesCount(), 3);
    EXPECT_EQ(mean.series(0).title(), "90 % band");
    EXPECT_EQ(dynamic_cast<const charts::AreaSeries &>(mean.series(0)).rangeCount(), 2);
    EXPECT_EQ(dynamic_cast<const charts::LineSeries &>(mean.series(1)).points(),
              (std::vector<charts::ChartPoint>{{1995, 22.5}, {1996, 23.6}}));
    EXPECT_EQ(dynamic_cast<const charts::PointSeries &>(mean.series(2)).points(),
              (std::vector<charts::ChartPoint>{{1995, 22.5}, {1996, 24}}));

    // Copy and Save picture as on the other chart pages: the picture at the chart's size.
    on<QTabWidget>("PagesSpeciesModel")->setCurrentWidget(mean.parentWidget());
    QCoreApplication::processEvents();
    on<QPushButton>("BtnCopyMean")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), mean.size());
    const fs::path picture = dataDir / "mean.png";
    dialogs.expectSaveFileTyped("Save as", TFormMain::pictureSaveDialog().filter, 0, q(dataDir), "bmp", false,
                                ScriptedDialogs::Typed{q(picture), 4});
    on<QPushButton>("BtnSaveMean")->click();
    EXPECT_EQ(QImage(q(picture)).size(), mean.size());

    // Another species on the main page: the page no longer shows this one's model.
    select("A1", "BK");
    form->enterPage(*page());
    EXPECT_EQ(on<QLabel>("LabelSpecies")->text(), "BK");
    EXPECT_EQ(intensities->rowCount(), 0);
    EXPECT_EQ(shares.seriesCount(), 0);
    EXPECT_EQ(mean.seriesCount(), 0);
}

TEST_F(SpeciesModelTest, ARefusedFitSaysWhyAndClearsThePageACancelledOneChangesNothing)
{
    bool refuse = false;
    auto fake = fakeFit();
    openPage([&](model::Survey &survey, const std::string &species,
                 const model::SpeciesModelSettings &settings, common::Progress *progress) {
        if (refuse) throw common::Error("The information matrix is singular: q 2-5 cannot be estimated");
        return fake(survey, species, settings, progress);
    });
    fit();
    ASSERT_EQ(on<QTableWidget>("GridIntensities")->rowCount(), 2);

    // Cancel in the progress window: the model shown stays.
    fit([](int, int, const std::string &) { return false; });
    EXPECT_EQ(on<QTableWidget>("GridIntensities")->rowCount(), 2);
    EXPECT_EQ(on<charts::Chart>("ChartMean")->seriesCount(), 3);

    refuse = true;
    dialogs.expectProgress("Species model", {}, "Step");
    dialogs.expectMessage(MessageKind::Error, "The information matrix is singular: q 2-5 cannot be estimated",
                          Button::Ok);
    on<QPushButton>("BtnFit")->click();
    EXPECT_EQ(dialogs.pending(), 0u);
    for (const char *grid :
         {"GridIntensities", "GridProbabilities", "GridTimes", "GridStatistics", "GridFit"})
        EXPECT_EQ(on<QTableWidget>(grid)->rowCount(), 0) << grid;
    EXPECT_EQ(on<charts::Chart>("ChartShares")->seriesCount(), 0);
    EXPECT_EQ(on<charts::Chart>("ChartMean")->seriesCount(), 0);
    EXPECT_EQ(on<QLabel>("LabelModel")->text(), "No model fitted: press Fit.");
}

// Widgets a user operates, and charts, which a screen reader reads as a whole.
bool isControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QAbstractItemView *>(w) ||
           qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
           qobject_cast<const charts::Chart *>(w);
}

// On every tab of the page: each control shown has a name, and Tab from Fit goes through every one
// that takes the focus, out of the grids, and back to Fit; Shift+Tab the same way back.
TEST_F(SpeciesModelTest, EveryTabOfThePageIsNamedAndWalkedByTab)
{
    openPage(fakeFit());
    fit();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    auto *tabs = on<QTabWidget>("PagesSpeciesModel");
    QWidget *first = on<QPushButton>("BtnFit");
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        QSet<QWidget *> stops;
        for (QWidget *w : page()->findChildren<QWidget *>()) {
            if (!w->isVisible() || !isControl(w) || isControl(w->parentWidget()) ||
                isControl(w->parentWidget()->parentWidget()))
                continue;
            const QString name = qobject_cast<QAbstractButton *>(w)
                                     ? static_cast<QAbstractButton *>(w)->text()
                                     : w->accessibleName();
            EXPECT_FALSE(name.isEmpty()) << w->objectName().toStdString();
            if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy())
                stops.insert(w);
        }
        stops.insert(tabs->tabBar());
        for (const bool backwards : {false, true}) {
            first->setFocus(Qt::TabFocusReason);
            QSet<QWidget *> met;
            for (int step = 0; step < 60; ++step) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                                backwards ? Qt::ShiftModifier : Qt::NoModifier);
                if (QApplication::focusWidget() == first || !QApplication::focusWidget()) break;
                if (page()->isAncestorOf(QApplication::focusWidget()))
                    met.insert(QApplication::focusWidget());
            }
            EXPECT_EQ(QApplication::focusWidget(), first) << "tab " << tab << (backwards ? " backwards" : "");
            stops.remove(first);
            EXPECT_EQ(met, stops) << "tab " << tab;
        }
    }
}

} // namespace
