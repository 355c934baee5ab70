// The map of the plots: the positions an import writes beside the table (the mean of each plot's
// trees), refused positions, and the report's map and GIS files read by the tools a reader uses
// (Python's XML parser, headless Chromium, GDAL's ogrinfo).
#include "cli/commands.h"
#include "model/fixturetable.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

const fs::path kCensus = testsupport::fixtures() / "scbi_census";
const fs::path kScripts = fs::path(FENORIS_FIXTURES).parent_path() / "cli";

struct Outcome
{
    int status = 0;
    std::string out, err;
};

Outcome import(const cli::Args &args)
{
    std::ostringstream out, err;
    Outcome outcome;
    try {
        outcome.status = cli::runImport(args, out, err);
    } catch (const std::exception &e) {
        outcome.status = 1;
        err << e.what();
    }
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

cli::Args importArgs(const fs::path &table, const fs::path &csv, std::vector<std::string> more)
{
    cli::Args args{table.string(), csv.string(), "--plot", "plot", "--tree",  "tree",
                   "--species",    "sp",         "--year", "year", "--value", "v"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Tree 1 moved between its surveys (the newest position counts), tree 3 has none, plot C has no tree
// with a position: A is at the mean of (2, 0) and (10, 20). Plot "B " is B in the table, which keeps
// no blanks at the end of a text, and so in the positions file.
const char *kTrees = "plot,tree,sp,year,v,e,n\n"
                     "A,1,BK,2020,10,0,0\n"
                     "A,1,BK,2021,20,2,0\n"
                     "A,2,BK,2020,10,10,20\n"
                     "B,3,BK,2020,10,NA,NA\n"
                     "\"B \",4,BK,2021,10,100.25,-50\n"
                     "C,5,BK,2020,10,,\n";

std::string shellRun(const std::string &command)
{
    std::string output;
    EXPECT_EQ(testsupport::runCommand(command, &output), 0) << command << "\n" << output;
    return output;
}

// The links of the map's points as Python's XML parser reads map.svg: "circles href" per link.
std::vector<std::string> mapLinks(const fs::path &svg)
{
    std::istringstream lines(shellRun("/usr/bin/python3 " +
                                      testsupport::shellQuote((kScripts / "report_map.py").string()) +
                                      " xml " + testsupport::shellQuote(svg.string())));
    std::vector<std::string> links;
    for (std::string line; std::getline(lines, line);)
        links.push_back(line);
    return links;
}

std::string percentDecoded(const std::string &text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The features of a GIS file as GDAL's ogrinfo counts them (gdal-bin, one of the test tools).
void expectFeatures(const std::string &options, const fs::path &file, int count)
{
    const std::string info =
        shellRun("ogrinfo -ro -al -so " + options + " " + testsupport::shellQuote(file.string()) + " 2>&1");
    EXPECT_NE(info.find("\nFeature Count: " + std::to_string(count) + "\n"), std::string::npos) << info;
}

const char *const kXyColumns = "-oo X_POSSIBLE_NAMES=x -oo Y_POSSIBLE_NAMES=y";

// Five survey years. A&<1>: 10 SM trees rising by 10 a year, and 3 BK trees (too few for a row of
// their own) at 90; B/2: 7 SM trees at 10 throughout; C: 3 trees, no page.
fs::path writeSurvey(const TempDir &dir)
{
    std::vector<fixture::Tree> trees;
    for (int i = 0; i < 10; ++i)
        trees.push_back({"A&<1>", "SM", {10, 20, 30, 40, 50}});
    for (int i = 0; i < 3; ++i)
        trees.push_back({"A&<1>", "BK", {90, 90, 90, 90, 90}});
    for (int i = 0; i < 7; ++i)
        trees.push_back({"B/2", "SM", {10, 10, 10, 10, 10}});
    for (int i = 0; i < 3; ++i)
        trees.push_back({"C", "SM", {10, 10, 10, 10, 10}});
    return fixture::writeTable(
        dir.path(), "trees.dbf",
        {{"D2000", 2000}, {"D2001", 2001}, {"D2002", 2002}, {"D2003", 2003}, {"D2004", 2004}}, trees);
}

testsupport::CliOutput report(const fs::path &table, const fs::path &out, const std::string &more = "")
{
    return testsupport::runCli("report " + testsupport::shellQuote(table.string()) + " --out " +
                                   testsupport::shellQuote(out.string()) + " --min-trees 6 " + more,
                               testsupport::kNoDisplay);
}

} // namespace

TEST(PlotMap, ImportWritesEachPlotsMeanPosition)
{
    TempDir dir;
    testsupport::writeBytes(dir / "trees.csv", kTrees);
    Outcome outcome = import(importArgs(dir / "T.dbf", dir / "trees.csv", {"--x", "e", "--y", "n"}));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(testsupport::readBytes(dir / "T.xy.csv"), "plot,x,y\r\nA,6,10\r\nB,100.25,-50\r\n");
    EXPECT_NE(outcome.err.find("\n2 plots with a position (the mean of their trees'), in metres\n"),
              std::string::npos)
        << outcome.err;

    outcome = import(
        importArgs(dir / "T.dbf", dir / "trees.csv", {"--x", "e", "--y", "n", "--geographic", "--force"}));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(testsupport::readBytes(dir / "T.xy.csv"), "plot,lon,lat\r\nA,6,10\r\nB,100.25,-50\r\n");

    // A table imported again without positions takes its positions file with it: the plots of the
    // old table must not stand on the new one's map.
    outcome = import(importArgs(dir / "T.dbf", dir / "trees.csv", {"--force"}));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(testsupport::readBytes(dir / "T.xy.csv"), "plot,x,y\r\n");
    EXPECT_NE(outcome.err.find("belonged to the table replaced: the file now holds none"), std::string::npos);
    // So does a table generated in its place.
    testsupport::writeBytes(dir / "T.xy.csv", "plot,x,y\r\nA,1,2\r\n");
    std::ostringstream out, err;
    ASSERT_EQ(
        cli::runGenerate({(dir / "T.dbf").string(), "--trees", "20", "--plots", "2", "--force"}, out, err), 0)
        << err.str();
    EXPECT_EQ(testsupport::readBytes(dir / "T.xy.csv"), "plot,x,y\r\n");
}

struct RefusedPositions
{
    const char *csv;
    std::vector<std::string> options;
    const char *message;
};

TEST(PlotMap, ImportRefusesPositionsThatAreNotRight)
{
    const std::string head = "plot,tree,sp,year,v,e,n\n";
    const RefusedPositions cases[] = {
        {kTrees,
         {"--x", "e"},
         "Give both the x expression and the y expression of the trees' positions, or neither"},
        {kTrees, {"--geographic"}, "Longitude and latitude need the x expression and the y expression"},
        {"A,1,BK,2020,10,5,NA\n",
         {"--x", "e", "--y", "n"},
         "line 2: the y position is blank but the x position is not"},
        {"A,1,BK,2020,10,14,95\n",
         {"--x", "e", "--y", "n", "--geographic"},
         "line 2: the latitude 95 is not from -90 to 90 degrees"},
        {"A,1,BK,2020,10,181,5\n",
         {"--x", "e", "--y", "n", "--geographic"},
         "line 2: the longitude 181 is not from -180 to 180 degrees"},
        {"A,1,BK,2020,10,1e12,5\n",
         {"--x", "e", "--y", "n"},
         "line 2: the position 1e12, 5 is more than 1e9 metres"},
        {"A,1,BK,2020,10,east,5\n",
         {"--x", "e", "--y", "n"},
         "line 2: the x position 'east' is not a number"},
        {"A,1,BK,2020,10,-179.5,5\nA,2,BK,2020,10,179.5,5\n",
         {"--x", "e", "--y", "n", "--geographic"},
         "Plot A: its trees' longitudes span more than 180 degrees"},
    };
    for (const RefusedPositions &c : cases) {
        SCOPED_TRACE(c.message);
        TempDir dir;
        testsupport::writeBytes(dir / "trees.csv", c.csv == kTrees ? std::string(kTrees) : head + c.csv);
        const Outcome outcome = import(importArgs(dir / "T.dbf", dir / "trees.csv", c.options));
        EXPECT_EQ(outcome.status, 1);
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
        EXPECT_FALSE(fs::exists(dir / "T.dbf"));
        EXPECT_FALSE(fs::exists(dir / "T.xy.csv"));
    }
}

// The report draws each plot with a page and a position, links it to its page and colours it by the
// slope of all its species; the plots go to plots_xy.csv with the figures of all their species.
TEST(PlotMap, ReportDrawsThePlotsWithAPositionAndAPage)
{
    TempDir dir;
    const fs::path table = writeSurvey(dir);
    // Z is not in the table; C has no page.
    testsupport::writeBytes(dir / "trees.xy.csv", "plot,x,y\r\nA&<1>,500000,5500000\r\nB/2,500300,5500400\r\n"
                                                  "C,500100,5500100\r\nZ,0,0\r\n");
    const auto result = report(table, dir / "out");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("warning: 1 plots of " + (dir / "trees.xy.csv").string() +
                              " are not in the table (the first: Z); they are left off the map"),
              std::string::npos)
        << result.err;
    const fs::path out = dir / "out";
    // All species of A&<1>: yearly means (10 v + 3 * 90) / 13, rising by 100 / 13 a year; S = 10 over
    // five years, Var S = 50/3, p = erfc((9 / sqrt(50/3)) / sqrt 2); every pair's slope the same.
    EXPECT_EQ(
        testsupport::readBytes(out / "plots_xy.csv"),
        "plot,x,y,page,trees,first_year,last_year,mean_first,mean_last,share_over_25,dead_last,mk_s,mk_p,"
        "sen_slope,sen_lo,sen_hi,trend_years\n"
        "A&<1>,500000,5500000,plots/A&<1>.html,13,2000,2004,28.462,59.231,100.000,0.000,10,0.0274863,"
        "7.6923,7.6923,7.6923,5\n"
        "B/2,500300,5500400,plots/B_2.html,7,2000,2004,10.000,10.000,0.000,0.000,0,,0.0000,,,5\n");
    EXPECT_FALSE(fs::exists(out / "plots.geojson"));

    const auto links = mapLinks(out / "map.svg");
    ASSERT_EQ(links.size(), 2u);
    for (const std::string &link : links) {
        ASSERT_EQ(link.rfind("1 ", 0), 0u) << link;
        EXPECT_TRUE(fs::is_regular_file(out / percentDecoded(link.substr(2)))) << link;
    }
    // Equal scale both ways: 300 m east and 400 m north are 3 to 4 in pixels too; A&<1> rises most
    // (the darkest red), B/2 stays (the middle class).
    const std::string svg = testsupport::readBytes(out / "map.svg");
    std::smatch a, b;
    ASSERT_TRUE(std::regex_search(svg, a, std::regex("class=\"c(\\d)\" cx=\"(\\d+)\" cy=\"(\\d+)\"")));
    const std::string rest = a.suffix();
    ASSERT_TRUE(std::regex_search(rest, b, std::regex("class=\"c(\\d)\" cx=\"(\\d+)\" cy=\"(\\d+)\"")));
    EXPECT_EQ(a[1], "4");
    EXPECT_EQ(b[1], "2");
    const int dx = std::stoi(b[2]) - std::stoi(a[2]), dy = std::stoi(a[3]) - std::stoi(b[3]);
    EXPECT_NEAR(dx * 4.0 / 3.0, dy, 1.5) << dx << " " << dy;
    const std::string index = testsupport::readBytes(out / "index.html");
    EXPECT_NE(index.find(svg), std::string::npos);
    EXPECT_LT(index.find("<h2 id=\"map\">"), index.find("<table id=\"pairs\">"));
    EXPECT_NE(index.find("1 plots with a position are left off"), std::string::npos);
    EXPECT_EQ(svg.find("http:", svg.find("<style>")), std::string::npos) << "nothing from the network";

    expectFeatures(kXyColumns, out / "plots_xy.csv", 2);

    // Longitude and latitude: plots.geojson instead, read by ogrinfo as two points.
    testsupport::writeBytes(dir / "trees.xy.csv", "plot,lon,lat\r\nA&<1>,14.4,50.1\r\nB/2,14.41,50.1\r\n");
    ASSERT_EQ(report(table, out, "--overwrite").status, 0);
    EXPECT_FALSE(fs::exists(out / "plots_xy.csv"));
    const std::string json = testsupport::readBytes(out / "plots.geojson");
    EXPECT_NE(json.find("{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[14.4,50.1]},"
                        "\"properties\":{\"plot\":\"A&<1>\",\"page\":\"plots/A&<1>.html\",\"trees\":13,"),
              std::string::npos)
        << json;
    expectFeatures("", out / "plots.geojson", 2);
}

// A positions file that is not right gives a warning and no map; the report is written as ever.
TEST(PlotMap, ReportWithABadPositionsFileHasNoMap)
{
    TempDir dir;
    const fs::path table = writeSurvey(dir);
    testsupport::writeBytes(dir / "trees.xy.csv", "plot,x,y\r\nA&<1>,1,2\r\nB/2,3,north\r\n");
    const auto result = report(table, dir / "out");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(
        result.err.find("warning: File " + (dir / "trees.xy.csv").string() +
                        ", line 3: the y of plot B/2 is not a number: 'north'. The report has no map of "
                        "the plots."),
        std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(dir / "out" / "map.svg"));
    EXPECT_FALSE(fs::exists(dir / "out" / "plots_xy.csv"));
    EXPECT_EQ(testsupport::readBytes(dir / "out" / "index.html").find("plotmap"), std::string::npos);
}

// The census excerpt with its 100 m blocks as plots and the stems' positions gx, gy: the excerpt holds
// three quadrats in two blocks (the whole census has 28), each at the mean of its stems' positions
// as a separate script computed them from the files (35 stems in B0101, 36 in B0203). Both are on
// the map, and in a real browser every point links a page that exists and opens it.
TEST(PlotMap, CensusBlocksOnTheMapInABrowser)
{
    TempDir dir;
    cli::Args args{(dir / "SCBI.dbf").string()};
    for (const char *year : {"2014", "2019", "2021"})
        args.push_back((kCensus / ("mortality_" + std::string(year) + ".csv")).string());
    for (const char *option :
         {"--where", "StemTag = '1'", "--plot",
          "printf('B%02d%02d', (CAST(substr(quadrat, 1, 2) AS INTEGER) - 1) / 5 + 1, "
          "(CAST(substr(quadrat, 3, 2) AS INTEGER) - 1) / 5 + 1)",
          "--tree", "tag", "--species", "upper(sp)", "--year", "survey_year", "--value",
          "CASE WHEN current_year_status LIKE 'D%' OR current_year_status = 'PD' THEN 100 "
          "WHEN current_year_status IN ('A','AU') THEN 100 - percent_of_crown_living END",
          "--duplicates", "agree", "--x", "gx", "--y", "gy"})
        args.push_back(option);
    const Outcome outcome = import(args);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(testsupport::readBytes(dir / "SCBI.xy.csv"),
              "plot,x,y\r\nB0101,53.091,44.023\r\nB0203,150.694,290.567\r\n");

    const auto result =
        testsupport::runCli("report " + testsupport::shellQuote((dir / "SCBI.dbf").string()) + " --out " +
                                testsupport::shellQuote((dir / "out").string()) + " --min-trees 1 --jobs 2",
                            testsupport::kNoDisplay);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(mapLinks(dir / "out" / "map.svg"),
              (std::vector<std::string>{"1 plots/B0101.html", "1 plots/B0203.html"}));
    expectFeatures(kXyColumns, dir / "out" / "plots_xy.csv", 2);

    if (testsupport::runCommand("test -x /usr/bin/chromium && test -x /usr/bin/chromedriver && "
                                "/usr/bin/python3 -c 'import selenium' 2>/dev/null") != 0)
        FENORIS_SKIP_ON_PURPOSE("headless Chromium, chromedriver or python3-selenium is not installed");
    const fs::path folder = fs::canonical(dir / "out");
    EXPECT_EQ(shellRun("/usr/bin/python3 " + testsupport::shellQuote((kScripts / "report_map.py").string()) +
                       " browser " + testsupport::shellQuote((folder / "index.html").string())),
              "points 2\nfile://" + (folder / "plots" / "B0101.html").string() + "\nfile://" +
                  (folder / "plots" / "B0203.html").string() + "\nopened Plot B0101\n");
}
