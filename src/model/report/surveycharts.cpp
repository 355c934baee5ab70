// The survey's charts as SVG text.
#include "model/report/surveycharts.h"

#include "common/numbers.h"
#include "model/report/reportpages.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace model {

namespace {

// The picture and its plotting area, in pixels.
constexpr int kWidth = 600, kHeight = 320;
constexpr int kLeft = 56, kRight = 584, kTop = 56, kBottom = 268;

constexpr const char *kMeanColour = "#1f5fa8";
constexpr const char *kOverColour = "#c0561b";
constexpr const char *kRisingColour = "#c0392b";
constexpr const char *kFallingColour = "#2e8b57";
constexpr const char *kNeitherColour = "#a0a0a0";

std::string px(double value)
{
    return std::to_string(std::lround(value));
}

// A linear scale from [from, to] onto the pixels [p0, p1].
struct Scale
{
    double from, to, p0, p1;
    double operator()(double v) const { return p0 + (v - from) / (to - from) * (p1 - p0); }
};

// The decimals a tick label needs at this step (1, 2 or 5 times a power of ten).
int stepDecimals(double step)
{
    return std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
}

std::string levelText(double level)
{
    return common::formatGeneral(100 * level, 6, 0) + " %";
}

// The picture's opening: its size, font, title (also for screen readers) and white ground.
std::string open(const std::string &title)
{
    const std::string w = std::to_string(kWidth), h = std::to_string(kHeight);
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
           "\" viewBox=\"0 0 " + w + " " + h +
           "\" font-family=\"DejaVu Sans, sans-serif\" font-size=\"12\" fill=\"#222\">\n<title>" +
           HtmlEscaped(title) + "</title>\n<rect width=\"" + w + "\" height=\"" + h +
           "\" fill=\"#fff\"/>\n<text x=\"" + std::to_string(kWidth / 2) +
           "\" y=\"20\" text-anchor=\"middle\" font-size=\"14\" font-weight=\"bold\">" + HtmlEscaped(title) +
           "</text>\n";
}

// The grid and labels of the vertical axis from 0 to top by step, the frame, and both axis titles.
std::string frame(const Scale &y, double step, const std::string &xTitle, const std::string &yTitle)
{
    std::string grid, labels;
    const int decimals = stepDecimals(step);
    for (int i = 0; i * step <= y.to + step * 1e-9; ++i) {
        const std::string at = px(y(i * step));
        if (i > 0) grid += "M" + std::to_string(kLeft) + " " + at + "H" + std::to_string(kRight);
        labels += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + px(y(i * step) + 4) + "\">" +
                  common::formatFixed(i * step, decimals) + "</text>";
    }
    return "<path stroke=\"#ddd\" d=\"" + grid + "\"/>\n<g text-anchor=\"end\">" + labels + "</g>\n" +
           "<path stroke=\"#444\" fill=\"none\" d=\"M" + std::to_string(kLeft) + " " + std::to_string(kTop) +
           "V" + std::to_string(kBottom) + "H" + std::to_string(kRight) + "\"/>\n<text x=\"" +
           std::to_string((kLeft + kRight) / 2) + "\" y=\"" + std::to_string(kHeight - 10) +
           "\" text-anchor=\"middle\">" + HtmlEscaped(xTitle) +
           "</text>\n<text transform=\"rotate(-90)\" x=\"" + std::to_string(-(kTop + kBottom) / 2) +
           "\" y=\"16\" text-anchor=\"middle\">" + HtmlEscaped(yTitle) + "</text>\n";
}

// Tick marks and labels along the horizontal axis at the values given.
std::string xTicks(const Scale &x, const std::vector<double> &values, int decimals)
{
    std::string marks, labels;
    for (double v : values) {
        const std::string at = px(x(v));
        marks += "M" + at + " " + std::to_string(kBottom) + "v5";
        labels += "<text x=\"" + at + "\" y=\"" + std::to_string(kBottom + 18) + "\">" +
                  common::formatFixed(v, decimals) + "</text>";
    }
    return "<path stroke=\"#444\" d=\"" + marks + "\"/>\n<g text-anchor=\"middle\">" + labels + "</g>\n";
}

// One legend entry at x: a sample (`swatch`, drawn at the entry's place) and its text; returns the x of
// the next entry. The width of the text is reckoned at 7 pixels a character, DejaVu Sans's at 12 px.
int legendEntry(std::string &svg, int x, const std::string &swatch, const std::string &text)
{
    svg += "<g transform=\"translate(" + std::to_string(x) + " 38)\">" + swatch + "<text x=\"28\" y=\"4\">" +
           HtmlEscaped(text) + "</text></g>\n";
    return x + 28 + 7 * static_cast<int>(text.size()) + 18;
}

std::string lineSwatch(const char *colour)
{
    return std::string("<path stroke=\"") + colour + "\" stroke-width=\"2\" d=\"M0 0h22\"/>";
}

std::string boxSwatch(const char *colour, const char *opacity)
{
    return std::string("<rect y=\"-6\" width=\"22\" height=\"12\" fill=\"") + colour + "\" fill-opacity=\"" +
           opacity + "\"/>";
}

std::string noFigures(const std::string &why)
{
    return "<text x=\"" + std::to_string((kLeft + kRight) / 2) + "\" y=\"" +
           std::to_string((kTop + kBottom) / 2) + "\" text-anchor=\"middle\">" + HtmlEscaped(why) +
           "</text>\n</svg>\n";
}

// One figure of the year rows: its band, line and points, each one path.
std::string series(const std::vector<SurveyYearRow> &rows,
                   std::optional<stats::RatioEstimate> SurveyYearRow::*figure, const Scale &x, const Scale &y,
                   const char *colour)
{
    const auto clamped = [&](double v) { return px(y(std::clamp(v, y.from, y.to))); };
    std::string band, line, points;
    for (std::size_t i = 0; i < rows.size();) {
        // A run of years with an interval.
        std::size_t end = i;
        while (end < rows.size() && (rows[end].*figure) && (rows[end].*figure)->lo && (rows[end].*figure)->hi)
            ++end;
        if (end == i) {
            ++i;
            continue;
        }
        // A lone year's band is a bar as wide as a point.
        const double half = end - i == 1 ? 3 : 0;
        std::string lower;
        for (std::size_t k = i; k < end; ++k) {
            const auto &f = *(rows[k].*figure);
            const double at = x(rows[k].year);
            band += (k == i ? "M" : "L") + px(at - half) + " " + clamped(*f.hi);
            if (half > 0) band += "L" + px(at + half) + " " + clamped(*f.hi);
            lower = "L" + px(at + half) + " " + clamped(*f.lo) +
                    (half > 0 ? "L" + px(at - half) + " " + clamped(*f.lo) : "") + lower;
        }
        band += lower + "Z";
        i = end;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!(rows[i].*figure)) continue;
        const std::string at = px(x(rows[i].year)) + " " + clamped((rows[i].*figure)->estimate);
        const bool continues = i > 0 && (rows[i - 1].*figure);
        line += (continues ? "L" : "M") + at;
        points += "M" + at + "h0";
    }
    std::string svg;
    if (!band.empty())
        svg += std::string("<path fill=\"") + colour + "\" fill-opacity=\"0.2\" d=\"" + band + "\"/>\n";
    if (!line.empty())
        svg += std::string("<path fill=\"none\" stroke=\"") + colour + "\" stroke-width=\"2\" d=\"" + line +
               "\"/>\n<path stroke=\"" + colour + "\" stroke-width=\"6\" stroke-linecap=\"round\" d=\"" +
               points + "\"/>\n";
    return svg;
}

} // namespace

