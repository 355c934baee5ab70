// The page "Species model": its settings, the fit under the progress window, and the model's figures
// in tables and charts.
#include "app/speciesmodelpage.h"

#include "app/guardedslot.h"

#include "app/localenumbers.h"
#include "app/named.h"
#include "charts/chart.h"
#include "charts/modelchart.h"
#include "common/numbers.h"
#include "common/progress.h"
#include "data/tableinfo.h"
#include "model/pictures/modelchart.h"

#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace app {

namespace {

using Figure = model::SpeciesModelFigure;

const char *const kAllowItems[] = {"adjacent classes", "observed moves"};
const char *const kNoCovariate = "none";

// One colour per defoliation class 0 to 5, from healthy green to dead black.
const QColor kClassColors[] = {QColor(0, 128, 0),  QColor(128, 160, 0), QColor(230, 150, 0),
                               QColor(220, 60, 0), QColor(150, 0, 90),  QColor(0, 0, 0)};

QColor classColor(int cls)
{
    return kClassColors[std::clamp(cls, 0, 5)];
}

// A figure as the tables show it: whole numbers whole, large ones with two decimals, the rest to four
// significant digits, all with the user's decimal separator. A figure that is not finite cannot be
// estimated from the data and is shown as such, never as a number.
QString number(double value)
{
    if (std::isnan(value)) return QStringLiteral("not estimable");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("infinite") : QStringLiteral("-infinite");
    const char separator = decimalSeparator();
    std::string text;
    if (std::abs(value) < 1e15 && value == std::round(value))
        text = common::formatFixed(value, 0, separator);
    else if (std::abs(value) >= 1000)
        text = common::formatFixed(value, 2, separator);
    else
        text = common::formatGeneral(value, 4, 0, separator);
    return QString::fromStdString(text);
}

QString number(const std::optional<double> &value)
{
    return value ? number(*value) : QString();
}

// "0.812 (0.780–0.840)", or the estimate alone when it has no interval.
QString withInterval(const Figure &figure)
{
    QString text = number(figure.estimate);
    if (figure.lo && figure.hi) text += " (" + number(figure.lo) + QChar(0x2013) + number(figure.hi) + ")";
    return text;
}

QString classText(const std::optional<int> &cls)
{
    return cls ? QString::number(*cls) : QString();
}

// The class a share is of: the command line's long form gives it as the class moved to.
int shareClass(const Figure &figure)
{
    return figure.toClass ? *figure.toClass : figure.fromClass.value_or(-1);
}

std::vector<const Figure *> figuresOf(const model::SpeciesModel &model, const char *quantity)
{
    std::vector<const Figure *> found;
    for (const Figure &figure : model.figures)
        if (figure.quantity == quantity) found.push_back(&figure);
    return found;
}

// The figures the statistics table shows under their own names; any other quantity the page does not
// place elsewhere is shown there under its name, so that nothing fitted goes unseen.
const std::map<std::string, QString> kStatisticNames = {
    {"minus2loglik", "-2 log L"}, {"trees", "Trees"}, {"observations", "Observations"}};
const std::set<std::string> kPlacedQuantities = {"q",
                                                 "hazard_ratio",
                                                 "p",
                                                 "sojourn",
                                                 "time_to_death",
                                                 "share_observed",
                                                 "share_expected",
                                                 "mean_observed",
                                                 "mean_expected"};

// A read-only grid whose Tab goes on to the next control, as on the main page: the arrows move between
// its cells.
QTableWidget *figureGrid(const char *name, const char *accessibleName)
{
    auto *grid = named<QTableWidget>(name);
    grid->setAccessibleName(accessibleName);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

void fillGrid(QTableWidget *grid, const QStringList &headings, const std::vector<QStringList> &rows)
{
    grid->clear();
    grid->setColumnCount(static_cast<int>(headings.size()));
    grid->setHorizontalHeaderLabels(headings);
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int col = 0; col < grid->columnCount() && col < rows[row].size(); ++col) {
            auto *item = new QTableWidgetItem(rows[row][col]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grid->setItem(row, col, item);
        }
    grid->resizeColumnsToContents();
}

void emptyGrid(QTableWidget *grid)
{
    grid->setRowCount(0);
}

} // namespace

SpeciesModelPage::SpeciesModelPage(PageHost &host, Dialogs &dialogs, QWidget *parent)
    : QWidget(parent), m_host(host), m_state(host.state()), m_dialogs(dialogs), m_fit(model::FitSpeciesModel)
{
    setObjectName("TabSheetSpeciesModel");

    LabelModel = named<QLabel>("LabelModel");
    LabelNotes = named<QLabel>("LabelNotes");
    LabelNotes->setWordWrap(true);
    for (QLabel *label : {LabelModel, LabelNotes})
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    GridIntensities = figureGrid("GridIntensities", "Transition intensities");
    LabelHazardRatios = named<QLabel>("LabelHazardRatios", "Hazard ratios per unit of the covariate");
    GridHazardRatios = figureGrid("GridHazardRatios", "Hazard ratios");
    auto *intensities = new QWidget;
    auto *intensitiesLayout = new QVBoxLayout(intensities);
    intensitiesLayout->addWidget(GridIntensities, 2);
    intensitiesLayout->addWidget(LabelHazardRatios);
    intensitiesLayout->addWidget(GridHazardRatios, 1);

    auto *intervalCaption = named<QLabel>("LabelInterval", "Interval");
    CBInterval = named<QComboBox>("CBInterval");
    nameAfter(CBInterval, intervalCaption);
    GridProbabilities = figureGrid("GridProbabilities", "Transition probabilities");
    auto *probabilities = new QWidget;
    auto *probabilitiesLayout = new QVBoxLayout(probabilities);
    auto *intervalRow = new QHBoxLayout;
    intervalRow->addWidget(intervalCaption);
    intervalRow->addWidget(CBInterval);
    intervalRow->addStretch(1);
    probabilitiesLayout->addLayout(intervalRow);
    probabilitiesLayout->addWidget(GridProbabilities, 1);

    GridTimes = figureGrid("GridTimes", "Times in years");
    GridStatistics = figureGrid("GridStatistics", "Fit statistics");
    auto *times = new QWidget;
    auto *timesLayout = new QVBoxLayout(times);
    timesLayout->addWidget(GridTimes, 1);
    timesLayout->addWidget(GridStatistics, 1);

    GridFit = figureGrid("GridFit", "Fit to the data by year");

    PagesSpeciesModel = named<QTabWidget>("PagesSpeciesModel");
    // The notes first: what the data left out and how the intervals were made, to read before the rest.
    auto *notes = new QWidget;
    auto *notesLayout = new QVBoxLayout(notes);
    notesLayout->addWidget(LabelNotes);
    notesLayout->addStretch(1);
    PagesSpeciesModel->addTab(notes, "Notes");
    PagesSpeciesModel->addTab(intensities, "Intensities");
    PagesSpeciesModel->addTab(probabilities, "P(t)");
    PagesSpeciesModel->addTab(times, "Times and fit");
    PagesSpeciesModel->addTab(GridFit, "Fit by year");
    PagesSpeciesModel->addTab(createChartTab(ChartShares, "ChartShares", "Class shares chart",
                                             "BtnCopyShares", "BtnSaveShares", "BtnPropertiesShares"),
                              "Shares chart");
    PagesSpeciesModel->addTab(createChartTab(ChartMean, "ChartMean", "Mean defoliation chart", "BtnCopyMean",
                                             "BtnSaveMean", "BtnPropertiesMean"),
                              "Mean chart");

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 6);
    layout->addWidget(createSettingsPanel());
    layout->addWidget(LabelModel);
    layout->addWidget(PagesSpeciesModel, 1);

