// The survey at the head of the report's index: the yearly estimates of the whole survey and of each
// species with intervals over the plots, the trend of each, how many plots rise or fall, and the files
// beside the index that hold them (survey.csv, survey_trends.csv and the charts).
#pragma once

#include "model/overview/surveyestimates.h"
#include "model/survey/speciesnames.h"

#include <string>
#include <vector>

namespace model {

// The files of the overview beside index.html, which a report's folder may hold.
inline constexpr const char *kSurveyCsvFile = "survey.csv";
inline constexpr const char *kSurveyTrendsCsvFile = "survey_trends.csv";
// The charts are named kSurveyChartPrefix + "years_" or "slopes_" + the species + ".svg".
inline constexpr const char *kSurveyChartPrefix = "survey_";

struct SurveyOverview
{
    SurveySettings settings;
    std::vector<SurveyYearRow> years;   // as EstimateSurveyYears gives them
    std::vector<SurveyTrendRow> trends; // as EstimateSurveyTrends gives them
    // Why there are no figures (a species coded as all species are); empty when there are.
    std::string refused;
};

// The estimates of the plots read (ReadSurveyPlot; plots without trees may be among them). A species
// coded kAllSpecies gives no figures but the reason, so that the rest of the report is still written.
SurveyOverview EstimateSurveyOverview(const std::vector<SurveyPlot> &plots,
                                      const std::vector<data::YearColumn> &years,
                                      const SurveySettings &settings);

// The charts of one species (or all) and their file names, relative to the index; a name left empty
// when it would be too long for a file, and the chart is not written.
struct SurveyGroupCharts
{
    std::string species;
    std::string yearsFile, slopesFile;
};

// The section of the index: a table of each species' (and all species') last year with figures, its
// trend and its plots rising, falling or neither, then its charts as pictures of the files named in
// `charts` (one entry per trend row, in their order); links to survey.csv and survey_trends.csv.
std::string SurveySectionHtml(const SurveyOverview &overview, const std::vector<SurveyGroupCharts> &charts,
                              const std::vector<SpeciesNameRow> &names);

// The heading of a species' (or all species') figures: "All species", "Norway spruce (SM)", or
// "Species SM" when the species has no name of its own.
std::string SurveyGroupName(const std::vector<SpeciesNameRow> &names, const std::string &species);

} // namespace model
