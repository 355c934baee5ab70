// fenoris-cli species-model: its CSV, its notes, and what it refuses. The intensities, standard errors
// and -2 log L themselves are checked against R's msm by species_model_check.py.
#include "support/testsupport.h"
#include "support/textlines.h"

#include <gtest/gtest.h>

using testsupport::lines;
using testsupport::TempDir;

TEST(SpeciesModelCommand, LongFiguresOnStdoutNotesOnStderr)
{
    TempDir dir;
    const std::string table = testsupport::shellQuote((dir.path() / "T.dbf").string());
    std::string out, err;
    ASSERT_EQ(
        testsupport::runCli("generate " + table + " --trees 600 --plots 12 --years 8 --seed 4", &out, &err),
        0)
        << err;
    ASSERT_EQ(
        testsupport::runCli("species-model " + table + " --species BK --draws 100 --at 2.5,10", &out, &err),
        0)
        << err;
    const auto rows = lines(out);
    ASSERT_GT(rows.size(), 10u);
    EXPECT_EQ(rows[0], "quantity,from_class,to_class,year,t,estimate,se,lo,hi");
    EXPECT_EQ(rows[1].rfind("q,0,1,,,", 0), 0u) << rows[1];
    int at = 0;
    for (const auto &row : rows)
        at += row.rfind("p,1,2,,2.5,", 0) == 0 || row.rfind("p,1,2,,10,", 0) == 0;
    EXPECT_EQ(at, 2);
    EXPECT_EQ(rows.back().rfind("observations,,,,,", 0), 0u) << rows.back();
    EXPECT_NE(err.find("Intervals between consecutive observations"), std::string::npos) << err;
    EXPECT_NE(err.find("from 100 draws"), std::string::npos) << err;

    // The same seed gives the same figures; the bootstrap says it was used.
    std::string again;
    ASSERT_EQ(
        testsupport::runCli("species-model " + table + " --species BK --draws 100 --at 2.5,10", &again, &err),
        0);
    EXPECT_EQ(out, again);
    ASSERT_EQ(testsupport::runCli("species-model " + table + " --species BK --cluster-bootstrap 20 --seed 9",
                                  &out, &err),
              0)
        << err;
    EXPECT_NE(err.find("percentiles of 20 refits on plots drawn with replacement"), std::string::npos) << err;
}

TEST(SpeciesModelCommand, RefusesWhatCannotBeModelled)
{
    TempDir dir;
    for (const char *ext : {".var", ".yrs"})
        testsupport::copyInto(testsupport::realData() / "scbi" / (std::string("SCBI_CLASS") + ext),
                              dir.path());
    const std::string scbi = testsupport::shellQuote(
        testsupport::copyInto(testsupport::realData() / "scbi" / "SCBI_CLASS.DBF", dir.path()).string());
    std::string out, err;
    struct Case
    {
        std::string args;
        int status;
        const char *words;
    };
    // SCBI's living crowns are classed in one year only: no tree has a pair of living observations.
    const std::vector<Case> cases{
        {"species-model " + scbi, 2, "usage: fenoris-cli species-model"},
        {"species-model " + scbi + " --species LT --value-type classes", 1,
         "at least two trees with two observations"},
        {"species-model " + scbi + " --species XX --value-type classes", 1, "No selected tree of species XX"},
        {"species-model " + scbi + " --species LT --allow some", 1, "--allow must be adjacent or observed"},
        {"species-model " + scbi + " --species LT --at 0", 1, "--at"},
        {"species-model " + scbi + " --species LT --covariate NOSUCH", 1, "NOSUCH"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(testsupport::runCli(c.args, &out, &err), c.status) << c.args << "\n" << err;
        EXPECT_NE(err.find(c.words), std::string::npos) << c.args << "\n" << err;
        EXPECT_TRUE(c.status == 0 || out.empty()) << c.args << "\n" << out;
    }
}
