// The survey's rows as CSV text: what `fenoris-cli survey` prints and what the report keeps beside its
// index, the same bytes from one place.
#pragma once

#include "model/overview/surveyestimates.h"

#include <string>
#include <vector>

namespace model {

// The header line and one line per row: species,year,plots,trees,living, then mean, over, dead and
// change each as estimate,se,lo,hi, with plot_mean after mean and common_trees at the end. Numbers
// as common::floatToText writes them; an empty field for a figure that does not exist; the species
// as common::csvField writes it.
std::string SurveyYearsCsv(const std::vector<SurveyYearRow> &rows);

// The header line and one line per trend row:
// species,years,mk_s,mk_p,sen_slope,sen_lo,sen_hi,plots,plots_up,plots_down,plots_flat.
std::string SurveyTrendsCsv(const std::vector<SurveyTrendRow> &rows);

} // namespace model
