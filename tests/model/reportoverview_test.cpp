// The survey's section of the index: each species' line shows its last survey year with a mean, and
// its charts follow under the heading the line links to.
#include "model/report/reportoverview.h"

#include <gtest/gtest.h>

namespace {

model::SurveyYearRow yearRow(const std::string &species, int year, std::optional<double> mean)
{
    model::SurveyYearRow row;
    row.species = species;
    row.year = year;
    row.plots = 3;
    row.living = mean ? 40 : 0;
    if (mean) row.mean = stats::RatioEstimate{*mean, 3, 1.5, *mean - 2.25, *mean + 2.25};
    return row;
}

} // namespace

TEST(SurveySection, ShowsTheLastYearWithAMeanAndLinksTheCharts)
{
    model::SurveyOverview overview;
    overview.settings.level = 0.9;
    // SM's trees are all dead in 2002: its line shows 2001.
    overview.years = {yearRow("*", 2001, 20), yearRow("*", 2002, 25.04), yearRow("SM", 2001, 18.26),
                      yearRow("SM", 2002, std::nullopt)};
    model::SurveyTrendRow all, sm;
    all.species = "*";
    all.plotsUp = 1;
    all.plotsDown = 2;
    all.plotsFlat = 3;
    sm.species = "SM";
    overview.trends = {all, sm};
    const std::string html = model::SurveySectionHtml(
        overview, {{"*", "survey_years_all.svg", "survey_slopes_all.svg"}, {"SM", "", "x.svg"}},
        {{"SM", "Norway spruce <abies>"}});
    for (const char *text :
         {"<tr><td><a href=\"#survey-0\">All species</a></td><td class=\"n\">2002</td><td class=\"n\">3</td>"
          "<td class=\"n\">40</td><td class=\"n\">25.0</td><td class=\"n\" "
          "style=\"white-space:nowrap\">22.8–27.3</td>",
          "<td class=\"n\">1</td><td class=\"n\">2</td><td class=\"n\">3</td></tr>",
          "<a href=\"#survey-1\">Norway spruce &lt;abies&gt; (SM)</a></td><td class=\"n\">2001</td>",
          "<td class=\"n\">18.3</td>", "each with its 90 % interval", "Mann–Kendall p is below 0.1.",
          "<h3 id=\"survey-1\">Norway spruce &lt;abies&gt; (SM)</h3>", "<img src=\"survey_years_all.svg\"",
          "No chart: its file name would be too long."})
        EXPECT_NE(html.find(text), std::string::npos) << text << "\n" << html;
}