double NiceStep(double span, int most)
{
    const double raw = span / most;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw * (1 - 1e-12)) return m * power;
    return 10 * power;
}

std::string SurveyYearsSvg(const std::string &title, const std::vector<SurveyYearRow> &rows, double level,
                           double share)
{
    std::string svg = open(title);
    double most = 0;
    bool any = false;
    for (const SurveyYearRow &row : rows)
        for (const auto &f : {row.mean, row.over})
            if (f) {
                any = true;
                most = std::max({most, f->estimate, f->hi.value_or(0)});
            }
    if (!any || rows.empty()) return svg + noFigures("No tree with a value in a survey year");
    // Shares and means are per cent: an interval reaching over 100 is cut there.
    most = std::min(std::max(most, 1.0), 100.0);
    const double step = NiceStep(most, 5);
    const Scale y{0, std::min(100.0, std::ceil(most / step - 1e-9) * step), kBottom, kTop};
    const int first = rows.front().year, last = rows.back().year;
    const Scale x{first - 0.5, last + 0.5, kLeft, kRight};
    svg += frame(y, step, "Survey year", "Per cent");
    const double yearStep = std::max(1.0, NiceStep(std::max(1, last - first), 10));
    std::vector<double> years;
    for (double year = std::ceil(first / yearStep) * yearStep; year <= last; year += yearStep)
        years.push_back(year);
    svg += xTicks(x, years, 0);
    svg += series(rows, &SurveyYearRow::over, x, y, kOverColour);
    svg += series(rows, &SurveyYearRow::mean, x, y, kMeanColour);
    int at = kLeft;
    at = legendEntry(svg, at, lineSwatch(kMeanColour), "Mean defoliation");
    at = legendEntry(svg, at, lineSwatch(kOverColour),
                     "Trees over " + common::formatGeneral(share, 6, 0) + " %");
    legendEntry(svg, at, boxSwatch(kMeanColour, "0.2") + boxSwatch(kOverColour, "0.2"),
                levelText(level) + " interval over the plots");
    return svg + "</svg>\n";
}

