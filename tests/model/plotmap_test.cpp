// The map's colour classes and legend, its frame for plots on one line or alone, and the GIS files'
// quoting of names.
#include "model/report/plotmap.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

model::MapPlot plot(const std::string &name, double x, double y, std::optional<double> slope)
{
    model::MapPlot p;
    p.plot = name;
    p.x = x;
    p.y = y;
    p.page = "plots/" + name + ".html";
    p.trees = 10;
    p.figures.senSlope = slope;
    return p;
}

// The classes of the points in document order.
std::vector<std::string> classes(const std::string &svg)
{
    std::vector<std::string> found;
    const std::regex point("<a href=[^>]*><title>[^<]*</title><circle class=\"(c\\d)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), point); it != std::sregex_iterator(); ++it)
        found.push_back((*it)[1]);
    return found;
}

} // namespace

// The largest slope, 0.35 in absolute value, sets the classes' outer end at the round 0.5: edges at
// 0.1 and 0.3 each side of zero; an edge belongs to the class nearer zero; no slope is grey.
TEST(PlotMap, SlopeClassesAndLegend)
{
    model::PlotMap map;
    map.plots = {plot("a", 0, 0, -0.35),      plot("b", 10, 0, -0.3),         plot("c", 20, 0, 0.1),
                 plot("d", 30, 0, 0.1000001), plot("e", 40, 0, std::nullopt), plot("f", 50, 0, 0.31)};
    const std::string svg = model::MapSvg(map);
    EXPECT_EQ(classes(svg), (std::vector<std::string>{"c0", "c1", "c2", "c3", "c5", "c4"}));
    for (const char *label :
         {">below -0.3<", ">-0.3 to -0.1<", ">-0.1 to 0.1<", ">0.1 to 0.3<", ">above 0.3<", ">no trend<"})
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    // Plots on one east-west line: the frame keeps a height of its own and every point is inside it.
    std::smatch frame;
    ASSERT_TRUE(std::regex_search(svg, frame, std::regex("width=\"(\\d+)\" height=\"(\\d+)\"")));
    EXPECT_GT(std::stoi(frame[2]), 100);
}

TEST(PlotMap, OnePlotAndNamesInGisFiles)
{
    model::PlotMap map;
    map.geographic = true;
    map.plots = {plot("say \"A\"\x01", 14.5, 50.25, 1.5)};
    const std::string svg = model::MapSvg(map);
    EXPECT_NE(svg.find("<circle class=\"c4\""), std::string::npos);
    // XML allows no control character: it is shown as U+FFFD.
    EXPECT_NE(svg.find("Plot say &quot;A&quot;\xef\xbf\xbd: Sen's slope 1.50 % per year"), std::string::npos)
        << svg;
    EXPECT_EQ(model::MapSvg(model::PlotMap{}), "");

    const std::string json = model::PlotsGeoJson(map);
    EXPECT_NE(json.find("\"coordinates\":[14.5,50.25]},\"properties\":{\"plot\":\"say \\\"A\\\"\\u0001\","),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"sen_slope\":1.5000,\"sen_lo\":null"), std::string::npos) << json;
    map.geographic = false;
    EXPECT_EQ(model::PlotsXyCsv(map).substr(std::string(model::kPlotsXyHeader).size()),
              "\n\"say \"\"A\"\"\x01\",14.5,50.25,\"plots/say \"\"A\"\"\x01.html\",10,,,,,,,,,1.5000,,,\n");
}
