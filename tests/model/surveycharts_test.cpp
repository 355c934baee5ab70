// The survey's charts: where the lines, bands and bars fall, worked out by hand from the scales, gaps
// in the figures kept as gaps, and the axes and legends a reader needs.
#include "model/report/surveycharts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace {

// The d attribute of every path drawn in `colour` (as fill or stroke), in order.
std::vector<std::string> pathsIn(const std::string &svg, const std::string &attribute,
                                 const std::string &colour)
{
    std::vector<std::string> found;
    const std::regex path("<path " + attribute + "=\"" + colour + "\"[^>]* d=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), path); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

std::vector<std::string> textsIn(const std::string &svg)
{
    std::vector<std::string> found;
    const std::regex text("<text[^>]*>([^<]*)</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

bool has(const std::vector<std::string> &texts, const std::string &text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

stats::RatioEstimate estimate(double value, std::optional<double> lo = {}, std::optional<double> hi = {})
{
    return {value, 2, lo ? std::optional<double>(1) : std::nullopt, lo, hi};
}

model::SurveyYearRow year(int y, std::optional<stats::RatioEstimate> mean,
                          std::optional<stats::RatioEstimate> over)
{
    model::SurveyYearRow row;
    row.species = "X";
    row.year = y;
    row.mean = mean;
    row.over = over;
    return row;
}

} // namespace

struct NiceStepCase
{
    double span;
    int most;
    double step;
};

TEST(SurveyCharts, NiceStepsAreOneTwoOrFiveTimesAPowerOfTen)
{
    // span / most rounded up to the next 1, 2 or 5: 65 / 5 = 13 gives 20, 0.85 / 20 = 0.0425 gives 0.05,
    // an exact 1, 2 or 5 stays, 7 / 1 goes to 10.
    const NiceStepCase cases[] = {{65, 5, 20}, {0.85, 20, 0.05}, {10, 5, 2},
                                  {5, 1, 5},   {7, 1, 10},       {30, 10, 5}};
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(model::NiceStep(c.span, c.most), c.step) << c.span << " / " << c.most;
}

// Years 2000 to 2004 across 56..584 px (half a year of room at each end: 105.6 px a year), 0 to 80 %
// up 268..56 px (2.65 px per cent; the highest figure, 65, rounded up to the step of 20). 2001 has
// figures without intervals (one plot), 2002 none at all; 2004's share stands alone with its interval.
TEST(SurveyCharts, YearLinesAndBandsBreakWhereAFigureIsMissing)
{
    const std::vector<model::SurveyYearRow> rows{
        year(2000, estimate(20, 10, 30), estimate(40, 30, 50)), year(2001, estimate(25), estimate(50)),
        year(2002, std::nullopt, std::nullopt), year(2003, estimate(30, 25, 35), std::nullopt),
        year(2004, estimate(35, 30, 40), estimate(60, 55, 65))};
    const std::string svg = model::SurveyYearsSvg("Spruce & <fir>", rows, 0.9, 25);

    // x: 2000 109, 2001 214, 2003 426, 2004 531; y: 10 % 242, 20 % 215, 25 % 202, 30 % 189 (188.5
    // rounded up), 35 % 175, 40 % 162, 50 % 136, 55 % 122, 60 % 109, 65 % 96. A lone year's band is
    // 6 px wide.
    const std::string mean = "#1f5fa8", over = "#c0561b";
    EXPECT_EQ(pathsIn(svg, "fill", mean),
              std::vector<std::string>{"M106 189L112 189L112 242L106 242ZM426 175L531 162L531 189L426 202Z"});
    EXPECT_NE(svg.find("d=\"M109 215h0M214 202h0M426 189h0M531 175h0\""), std::string::npos) << svg;
    EXPECT_NE(svg.find("d=\"M109 215L214 202M426 189L531 175\""), std::string::npos) << svg;
    EXPECT_EQ(pathsIn(svg, "fill", over),
              std::vector<std::string>{"M106 136L112 136L112 189L106 189ZM528 96L534 96L534 122L528 122Z"});
    EXPECT_NE(svg.find("d=\"M109 162L214 136M531 109\""), std::string::npos) << svg;

    const auto texts = textsIn(svg);
    for (const char *text :
         {"0", "20", "40", "60", "80", "2000", "2002", "2004", "Survey year", "Per cent", "Mean defoliation",
          "Trees over 25 %", "90 % interval over the plots", "Spruce &amp; &lt;fir&gt;"})
        EXPECT_TRUE(has(texts, text)) << text << "\n" << svg;
    EXPECT_NE(svg.find("<title>Spruce &amp; &lt;fir&gt;</title>"), std::string::npos);

    // Without a figure the picture says so rather than drawing an empty frame.
    EXPECT_TRUE(has(textsIn(model::SurveyYearsSvg("X", {year(2000, std::nullopt, std::nullopt)}, 0.95, 25)),
                    "No tree with a value in a survey year"));
}

// Slopes -0.5 (falling), 0.1 and 0.15 (neither), 0.3 and 0.35 (rising) and a plot without a slope:
// bars 0.05 wide from -0.5 to 0.35 across 56..584 px (621.18 px per % a year), 0 to 2 plots up 268..56
// px. 0.35, the right end, falls in the last bar with 0.3.
TEST(SurveyCharts, SlopeBarsStackThePlotsByTheirTrend)
{
    const std::vector<model::PlotTrend> trends{{"a", -0.5, -1}, {"b", 0.1, 0},  {"c", 0.15, 0},
                                               {"d", 0.3, 1},   {"e", 0.35, 1}, {"f", std::nullopt, 0}};
    const std::string svg = model::SurveySlopesSvg("All", trends, 0.95);
    EXPECT_EQ(pathsIn(svg, "fill", "#2e8b57"), std::vector<std::string>{"M56 268V162H87V268Z"});
    EXPECT_EQ(pathsIn(svg, "fill", "#a0a0a0"),
              std::vector<std::string>{"M429 268V162H460V268ZM460 268V162H491V268Z"});
    EXPECT_EQ(pathsIn(svg, "fill", "#c0392b"), std::vector<std::string>{"M553 268V56H584V268Z"});
    // The zero line at 56 + 0.5 * 621.18 px.
    EXPECT_NE(svg.find("d=\"M367 56V268\""), std::string::npos);
    const auto texts = textsIn(svg);
    for (const char *text :
         {"0", "1", "2", "-0.4", "-0.2", "0.0", "0.2", "Rising, p &lt; 0.05: 2", "Falling: 1", "Neither: 2",
          "Plots", "Sen&#39;s slope of the plot&#39;s yearly mean, % per year"})
        EXPECT_TRUE(has(texts, text)) << text << "\n" << svg;

    // Of 200 slopes the lowest and highest lie beyond the 1st and 99th percentiles: counted in the
    // outermost bars, and said.
    std::vector<model::PlotTrend> many;
    for (int i = 0; i < 198; ++i)
        many.push_back({"p", i / 198.0, 0});
    many.push_back({"low", -10.0, -1});
    many.push_back({"high", 10.0, 1});
    const auto manyTexts = textsIn(model::SurveySlopesSvg("All", many, 0.95));
    EXPECT_TRUE(has(manyTexts, "Sen&#39;s slope of the plot&#39;s yearly mean, % per year; 2 beyond in the "
                               "outermost bars"));
    EXPECT_TRUE(has(manyTexts, "Neither: 198"));
    EXPECT_TRUE(has(textsIn(model::SurveySlopesSvg("All", {}, 0.95)), "No plot has a trend of its own"));
}
