// The positions of the plots, kept beside the data table in TABLE.xy.csv: written by an import that
// is given the trees' positions, read by the report to draw its map of the plots.
//
// The file is CSV text in UTF-8, lines ended by CR LF (a file edited elsewhere may end them with LF
// and separate its fields with semicolons). Its header names the kind of position:
//   plot,x,y      x and y in metres of a projected coordinate system (any: UTM, a national grid, or
//                 the local grid of a research plot)
//   plot,lon,lat  longitude and latitude in decimal degrees (WGS 84 for a GIS)
// then one line per plot: its name as the table's plot field holds it (quoted as RFC 4180 has it
// when it holds a comma, a quote or a line break) and its position, numbers with a point.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace data {

// dataDir + the table's name without its extension + ".xy.csv": "D/trees.dbf" gives "D/trees.xy.csv"
// (sideFileBase + "xy.csv").
std::string positionsSideFile(const std::string &dataDir, const std::string &tableFile);

// The headers of the two kinds.
inline constexpr const char *kProjectedPositionsHeader = "plot,x,y";
inline constexpr const char *kGeographicPositionsHeader = "plot,lon,lat";

// Positions beyond this many units (metres or degrees) from zero are not positions on the earth.
inline constexpr double kMaxPositionMetres = 1e9;

struct PlotPosition
{
    std::string plot;
    double x = 0, y = 0; // metres, or longitude and latitude in degrees
    bool operator==(const PlotPosition &) const = default;
};

struct PlotPositions
{
    bool geographic = false; // longitude and latitude rather than projected metres
    std::vector<PlotPosition> plots;
};

// Whether the position is one the file may hold: finite, within kMaxPositionMetres, and for
// longitude and latitude within -180 to 180 and -90 to 90 degrees.
bool isValidPosition(double x, double y, bool geographic);

// The file's text: the header of the kind, then one line per plot in the order given; projected
// positions to the millimetre (3 decimals), degrees to 7 decimals (about a centimetre), trailing
// zeros dropped. Plots with an empty name or an invalid position are not passed here (the import
// checks them).
std::string positionsText(const PlotPositions &positions);

// The positions the file holds; nothing when there is no such file. Every line is checked: throws
// common::DataError naming the file and the line for a header that is neither of the two, a blank
// or repeated plot, a coordinate that is not a number or not a valid position (isValidPosition), a
// fault of CSV form or text that is not UTF-8 (data::CsvReader); common::FileError when the file
// cannot be read.
std::optional<PlotPositions> readPositionsFile(const std::string &file);

} // namespace data
