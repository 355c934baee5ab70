// The survey's section of the index.
#include "model/report/reportoverview.h"

#include "common/numbers.h"
#include "model/report/reportpages.h"

#include <algorithm>

namespace model {

namespace {

std::string orEmpty(const std::optional<double> &value, int decimals)
{
    return value ? common::formatFixed(*value, decimals) : std::string();
}

std::string cell(const std::string &text)
{
    return "<td class=\"n\">" + HtmlEscaped(text) + "</td>";
}

// An interval's cell, kept on one line.
std::string intervalCell(std::optional<double> lo, std::optional<double> hi, int decimals)
{
    if (!lo || !hi) return cell("");
    return "<td class=\"n\" style=\"white-space:nowrap\">" + common::formatFixed(*lo, decimals) + "–" +
           common::formatFixed(*hi, decimals) + "</td>";
}

std::string intervalCell(const std::optional<stats::RatioEstimate> &figure)
{
    return figure ? intervalCell(figure->lo, figure->hi, 1) : cell("");
}

// The last year row of the species with a mean, or nothing.
const SurveyYearRow *lastWithMean(const std::vector<SurveyYearRow> &years, const std::string &species)
{
    const SurveyYearRow *last = nullptr;
    for (const SurveyYearRow &row : years)
        if (row.species == species && row.mean) last = &row;
    return last;
}

std::string tableRow(const SurveyTrendRow &trend, const std::vector<SurveyYearRow> &years,
                     const std::vector<SpeciesNameRow> &names, std::size_t group)
{
    std::string html = "<tr><td><a href=\"#survey-" + std::to_string(group) + "\">" +
                       HtmlEscaped(SurveyGroupName(names, trend.species)) + "</a></td>";
    const SurveyYearRow *last = lastWithMean(years, trend.species);
    if (last) {
        html += cell(std::to_string(last->year)) + cell(std::to_string(last->plots)) +
                cell(std::to_string(last->living)) + cell(common::formatFixed(last->mean->estimate, 1)) +
                intervalCell(last->mean) +
                cell(last->over ? common::formatFixed(last->over->estimate, 1) : "") +
                intervalCell(last->over);
    } else {
        html += "<td colspan=\"7\">no living tree with a value</td>";
    }
    const auto &mk = trend.mannKendall;
    html += cell(orEmpty(trend.senSlope, 2)) +
            (trend.senInterval ? intervalCell(trend.senInterval->lo, trend.senInterval->hi, 2) : cell("")) +
            cell(mk && mk->p ? common::formatGeneral(*mk->p, 3, 0) : "") +
            cell(std::to_string(trend.plotsUp)) + cell(std::to_string(trend.plotsDown)) +
            cell(std::to_string(trend.plotsFlat));
    return html + "</tr>\n";
}

std::string picture(const std::string &file, const std::string &alt)
{
    if (file.empty()) return "<span>No chart: its file name would be too long.</span>\n";
    return "<img src=\"" + HtmlEscaped(UrlEscaped(file)) +
           "\" width=\"600\" height=\"320\" style=\"max-width:100%;height:auto\" alt=\"" + HtmlEscaped(alt) +
           "\">\n";
}

} // namespace

std::string SurveyGroupName(const std::vector<SpeciesNameRow> &names, const std::string &species)
{
    if (species == kAllSpecies) return "All species";
    const std::string name = SpeciesDisplayName(names, species);
    if (name == "<" + species + ">" || name == species) return "Species " + species;
    return name + " (" + species + ")";
}

SurveyOverview EstimateSurveyOverview(const std::vector<SurveyPlot> &plots,
                                      const std::vector<data::YearColumn> &years,
                                      const SurveySettings &settings)
{
    SurveyOverview overview;
    overview.settings = settings;
    for (const SurveyPlot &plot : plots)
        if (std::find(plot.species.begin(), plot.species.end(), kAllSpecies) != plot.species.end()) {
            overview.refused =
                std::string("A species is coded '") + kAllSpecies +
                "', the code of the figures of all species: the survey's figures are not given.";
            return overview;
        }
    overview.years = EstimateSurveyYears(plots, years, settings);
    overview.trends = EstimateSurveyTrends(plots, years, settings, overview.years);
    return overview;
}

std::string SurveySectionHtml(const SurveyOverview &overview, const std::vector<SurveyGroupCharts> &charts,
                              const std::vector<SpeciesNameRow> &names)
{
    std::string html = "<section id=\"survey\">\n<h2>The survey</h2>\n";
    if (!overview.refused.empty()) return html + "<p>" + HtmlEscaped(overview.refused) + "</p>\n</section>\n";
    const SurveySettings &s = overview.settings;
    const std::string level = common::formatGeneral(100 * s.level, 6, 0) + " %";
    const std::string share = common::formatGeneral(s.share, 6, 0) + " %";
    html +=
        "<p>The figures of each survey year are ratios over the plots, which are the sampling units: "
        "the mean defoliation of the living trees with a value and the share of them with more than " +
        share + ", each with its " + level +
        " interval (Student's t over the plots). A plot's own trend is counted when the plot has at least " +
        std::to_string(s.minTrees) + " trees and " + std::to_string(stats::kMinTrendValues) +
        " survey years with living trees; it rises or falls when its Mann–Kendall p is below " +
        common::formatGeneral(1 - s.level, 6, 0) + ". Every year's figures are in <a href=\"" +
        kSurveyCsvFile + "\">" + kSurveyCsvFile + "</a>, the trends in <a href=\"" + kSurveyTrendsCsvFile +
        "\">" + kSurveyTrendsCsvFile + "</a>.</p>\n";
    html += "<table id=\"survey-table\">\n<thead><tr><th>Species</th><th>Last year</th><th>Plots</th>"
            "<th>Living trees</th><th>Mean %</th><th>Interval</th><th>Over " +
            HtmlEscaped(share) +
            "</th><th>Interval</th><th>Sen's slope, % per year</th><th>Interval</th><th>MK p</th>"
            "<th>Plots rising</th><th>Plots falling</th><th>Plots neither</th></tr></thead>\n<tbody>\n";
    for (std::size_t g = 0; g < overview.trends.size(); ++g)
        html += tableRow(overview.trends[g], overview.years, names, g);
    html += "</tbody>\n</table>\n";
    for (std::size_t g = 0; g < overview.trends.size() && g < charts.size(); ++g) {
        const std::string group = SurveyGroupName(names, overview.trends[g].species);
        html += "<h3 id=\"survey-" + std::to_string(g) + "\">" + HtmlEscaped(group) + "</h3>\n<p>\n" +
                picture(charts[g].yearsFile, group + ": yearly mean defoliation and share over " + share +
                                                 " with their " + level + " intervals") +
                picture(charts[g].slopesFile, group + ": the plots' Sen's slopes") + "</p>\n";
    }
    return html + "</section>\n";
}

} // namespace model
