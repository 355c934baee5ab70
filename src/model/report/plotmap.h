// The report's map of the plots: each plot with a page drawn at the position kept beside the table
// (data/plotpositions.h), coloured by Sen's slope of its yearly mean defoliation over all its species,
// and linked to its page; and the same plots with their figures for a GIS. Nothing is fetched: no
// map tiles, no script, no font beyond the reader's own.
#pragma once

#include "data/plotpositions.h"
#include "model/report/reportrow.h"

#include <optional>
#include <string>
#include <vector>

namespace common {
class MessageSink;
}

namespace model {

// The file names the report writes for the map, beside index.html.
inline constexpr const char *kMapFile = "map.svg";
inline constexpr const char *kGeoJsonFile = "plots.geojson"; // for longitude and latitude
inline constexpr const char *kPlotsXyFile = "plots_xy.csv";  // for projected positions

// The header of plots_xy.csv; plots.geojson's properties carry the same names from plot on.
inline constexpr const char *kPlotsXyHeader =
    "plot,x,y,page,trees,first_year,last_year,mean_first,mean_last,share_over_25,dead_last,mk_s,mk_p,"
    "sen_slope,sen_lo,sen_hi,trend_years";

// One plot on the map: its position, its page (relative to the report folder) and the figures of all
// its selected trees, every species together, computed as a row's (ComputeReportFigures).
struct MapPlot
{
    std::string plot;
    double x = 0, y = 0; // as the positions file has them
    std::string page;
    long long trees = 0;
    ReportFigures figures;
};

struct PlotMap
{
    bool geographic = false;
    std::vector<MapPlot> plots;          // in the report's plot order
    int withoutPosition = 0;             // plots with a page but no position
    int withoutPage = 0;                 // plots of the table with a position but no page
    std::vector<std::string> notInTable; // plots of the positions file the table does not hold
    std::string file;                    // the positions file's name, for the notes
};

// The positions kept beside the table (data::readPositionsFile), or nothing. A file that cannot be read
// or is not what it should be is told to sink as a warning saying the report has no map, and gives
// nothing: the rest of the report does not depend on it.
std::optional<data::PlotPositions> ReadReportPositions(const std::string &file, common::MessageSink &sink);

// The map as a standalone SVG document, which index.html also holds inline: the plots in a frame of
// at most 640 x 640 pixels, equal in scale both ways (longitude scaled by the cosine of the mean
// latitude), coordinates whole pixels, one shared style, each plot a circle linked to its page with
// its name and slope as its title; a legend of the slope classes and, for projected positions, a
// scale bar. Sen's slope in per cent per year is put into five classes symmetric about zero, the
// widest reaching the largest slope in absolute value (a round number), and a sixth for plots without
// a trend. Empty when no plot is on the map.
std::string MapSvg(const PlotMap &map);

// The map's section of index.html: a heading, what it shows, the SVG inline (links relative to the
// index) and notes of the plots left off it; empty when no plot is on the map and none was left off.
std::string MapSectionHtml(const PlotMap &map);

// plots.geojson (RFC 7946): a FeatureCollection of Points [longitude, latitude] with the plot's name,
// page and figures as properties (null for a figure that does not exist). For geographic maps only.
std::string PlotsGeoJson(const PlotMap &map);

// plots_xy.csv: kPlotsXyHeader and one line per plot, text as summary.csv writes it, figures as
// summary.csv rounds them. For projected maps.
std::string PlotsXyCsv(const PlotMap &map);

} // namespace model