std::string SurveySlopesSvg(const std::string &title, const std::vector<PlotTrend> &trends, double level)
{
    std::string svg = open(title);
    std::vector<double> slopes;
    std::array<int, 3> counts{}; // falling, neither, rising
    for (const PlotTrend &trend : trends)
        if (trend.senSlope) {
            slopes.push_back(*trend.senSlope);
            ++counts[static_cast<std::size_t>(trend.direction + 1)];
        }
    if (slopes.empty()) return svg + noFigures("No plot has a trend of its own");
    std::sort(slopes.begin(), slopes.end());
    const std::size_t n = slopes.size();
    const double low = slopes[static_cast<std::size_t>(std::floor(0.01 * static_cast<double>(n - 1)))];
    const double high = slopes[static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(n - 1)))];
    const double width = high > low ? NiceStep(high - low, 20) : NiceStep(std::max(std::fabs(low), 0.01), 5);
    const double from = std::floor(low / width) * width;
    const int bins = std::max(1, static_cast<int>(std::ceil((high - from) / width - 1e-9)));
    const double to = from + bins * width;

    // counts[bin][direction], the slopes beyond the bars' span in the outermost bars.
    std::vector<std::array<int, 3>> bars(static_cast<std::size_t>(bins), std::array<int, 3>{});
    int beyond = 0;
    for (const PlotTrend &trend : trends) {
        if (!trend.senSlope) continue;
        const double v = *trend.senSlope;
        if (v < from || v > to) ++beyond;
        // A slope on a bar's edge belongs to the bar above it, whatever the rounding of the division.
        const int bin = std::clamp(static_cast<int>(std::floor((v - from) / width + 1e-9)), 0, bins - 1);
        ++bars[static_cast<std::size_t>(bin)][static_cast<std::size_t>(trend.direction + 1)];
    }
    int tallest = 1;
    for (const auto &bar : bars)
        tallest = std::max(tallest, bar[0] + bar[1] + bar[2]);
    const double step = std::max(1.0, NiceStep(tallest, 5));
    const Scale y{0, std::ceil(tallest / step) * step, kBottom, kTop};
    const Scale x{from, to, kLeft, kRight};
    svg += frame(
        y, step,
        "Sen's slope of the plot's yearly mean, % per year" +
            (beyond > 0 ? "; " + std::to_string(beyond) + " beyond in the outermost bars" : std::string()),
        "Plots");
    const double tickStep = std::max(width, NiceStep(to - from, 8));
    std::vector<double> ticks;
    for (double v = std::ceil(from / tickStep - 1e-9) * tickStep; v <= to + tickStep * 1e-9; v += tickStep)
        ticks.push_back(std::fabs(v) < tickStep * 1e-9 ? 0 : v);
    svg += xTicks(x, ticks, stepDecimals(tickStep));

    // Stacked from the axis up: falling, neither, rising; each colour one path of rectangles.
    std::array<std::string, 3> paths;
    for (int b = 0; b < bins; ++b) {
        const std::string left = px(x(from + b * width)), right = px(x(from + (b + 1) * width));
        int below = 0;
        for (std::size_t d = 0; d < 3; ++d) {
            const int count = bars[static_cast<std::size_t>(b)][d];
            if (count == 0) continue;
            const std::string bottom = px(y(below)), top = px(y(below + count));
            paths[d] += "M" + left + " " + bottom + "V" + top + "H" + right + "V" + bottom + "Z";
            below += count;
        }
    }
    const char *colours[] = {kFallingColour, kNeitherColour, kRisingColour};
    for (std::size_t d = 0; d < 3; ++d)
        if (!paths[d].empty())
            svg +=
                std::string("<path fill=\"") + colours[d] + "\" stroke=\"#fff\" d=\"" + paths[d] + "\"/>\n";
    if (from < 0 && to > 0)
        svg += "<path stroke=\"#444\" stroke-dasharray=\"4 3\" d=\"M" + px(x(0)) + " " +
               std::to_string(kTop) + "V" + std::to_string(kBottom) + "\"/>\n";
    const std::string p = "p < " + common::formatGeneral(1 - level, 6, 0);
    int at = kLeft;
    at = legendEntry(svg, at, boxSwatch(kRisingColour, "1"),
                     "Rising, " + p + ": " + std::to_string(counts[2]));
    at = legendEntry(svg, at, boxSwatch(kFallingColour, "1"), "Falling: " + std::to_string(counts[0]));
    legendEntry(svg, at, boxSwatch(kNeitherColour, "1"), "Neither: " + std::to_string(counts[1]));
    return svg + "</svg>\n";
}

} // namespace model