    connectGuarded(this, m_dialogs, BtnFit, &QPushButton::clicked, &SpeciesModelPage::BtnFitClick);
    connectGuarded(this, m_dialogs, CBInterval, &QComboBox::currentIndexChanged,
                   &SpeciesModelPage::CBIntervalChange);
    const std::pair<const char *, void (SpeciesModelPage::*)()> chartButtons[] = {
        {"BtnCopyShares", &SpeciesModelPage::BtnCopySharesClick},
        {"BtnCopyMean", &SpeciesModelPage::BtnCopyMeanClick},
        {"BtnSaveShares", &SpeciesModelPage::BtnSaveSharesClick},
        {"BtnSaveMean", &SpeciesModelPage::BtnSaveMeanClick},
        {"BtnPropertiesShares", &SpeciesModelPage::BtnPropertiesSharesClick},
        {"BtnPropertiesMean", &SpeciesModelPage::BtnPropertiesMeanClick}};
    for (const auto &[name, handler] : chartButtons)
        connectGuarded(this, m_dialogs, findChild<QPushButton *>(name), &QPushButton::clicked, handler);
    clearModel();
}

SpeciesModelPage::~SpeciesModelPage() = default;

QWidget *SpeciesModelPage::createSettingsPanel()
{
    auto *panel = named<QWidget>("PanelSpeciesModel");
    auto *speciesCaption = named<QLabel>("LabelSpeciesCaption", "Species");
    LabelSpecies = named<QLabel>("LabelSpecies", "-");
    // A long species code is cut at the column's edge rather than widening the window.
    LabelSpecies->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *allowCaption = named<QLabel>("LabelAllow", "Allowed moves");
    CBAllow = named<QComboBox>("CBAllow");
    for (const char *item : kAllowItems)
        CBAllow->addItem(item);
    CBAllow->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CBAllow->setMinimumContentsLength(11);
    CBAllow->setToolTip("Which moves between classes the model allows. Adjacent classes: to the "
                        "neighbouring classes both ways, and from every living class to death. Observed "
                        "moves: every move seen between two consecutive surveys of a tree.");
    auto *covariateCaption = named<QLabel>("LabelCovariate", "Covariate");
    CBCovariate = named<QComboBox>("CBCovariate");
    CBCovariate->addItem(kNoCovariate);
    CBCovariate->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CBCovariate->setMinimumContentsLength(8);
    CBCovariate->setToolTip("A numeric column whose value changes every intensity by a hazard ratio per "
                            "unit, tested against the model without it.");
    auto *levelCaption = named<QLabel>("LabelLevel", "Level");
    EditLevel = named<QDoubleSpinBox>("EditLevel");
    EditLevel->setRange(0.5, 0.999);
    EditLevel->setDecimals(3);
    EditLevel->setSingleStep(0.01);
    EditLevel->setValue(0.95);
    EditLevel->setToolTip("The level of every interval.");
    auto *bootstrapCaption = named<QLabel>("LabelBootstrap", "Cluster bootstrap");
    EditBootstrap = named<QSpinBox>("EditBootstrap");
    EditBootstrap->setRange(0, 10000);
    EditBootstrap->setToolTip("Refits on plots drawn with replacement, for intervals that allow for the "
                              "trees of one plot being alike; 0 for none.");
    auto *seedCaption = named<QLabel>("LabelSeed", "Seed");
    EditSeed = named<QSpinBox>("EditSeed");
    EditSeed->setRange(0, 999999);
    EditSeed->setValue(1);
    EditSeed->setToolTip("Seed of the random draws: the same seed gives the same intervals.");
    BtnFit = named<QPushButton>("BtnFit", "Fit");

    nameAfter(CBAllow, allowCaption);
    nameAfter(CBCovariate, covariateCaption);
    nameAfter(EditLevel, levelCaption);
    nameAfter(EditBootstrap, bootstrapCaption);
    nameAfter(EditSeed, seedCaption);

    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(speciesCaption, 0, 0);
    grid->addWidget(LabelSpecies, 0, 1);
    grid->addWidget(allowCaption, 0, 2);
    grid->addWidget(CBAllow, 0, 3);
    grid->addWidget(covariateCaption, 0, 4);
    grid->addWidget(CBCovariate, 0, 5);
    grid->addWidget(levelCaption, 1, 0);
    grid->addWidget(EditLevel, 1, 1);
    grid->addWidget(bootstrapCaption, 1, 2);
    grid->addWidget(EditBootstrap, 1, 3);
    grid->addWidget(seedCaption, 1, 4);
    grid->addWidget(EditSeed, 1, 5);
    grid->addWidget(BtnFit, 0, 6, 2, 1);
    // The room the window gives beyond the controls goes to the boxes, so that their items show whole.
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);
    return panel;
}

