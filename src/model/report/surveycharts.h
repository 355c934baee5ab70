// The survey's charts as small SVG pictures written by hand: the yearly mean and the share over the
// limit with their intervals, and the distribution of the plots' own trends. Coordinates are whole
// pixels and the elements that look alike share one group's attributes, so that each picture stays a
// few kilobytes; any browser shows it from the disk.
#pragma once

#include "model/overview/surveyestimates.h"

#include <string>
#include <vector>

namespace model {

// One species' (or all species') year rows in year order: the mean defoliation of the living trees and
// the share of them over `share` per cent, each as a line with a point per survey year and its interval
// at `level` as a band behind it; a year without the figure breaks its line, a year without an interval
// (fewer than two plots) its band. Years across, per cent up from 0; a legend names the lines and the
// band's level.
std::string SurveyYearsSvg(const std::string &title, const std::vector<SurveyYearRow> &rows, double level,
                           double share);

// The histogram of the plots' Sen slopes (per cent per year), each bar stacked by the plots' own
// Mann-Kendall trend at `level`: rising, falling, neither. Plots without a slope are left out. The bars
// span the slopes from the 1st to the 99th percentile; slopes beyond are counted in the outermost bars,
// and the picture says how many.
std::string SurveySlopesSvg(const std::string &title, const std::vector<PlotTrend> &trends, double level);

// A tick step of 1, 2 or 5 times a power of ten, at least `span` / `most` (span > 0, most >= 1).
double NiceStep(double span, int most);

} // namespace model
