// The page "Species model": the Markov model in continuous time of the species selected on the main
// page, fitted over all its plots and survey years, with its settings, its figures in tables and its
// fit to the data in two charts (class shares observed and expected; mean defoliation observed and
// modelled with its band).
#pragma once

#include "app/dialogs.h"
#include "app/pagehost.h"
// speciesmodel.h names the value type as the model's defoliation classes declare it.
#include "model/survey/defclass.h"

#include "model/speciesmodel/speciesmodel.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace charts {
class Chart;
}

namespace app {

class SpeciesModelPage : public QWidget
{
    Q_OBJECT
public:
    // How the page fits a model: model::FitSpeciesModel, or a stand-in in tests.
    using FitFunction = std::function<std::optional<model::SpeciesModel>(
        model::Survey &, const std::string &, const model::SpeciesModelSettings &, common::Progress *)>;

    SpeciesModelPage(PageHost &host, Dialogs &dialogs, QWidget *parent = nullptr);
    ~SpeciesModelPage() override;

    void setFitFunction(FitFunction fit) { m_fit = std::move(fit); }

    // Page entry: names the species selected on the main page and offers the table's numeric columns
    // as covariates. A model shown for another species, table, condition or value type is cleared.
    void enter();

    // The settings as the controls hold them; the value type is the main page's.
    model::SpeciesModelSettings settings() const;

    // Fits the model of the selected species with the page's settings under a progress window whose
    // Cancel stops it (the page then keeps what it showed). A model that cannot be fitted is thrown
    // with its reason, the page cleared.
    void BtnFitClick();

    // Shows the model's figures in the tables and charts, replacing what the page showed; figures of
    // quantities the page does not know are left out.
    void showModel(const model::SpeciesModel &model);
    // Empties the tables, the charts and the notes.
    void clearModel();

    // Each chart's picture on the clipboard, as large as it is on the screen.
    void BtnCopySharesClick();
    void BtnCopyMeanClick();
    void BtnSaveSharesClick();
    void BtnSaveMeanClick();
    void BtnPropertiesSharesClick();
    void BtnPropertiesMeanClick();
    // Shows the matrix P(t) of the interval chosen in CBInterval.
    void CBIntervalChange();

private:
    QWidget *createSettingsPanel();
    QWidget *createChartTab(charts::Chart *&chart, const char *chartName, const char *accessibleName,
                            const char *copyName, const char *saveName, const char *propertiesName);
    // Offers the numeric columns of the open table other than its survey years, plot and tree, keeping
    // the choice when it is still offered.
    void fillCovariates();
    // What the shown model depends on beyond the page's settings: table, condition, value type, species.
    std::string selectionKey() const;
    void showProbabilities();
    void drawCharts();

    PageHost &m_host;
    WindowState &m_state;
    Dialogs &m_dialogs;
    FitFunction m_fit;
    std::optional<model::SpeciesModel> m_model; // the model shown
    std::string m_modelKey;                     // its selectionKey at the fit

    QLabel *LabelSpecies;
    QComboBox *CBAllow;
    QComboBox *CBCovariate;
    QDoubleSpinBox *EditLevel;
    QSpinBox *EditBootstrap;
    QSpinBox *EditSeed;
    QPushButton *BtnFit;
    QLabel *LabelModel;
    QLabel *LabelNotes;
    QTabWidget *PagesSpeciesModel;
    QTableWidget *GridIntensities;
    QLabel *LabelHazardRatios;
    QTableWidget *GridHazardRatios;
    QComboBox *CBInterval;
    QTableWidget *GridProbabilities;
    QTableWidget *GridTimes;
    QTableWidget *GridStatistics;
    QTableWidget *GridFit;
    charts::Chart *ChartShares;
    charts::Chart *ChartMean;
};

} // namespace app