QWidget *SpeciesModelPage::createChartTab(charts::Chart *&chart, const char *chartName,
                                          const char *accessibleName, const char *copyName,
                                          const char *saveName, const char *propertiesName)
{
    auto *tab = new QWidget;
    chart = named<charts::Chart>(chartName);
    chart->setAccessibleName(accessibleName);
    charts::setupModelChart(*chart);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(named<QPushButton>(propertiesName, "Properties"));
    buttons->addWidget(named<QPushButton>(copyName, "Copy"));
    buttons->addWidget(named<QPushButton>(saveName, "Save picture"));
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->addLayout(buttons);
    layout->addWidget(chart, 1);
    return tab;
}

std::string SpeciesModelPage::selectionKey() const
{
    return m_state.tableFile() + '\n' + m_state.conditions() + '\n' + std::to_string(m_host.valueType()) +
           '\n' + m_host.selectedSpecies();
}

void SpeciesModelPage::enter()
{
    LabelSpecies->setText(QString::fromStdString(m_host.selectedSpecies()));
    if (m_model && m_modelKey != selectionKey()) clearModel();
    fillCovariates();
}

void SpeciesModelPage::fillCovariates()
{
    const QString chosen = CBCovariate->currentText();
    CBCovariate->clear();
    CBCovariate->addItem(kNoCovariate);
    std::set<std::string> left{m_state.fieldRoles().plot, m_state.fieldRoles().treeId};
    for (const auto &year : m_state.yearList())
        left.insert(year.field);
    for (const auto &field : data::describeTable(m_state.Survey.connection(), m_state.tableFile()).fields)
        if (field.isNumeric() && !left.count(field.name))
            CBCovariate->addItem(QString::fromStdString(field.name));
    CBCovariate->setCurrentIndex(std::max(0, CBCovariate->findText(chosen)));
}

