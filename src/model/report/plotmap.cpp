// The report's map of the plots and its files for a GIS.
#include "model/report/plotmap.h"

#include "common/csv.h"
#include "common/error.h"
#include "common/messagesink.h"
#include "model/report/reportpages.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace model {

namespace {

// Frame of the map, in pixels: the plots lie within kSide less the margins.
constexpr int kSide = 640;
constexpr int kMargin = 16;
constexpr int kLegendWidth = 230;
constexpr int kRadius = 6;
// Plots are named beside their points up to this many; more would hide each other.
constexpr std::size_t kMaxLabels = 40;
constexpr int kLabelRoom = 60; // beyond the right margin, for the names of the plots furthest east

// Class colours from dark blue (defoliation falling) over near white to dark red (rising), then grey
// for plots without a trend.
constexpr const char *kClassColours[] = {"#2166ac", "#92c5de", "#f7f7f7", "#f4a582", "#b2182b", "#bdbdbd"};
constexpr int kNoTrend = 5;

// The shortest text without an exponent that reads back as the same number: 500000, not 5e+05.
std::string exact(double value)
{
    char buffer[400];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
    return {buffer, end};
}

// 1, 2 or 5 times a power of ten: the smallest at least `value` (up) or the largest at most it.
double roundNumber(double value, bool up)
{
    const double power = std::pow(10.0, std::floor(std::log10(value)));
    const double steps[] = {1, 2, 5, 10};
    if (up) {
        for (double step : steps)
            if (step * power >= value * (1 - 1e-12)) return step * power;
        return 10 * power;
    }
    double found = power;
    for (double step : steps)
        if (step * power <= value * (1 + 1e-12)) found = step * power;
    return found;
}

// The largest slope in absolute value as a round number, the outer end of the classes.
double classLimit(const PlotMap &map)
{
    double largest = 0;
    for (const MapPlot &p : map.plots)
        if (p.figures.senSlope) largest = std::max(largest, std::fabs(*p.figures.senSlope));
    return largest > 0 ? roundNumber(largest, true) : 1;
}

int slopeClass(const std::optional<double> &slope, double limit)
{
    if (!slope) return kNoTrend;
    const double s = *slope;
    if (s < -0.6 * limit) return 0;
    if (s < -0.2 * limit) return 1;
    if (s <= 0.2 * limit) return 2;
    if (s <= 0.6 * limit) return 3;
    return 4;
}

std::string classLabel(int c, double limit)
{
    const double edges[] = {-limit, -0.6 * limit, -0.2 * limit, 0.2 * limit, 0.6 * limit, limit};
    if (c == kNoTrend) return "no trend";
    auto edge = [](double v) { return SignificantText(v == 0 ? 0 : v, 6); };
    const std::string from = c == 0 ? "below " : edge(edges[c]) + " to ";
    return c == 0 ? from + edge(edges[1]) : c == 4 ? "above " + edge(edges[4]) : from + edge(edges[c + 1]);
}

// The plots' positions in map units, equal in scale both ways: metres, or degrees of latitude.
struct Projected
{
    double x = 0, y = 0;
};

std::vector<Projected> project(const PlotMap &map)
{
    double factor = 1;
    if (map.geographic && !map.plots.empty()) {
        double latitudes = 0;
        for (const MapPlot &p : map.plots)
            latitudes += p.y;
        factor = std::cos(latitudes / static_cast<double>(map.plots.size()) * std::numbers::pi / 180);
    }
    std::vector<Projected> points;
    for (const MapPlot &p : map.plots)
        points.push_back({p.x * factor, p.y});
    return points;
}

std::string pixel(double value)
{
    return std::to_string(static_cast<long long>(std::lround(value)));
}

// The scale bar: a round length of about a quarter of the map's width, drawn at (x, y).
std::string scaleBar(double scale, int width, int x, int y)
{
    const double metres = roundNumber(std::max(width / 4.0, 20.0) / scale, false);
    const double length = metres * scale;
    const std::string label =
        metres >= 1000 ? SignificantText(metres / 1000, 6) + " km" : SignificantText(metres, 6) + " m";
    return "<path class=\"bar\" d=\"M" + std::to_string(x) + " " + std::to_string(y) + "h" + pixel(length) +
           "\"/><text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y - 5) + "\">" + label +
           "</text>\n";
}

// Text of the SVG: escaped as HTML escapes it, and a control character, which XML does not allow,
// shown as U+FFFD, as the pictures show it.
std::string svgText(const std::string &text)
{
    std::string shown;
    for (char c : text)
        shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? std::string("\xef\xbf\xbd")
                                                                   : std::string(1, c);
    return HtmlEscaped(shown);
}

std::string jsonText(const std::string &text)
{
    std::string quoted = "\"";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            static const char *hex = "0123456789abcdef";
            quoted += "\\u00";
            quoted += hex[byte >> 4];
            quoted += hex[byte & 15];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

// The figures from trees on, in the order of kPlotsXyHeader, rounded as summary.csv rounds them;
// empty for a figure that does not exist.
std::vector<std::string> figureTexts(const MapPlot &p)
{
    const ReportFigures &f = p.figures;
    auto opt = [](const std::optional<double> &v, int decimals) { return v ? FixedText(*v, decimals) : ""; };
    auto year = [](const std::optional<int> &v) { return v ? std::to_string(*v) : ""; };
    const auto &mk = f.mannKendall;
    return {std::to_string(p.trees),
            year(f.firstYear),
            year(f.lastYear),
            opt(f.meanFirst, 3),
            opt(f.meanLast, 3),
            opt(f.shareOver25, 3),
            opt(f.deadLast, 3),
            mk ? std::to_string(mk->s) : "",
            mk && mk->p ? SignificantText(*mk->p, 6) : "",
            opt(f.senSlope, 4),
            opt(f.senLo, 4),
            opt(f.senHi, 4),
            f.firstYear ? std::to_string(f.trendYears) : ""};
}

const char *const kFigureNames[] = {"trees",         "first_year", "last_year",  "mean_first", "mean_last",
                                    "share_over_25", "dead_last",  "mk_s",       "mk_p",       "sen_slope",
                                    "sen_lo",        "sen_hi",     "trend_years"};

} // namespace

std::optional<data::PlotPositions> ReadReportPositions(const std::string &file, common::MessageSink &sink)
{
    try {
        return data::readPositionsFile(file);
    } catch (const common::Error &e) {
        sink.warning(std::string(e.what()) + ". The report has no map of the plots.");
        return std::nullopt;
    }
}

std::string MapSvg(const PlotMap &map)
{
    if (map.plots.empty()) return "";
    const std::vector<Projected> points = project(map);
    auto [minX, maxX] = std::minmax_element(points.begin(), points.end(),
                                            [](const Projected &a, const Projected &b) { return a.x < b.x; });
    auto [minY, maxY] = std::minmax_element(points.begin(), points.end(),
                                            [](const Projected &a, const Projected &b) { return a.y < b.y; });
    const double dx = maxX->x - minX->x, dy = maxY->y - minY->y;
    const bool labelled = map.plots.size() <= kMaxLabels;
    const int labelRoom = labelled ? kLabelRoom : 0;
    // Plots on one line are scaled by the extent they have; a single plot is set in a frame of 100
    // units.
    const double scale = dx > 0 || dy > 0
                             ? std::min(dx > 0 ? (kSide - 2 * kMargin - labelRoom) / dx : HUGE_VAL,
                                        dy > 0 ? (kSide - 2 * kMargin) / dy : HUGE_VAL)
                             : (kSide - 2 * kMargin) / 100.0;
    const int mapWidth = std::max(static_cast<int>(std::lround(dx * scale)) + 2 * kMargin + labelRoom, 160);
    const int mapHeight = std::max(static_cast<int>(std::lround(dy * scale)) + 2 * kMargin, 200);
    // Plots centred in the frame where it is wider or higher than they need.
    const double left = (mapWidth - labelRoom - dx * scale) / 2, top = (mapHeight - dy * scale) / 2;
    const int width = mapWidth + kLegendWidth, height = mapHeight;

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"plotmap\" width=\"" +
                      std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                      std::to_string(width) + " " + std::to_string(height) +
                      "\" role=\"img\" aria-labelledby=\"plotmap-title\">\n"
                      "<title id=\"plotmap-title\">Map of the plots</title>\n<style>"
                      "#plotmap text{font-family:'DejaVu Sans',sans-serif;font-size:12px;fill:#222}"
                      "#plotmap .p{font-size:10px}#plotmap circle{stroke:#333;stroke-width:1}"
                      "#plotmap .frame{fill:none;stroke:#999}#plotmap .bar{stroke:#222;stroke-width:2}";
    for (int c = 0; c <= kNoTrend; ++c)
        svg += "#plotmap .c" + std::to_string(c) + "{fill:" + kClassColours[c] + "}";
    svg += "</style>\n<rect class=\"frame\" x=\"0.5\" y=\"0.5\" width=\"" + std::to_string(mapWidth - 1) +
           "\" height=\"" + std::to_string(mapHeight - 1) + "\"/>\n";

    const double limit = classLimit(map);
    // Smaller points where many plots share the frame, so that fewer hide each other.
    const int radius = map.plots.size() <= 200 ? kRadius : map.plots.size() <= 1000 ? 4 : 3;
    for (std::size_t i = 0; i < map.plots.size(); ++i) {
        const MapPlot &p = map.plots[i];
        const double px = left + (points[i].x - minX->x) * scale;
        const double py = top + (maxY->y - points[i].y) * scale;
        const std::string slope = p.figures.senSlope
                                      ? "Sen's slope " + FixedText(*p.figures.senSlope, 2) + " % per year"
                                      : "no trend";
        svg += "<a href=\"" + HtmlEscaped(UrlEscaped(p.page)) + "\"><title>Plot " + svgText(p.plot) + ": " +
               slope + "</title><circle class=\"c" + std::to_string(slopeClass(p.figures.senSlope, limit)) +
               "\" cx=\"" + pixel(px) + "\" cy=\"" + pixel(py) + "\" r=\"" + std::to_string(radius) + "\"/>";
        if (labelled)
            svg += "<text class=\"p\" x=\"" + pixel(px + kRadius + 2) + "\" y=\"" + pixel(py + 4) + "\">" +
                   svgText(p.plot) + "</text>";
        svg += "</a>\n";
    }

    // The legend: the slope classes, most falling first.
    const int x = mapWidth + 14;
    svg += "<text x=\"" + std::to_string(x) + "\" y=\"20\">Sen's slope, % per year</text>\n";
    for (int c = 0; c <= kNoTrend; ++c) {
        const int y = 44 + 22 * c;
        svg += "<circle class=\"c" + std::to_string(c) + "\" cx=\"" + std::to_string(x + kRadius) +
               "\" cy=\"" + std::to_string(y - 4) + "\" r=\"" + std::to_string(kRadius) + "\"/><text x=\"" +
               std::to_string(x + 2 * kRadius + 8) + "\" y=\"" + std::to_string(y) + "\">" +
               HtmlEscaped(classLabel(c, limit)) + "</text>\n";
    }
    if (map.geographic)
        svg += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(44 + 22 * 6 + 8) +
               "\">Longitude and latitude</text>\n";
    else
        svg += scaleBar(scale, mapWidth, x, 44 + 22 * 6 + 20);
    return svg + "</svg>\n";
}

std::string MapSectionHtml(const PlotMap &map)
{
    if (map.plots.empty() && map.notInTable.empty() && map.withoutPage == 0) return "";
    std::string html = "<h2 id=\"map\">Map of the plots</h2>\n";
    if (!map.plots.empty()) {
        html += "<p>" + std::to_string(map.plots.size()) + " plots at the mean position of their trees (" +
                (map.geographic ? "longitude and latitude" : "metres of a projected system") +
                "), equal in scale both ways, coloured by Sen's slope of the plot's yearly mean defoliation "
                "of all its species. Select a plot to open its page. The plots with their figures for a GIS: "
                "<a href=\"" +
                std::string(map.geographic ? kGeoJsonFile : kPlotsXyFile) + "\">" +
                (map.geographic ? kGeoJsonFile : kPlotsXyFile) + "</a>.</p>\n";
        html += MapSvg(map);
    }
    std::vector<std::string> notes;
    if (map.withoutPosition > 0)
        notes.push_back(std::to_string(map.withoutPosition) + " plots of the report have no position in " +
                        map.file + ".");
    if (map.withoutPage > 0)
        notes.push_back(std::to_string(map.withoutPage) +
                        " plots with a position are left off: no species of theirs has enough trees.");
    if (!map.notInTable.empty()) {
        std::string names;
        for (std::size_t i = 0; i < map.notInTable.size() && i < 10; ++i)
            names += (i ? ", " : "") + map.notInTable[i];
        if (map.notInTable.size() > 10) names += " …";
        notes.push_back(std::to_string(map.notInTable.size()) + " plots of " + map.file +
                        " are not in the table and were passed over: " + names + ".");
    }
    for (const std::string &note : notes)
        html += "<p>" + HtmlEscaped(note) + "</p>\n";
    return html;
}

std::string PlotsGeoJson(const PlotMap &map)
{
    std::string json = "{\"type\":\"FeatureCollection\",\"features\":[";
    for (std::size_t i = 0; i < map.plots.size(); ++i) {
        const MapPlot &p = map.plots[i];
        json += std::string(i ? "," : "") +
                "\n{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[" + exact(p.x) +
                "," + exact(p.y) + "]},\"properties\":{\"plot\":" + jsonText(p.plot) +
                ",\"page\":" + jsonText(p.page);
        const auto figures = figureTexts(p);
        for (std::size_t f = 0; f < figures.size(); ++f)
            json += ",\"" + std::string(kFigureNames[f]) + "\":" + (figures[f].empty() ? "null" : figures[f]);
        json += "}}";
    }
    return json + "\n]}\n";
}

std::string PlotsXyCsv(const PlotMap &map)
{
    std::string csv = std::string(kPlotsXyHeader) + "\n";
    for (const MapPlot &p : map.plots) {
        csv += common::csvTextField(p.plot) + "," + exact(p.x) + "," + exact(p.y) + "," +
               common::csvField(p.page);
        for (const std::string &field : figureTexts(p))
            csv += "," + field;
        csv += "\n";
    }
    return csv;
}

} // namespace model
