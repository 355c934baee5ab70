// fenoris-cli survey: its table of rows, and what it refuses. The figures themselves are checked
// against a computation from the table's bytes by survey_check.py.
#include "support/testsupport.h"
#include "support/textlines.h"

#include <gtest/gtest.h>

using testsupport::lines;
using testsupport::TempDir;

namespace {

std::string scbiClass(const TempDir &dir)
{
    for (const char *ext : {".var", ".yrs"})
        testsupport::copyInto(testsupport::realData() / "scbi" / (std::string("SCBI_CLASS") + ext),
                              dir.path());
    return testsupport::shellQuote(
        testsupport::copyInto(testsupport::realData() / "scbi" / "SCBI_CLASS.DBF", dir.path()).string());
}

} // namespace

TEST(SurveyCommand, ARowPerSpeciesAndYearThenATrendRowPerSpecies)
{
    TempDir dir;
    const std::string table = scbiClass(dir);
    std::string out, err;
    ASSERT_EQ(testsupport::runCli("survey " + table + " --value-type classes", &out, &err), 0) << err;
    const auto rows = lines(out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "species,year,plots,trees,living,mean,mean_se,mean_lo,mean_hi,plot_mean,over,over_se,"
                       "over_lo,over_hi,dead,dead_se,dead_lo,dead_hi,change,change_se,change_lo,change_hi,"
                       "common_trees");
    // 49 species and all of them, 7 survey years each; the first year has no change.
    EXPECT_EQ(rows.size(), 1u + 50 * 7);
    EXPECT_EQ(rows[1].rfind("*,2014,", 0), 0u) << rows[1];
    EXPECT_EQ(rows[1].substr(rows[1].size() - 5), ",,,,,") << rows[1];
    EXPECT_EQ(rows[7].rfind("*,2021,28,7644,6943,", 0), 0u) << rows[7];

    ASSERT_EQ(testsupport::runCli("survey " + table + " --value-type classes --trends", &out, &err), 0)
        << err;
    const auto trends = lines(out);
    EXPECT_EQ(trends[0],
              "species,years,mk_s,mk_p,sen_slope,sen_lo,sen_hi,plots,plots_up,plots_down,plots_flat");
    EXPECT_EQ(trends.size(), 1u + 50);

    // The value type kept beside the table is the default: classes are not read as per cent.
    const std::string trendRows = out;
    testsupport::writeBytes(dir.path() / "SCBI_CLASS.val", "Values\r\nclasses\r\n");
    std::string kept;
    ASSERT_EQ(testsupport::runCli("survey " + table + " --trends", &kept, &err), 0) << err;
    EXPECT_EQ(kept, trendRows);
}

TEST(SurveyCommand, RefusesValuesAndATableWithoutTrees)
{
    TempDir dir;
    const std::string table = scbiClass(dir);
    const std::string blankTable = testsupport::shellQuote((dir / "B.dbf").string());
    std::string out, err;
    ASSERT_EQ(testsupport::runCli(
                  "generate " + blankTable + " --trees 20 --plots 2 --years 3 --blank-share 100", &out, &err),
              0)
        << err;
    struct Case
    {
        std::string arguments;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {table + " --level 1.5", 1, "--level must lie between 0 and 1, not 1.5"},
        {table + " --level x", 1, "--level: "},
        {table + " --share 150", 1, "--share must be from 0 to 100"},
        {table + " --min-trees 0", 1, "--min-trees must be from 1 to 9999"},
        {table + " --value-type counts", 1, "--value-type must be percent or classes"},
        {table + " --conditions \"PLOT='none'\"", 1,
         "No trees selected in SCBI_CLASS.DBF under the condition"},
        {blankTable, 1, "No selected tree of B.dbf has a defoliation value in a survey year"},
        {"", 2, "usage: fenoris-cli survey TABLE.dbf"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(testsupport::runCli("survey " + c.arguments, &out, &err), c.status) << c.arguments;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.arguments << ": " << err;
        EXPECT_EQ(out, "") << c.arguments;
    }
}