model::SpeciesModelSettings SpeciesModelPage::settings() const
{
    model::SpeciesModelSettings settings;
    settings.valueType = static_cast<data::ValueType>(m_host.valueType());
    settings.allow =
        CBAllow->currentIndex() == 1 ? model::AllowedMoves::Observed : model::AllowedMoves::Adjacent;
    if (CBCovariate->currentIndex() > 0) settings.covariate = CBCovariate->currentText().toStdString();
    settings.level = EditLevel->value();
    settings.clusterBootstrap = EditBootstrap->value();
    settings.seed = static_cast<std::uint64_t>(EditSeed->value());
    return settings;
}

void SpeciesModelPage::BtnFitClick()
{
    const std::string species = m_host.selectedSpecies();
    // Without a species the main page says what to choose.
    if (species.empty()) {
        m_host.CheckSelection();
        return;
    }
    const model::SpeciesModelSettings chosen = settings();
    std::optional<model::SpeciesModel> fitted;
    try {
        const auto progress = m_dialogs.progress("Species model", "Step");
        fitted = m_fit(m_state.Survey, species, chosen, progress.get());
    } catch (...) {
        // No figures of an earlier fit stay beside the refusal of this one.
        clearModel();
        throw;
    }
    // A cancelled fit leaves the page as it was.
    if (!fitted) return;
    showModel(*fitted);
    m_modelKey = selectionKey();
    QString text = LabelModel->text() + ": " + kAllowItems[CBAllow->currentIndex()];
    if (!chosen.covariate.empty()) {
        text += ", covariate " + QString::fromStdString(chosen.covariate);
        LabelHazardRatios->setText("Hazard ratios per unit of " + QString::fromStdString(chosen.covariate));
    }
    text += ", level " + number(chosen.level);
    if (chosen.clusterBootstrap > 0)
        text += ", " + QString::number(chosen.clusterBootstrap) + " cluster bootstrap refits";
    LabelModel->setText(text);
}

void SpeciesModelPage::clearModel()
{
    m_model.reset();
    m_modelKey.clear();
    LabelModel->setText("No model fitted: press Fit.");
    LabelNotes->clear();
    PagesSpeciesModel->setTabText(0, "Notes");
    for (QTableWidget *grid :
         {GridIntensities, GridHazardRatios, GridProbabilities, GridTimes, GridStatistics, GridFit})
        emptyGrid(grid);
    LabelHazardRatios->setText("Hazard ratios per unit of the covariate");
    LabelHazardRatios->hide();
    GridHazardRatios->hide();
    {
        const QSignalBlocker blocker(CBInterval);
        CBInterval->clear();
    }
    for (charts::Chart *chart : {ChartShares, ChartMean}) {
        chart->clearSeries();
        chart->setTitleLines({});
        chart->setLegendVisible(false);
    }
}

void SpeciesModelPage::showModel(const model::SpeciesModel &model)
{
    clearModel();
    m_model = model;
    LabelModel->setText("Species " + QString::fromStdString(model.species));
    QStringList notes;
    for (const auto &note : model.notes)
        notes << QString::fromStdString(note);
    LabelNotes->setText(notes.join('\n'));
    PagesSpeciesModel->setTabText(0, QString("Notes (%1)").arg(notes.size()));

    std::vector<QStringList> rows;
    for (const Figure *f : figuresOf(model, "q"))
        rows.push_back({classText(f->fromClass), classText(f->toClass), number(f->estimate), number(f->se),
                        number(f->lo), number(f->hi)});
    fillGrid(GridIntensities, {"From", "To", "Intensity q [1/year]", "SE", "Lower", "Upper"}, rows);

    rows.clear();
    for (const Figure *f : figuresOf(model, "hazard_ratio"))
        rows.push_back({classText(f->fromClass), classText(f->toClass), number(f->estimate), number(f->lo),
                        number(f->hi)});
    fillGrid(GridHazardRatios, {"From", "To", "Hazard ratio", "Lower", "Upper"}, rows);
    LabelHazardRatios->setVisible(!rows.empty());
    GridHazardRatios->setVisible(!rows.empty());

    // The times: one row per class with either figure.
    std::map<int, std::pair<QString, QString>> times;
    for (const Figure *f : figuresOf(model, "sojourn"))
        times[f->fromClass.value_or(-1)].first = withInterval(*f);
    for (const Figure *f : figuresOf(model, "time_to_death"))
        times[f->fromClass.value_or(-1)].second = withInterval(*f);
    rows.clear();
    for (const auto &[cls, texts] : times)
        rows.push_back({QString::number(cls), texts.first, texts.second});
    fillGrid(GridTimes, {"Class", "Mean time in the class [years]", "Time to death [years]"}, rows);

    rows.clear();
    for (const Figure &f : model.figures) {
        if (kPlacedQuantities.count(f.quantity)) continue;
        // The test against the model without the covariate keeps its degrees of freedom and p-value
        // where other figures keep their interval.
        if (f.quantity == "lr_test") {
            rows.push_back({"-2 log LR against no covariate", number(f.estimate)});
            rows.push_back({"Degrees of freedom", number(f.lo)});
            rows.push_back({"p (chi-square)", number(f.hi)});
            continue;
        }
        const auto known = kStatisticNames.find(f.quantity);
        rows.push_back({known != kStatisticNames.end() ? known->second : QString::fromStdString(f.quantity),
                        withInterval(f)});
    }
    fillGrid(GridStatistics, {"Figure", "Value"}, rows);

    // The fit to the data: a row per survey year, the shares of each class observed and expected, then
    // the mean defoliation observed and modelled with its interval.
    std::set<int> years, classes;
    std::map<std::pair<int, std::string>, const Figure *> byYear; // (year, quantity + class)
    for (const Figure &f : model.figures) {
        if (!f.year) continue;
        if (f.quantity == "share_observed" || f.quantity == "share_expected") {
            classes.insert(shareClass(f));
            byYear[{*f.year, f.quantity + std::to_string(shareClass(f))}] = &f;
        } else if (f.quantity == "mean_observed" || f.quantity == "mean_expected") {
            byYear[{*f.year, f.quantity}] = &f;
        } else {
            continue;
        }
        years.insert(*f.year);
    }
    QStringList headings{"Year"};
    for (int cls : classes)
        headings << QString("Class %1 observed").arg(cls) << QString("Class %1 expected").arg(cls);
    headings << "Mean observed"
             << "Mean modelled"
             << "Lower"
             << "Upper";
    rows.clear();
    for (int year : years) {
        auto at = [&](const std::string &key) {
            const auto found = byYear.find({year, key});
            return found == byYear.end() ? nullptr : found->second;
        };
        QStringList row{QString::number(year)};
        for (int cls : classes)
            for (const char *quantity : {"share_observed", "share_expected"}) {
                const Figure *f = at(quantity + std::to_string(cls));
                row << (f ? number(f->estimate) : QString());
            }
        const Figure *observed = at("mean_observed");
        const Figure *expected = at("mean_expected");
        row << (observed ? number(observed->estimate) : QString())
            << (expected ? number(expected->estimate) : QString())
            << (expected ? number(expected->lo) : QString()) << (expected ? number(expected->hi) : QString());
        rows.push_back(row);
    }
    fillGrid(GridFit, headings, rows);

    // The intervals at which P(t) is given, in the order of the figures.
    {
        const QSignalBlocker blocker(CBInterval);
        std::vector<double> intervals;
        for (const Figure *f : figuresOf(model, "p"))
            if (f->t && std::find(intervals.begin(), intervals.end(), *f->t) == intervals.end())
                intervals.push_back(*f->t);
        for (double t : intervals)
            CBInterval->addItem("t = " + number(t) + (t == 1 ? " year" : " years"), t);
    }
    showProbabilities();
    drawCharts();
}

void SpeciesModelPage::CBIntervalChange()
{
    showProbabilities();
}

void SpeciesModelPage::showProbabilities()
{
    if (!m_model || CBInterval->currentIndex() < 0) {
        emptyGrid(GridProbabilities);
        return;
    }
    const double t = CBInterval->currentData().toDouble();
    std::set<int> from, to;
    std::map<std::pair<int, int>, const Figure *> cells;
    for (const Figure *f : figuresOf(*m_model, "p")) {
        if (!f->t || *f->t != t || !f->fromClass || !f->toClass) continue;
        from.insert(*f->fromClass);
        to.insert(*f->toClass);
        cells[{*f->fromClass, *f->toClass}] = f;
    }
    QStringList headings{"From"};
    for (int cls : to)
        headings << QString("To %1").arg(cls);
    std::vector<QStringList> rows;
    for (int a : from) {
        QStringList row{QString::number(a)};
        for (int b : to) {
            const auto found = cells.find({a, b});
            row << (found == cells.end() ? QString() : withInterval(*found->second));
        }
        rows.push_back(row);
    }
    fillGrid(GridProbabilities, headings, rows);
}

void SpeciesModelPage::drawCharts()
{
    const model::SpeciesModel &model = *m_model;
    const QString species = QString::fromStdString(m_host.SpeciesName(model.species));

    // Per class, the expected shares as a line and the observed ones as points in the line's colour;
    // the legend names the classes once, by their lines.
    std::map<int, std::vector<std::pair<int, double>>> observed, expected;
    for (const Figure &f : model.figures) {
        if (!f.year) continue;
        if (f.quantity == "share_observed") observed[shareClass(f)].push_back({*f.year, f.estimate});
        if (f.quantity == "share_expected") expected[shareClass(f)].push_back({*f.year, f.estimate});
    }
    ChartShares->setTitleLines({species, "Class shares observed (points) and expected (lines)"});
    ChartShares->leftAxis().setTitle("Share of trees");
    std::set<int> classes;
    for (const auto &[cls, points] : observed)
        classes.insert(cls);
    for (const auto &[cls, points] : expected)
        classes.insert(cls);
    for (int cls : classes) {
        auto line = expected[cls];
        std::sort(line.begin(), line.end());
        charts::LineSeries &series =
            ChartShares->addLine(QString("Class %1").arg(cls), classColor(cls), 0, 2);
        for (const auto &[year, share] : line)
            series.addPoint(year, share);
        charts::PointSeries &marks = ChartShares->addPointSeries(QString("Class %1 observed").arg(cls));
        marks.setColor(classColor(cls));
        marks.setPointerStyle(charts::PointerStyle::Circle);
        marks.setShowInLegend(false);
        for (const auto &[year, share] : observed[cls])
            marks.addPoint(year, share);
    }
    ChartShares->setLegendVisible(!classes.empty());

    // The modelled mean with its band under it, and the observed means as points.
    const QColor modelColor = Qt::black;
    const QColor observedColor(0, 128, 0);
    std::vector<const Figure *> means = figuresOf(model, "mean_expected");
    std::sort(means.begin(), means.end(),
              [](const Figure *a, const Figure *b) { return a->year.value_or(0) < b->year.value_or(0); });
    ChartMean->setTitleLines({species, "Mean defoliation observed (points) and modelled (line)"});
    // In per cent also for a table of classes, as the model chart averages class shares.
    ChartMean->leftAxis().setTitle("Mean defoliation [%]");
    if (std::any_of(means.begin(), means.end(), [](const Figure *f) { return f->year && f->lo && f->hi; })) {
        charts::AreaSeries &band = ChartMean->addAreaSeries(
            QString::fromStdString(model::BandName(EditLevel->value())), charts::bandFill(modelColor));
        for (const Figure *f : means)
            if (f->year && f->lo && f->hi) band.addRange(*f->year, *f->lo, *f->hi);
    }
    charts::LineSeries &line = ChartMean->addLine("Modelled", modelColor, 0, 2);
    for (const Figure *f : means)
        if (f->year) line.addPoint(*f->year, f->estimate);
    charts::PointSeries &marks = ChartMean->addPointSeries("Observed");
    marks.setColor(observedColor);
    marks.setPointerStyle(charts::PointerStyle::Circle);
    for (const Figure *f : figuresOf(model, "mean_observed"))
        if (f->year) marks.addPoint(*f->year, f->estimate);
    ChartMean->setLegendVisible(true);
}

void SpeciesModelPage::BtnCopySharesClick()
{
    QGuiApplication::clipboard()->setImage(ChartShares->toImage());
}

void SpeciesModelPage::BtnCopyMeanClick()
{
    QGuiApplication::clipboard()->setImage(ChartMean->toImage());
}

void SpeciesModelPage::BtnSaveSharesClick()
{
    m_host.SaveChartAs(*ChartShares);
}

void SpeciesModelPage::BtnSaveMeanClick()
{
    m_host.SaveChartAs(*ChartMean);
}

void SpeciesModelPage::BtnPropertiesSharesClick()
{
    m_host.ShowChartProperties(*ChartShares);
}

void SpeciesModelPage::BtnPropertiesMeanClick()
{
    m_host.ShowChartProperties(*ChartMean);
}

} // namespace app
