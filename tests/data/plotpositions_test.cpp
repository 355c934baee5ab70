// The plot positions file: written and read back as it was, and every kind of bad file refused with
// the line at fault.
#include "common/error.h"
#include "data/plotpositions.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using testsupport::TempDir;
using testsupport::writeBytes;

TEST(PlotPositions, WrittenAndReadBack)
{
    TempDir dir;
    EXPECT_EQ(data::positionsSideFile("/d/", "trees.DBF"), "/d/trees.xy.csv");
    // Names a CSV field must quote, and numbers rounded to the millimetre or to 7 decimals of a degree.
    const data::PlotPositions projected{false, {{"A,1", 0.0004, -12.5}, {"say \"B\"", 1e9, 3.1234567}}};
    const std::string text = data::positionsText(projected);
    EXPECT_EQ(text, "plot,x,y\r\n\"A,1\",0,-12.5\r\n\"say \"\"B\"\"\",1000000000,3.123\r\n");
    const auto file = dir / "t.xy.csv";
    writeBytes(file, text);
    auto back = data::readPositionsFile(file.string());
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->geographic);
    EXPECT_EQ(back->plots, (std::vector<data::PlotPosition>{{"A,1", 0, -12.5}, {"say \"B\"", 1e9, 3.123}}));

    const data::PlotPositions geographic{true, {{"P", 14.42076543, 50.0875}}};
    EXPECT_EQ(data::positionsText(geographic), "plot,lon,lat\r\nP,14.4207654,50.0875\r\n");
    // A file made elsewhere: semicolons, LF, blanks around the numbers, the header in capitals.
    writeBytes(file, "PLOT;Lon;Lat\nP; 14.5 ;-50\n");
    back = data::readPositionsFile(file.string());
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->geographic);
    EXPECT_EQ(back->plots, (std::vector<data::PlotPosition>{{"P", 14.5, -50}}));
    EXPECT_FALSE(data::readPositionsFile((dir / "none.xy.csv").string()));
}

struct BadFile
{
    const char *text;
    const char *message; // after "File F, line "
};

const BadFile kBadFiles[] = {
    {"plot,east,north\r\nA,1,2\r\n", "1: the header must be plot,x,y (metres) or plot,lon,lat (degrees)"},
    {"plot,x\r\nA,1\r\n", "1: the header must be plot,x,y"},
    {"plot,x,y\r\nA,1,2\r\n,3,4\r\n", "3: the plot is blank"},
    {"plot,x,y\r\nA,1,2\r\nB,1,2\r\nA,5,6\r\n", "4: plot A has a position on line 2 already"},
    {"plot,x,y\r\nA,1,2 m\r\n", "2: the y of plot A is not a number: '2 m'"},
    {"plot,x,y\r\nA,1,2,3\r\n", "2"},
    {"plot,x,y\r\nA,nan,2\r\n", "2: plot A has no valid position"},
    {"plot,x,y\r\nA,1e10,2\r\n", "2: plot A has no valid position"},
    {"plot,lon,lat\r\nA,14,91\r\n", "2: plot A has no valid position: a longitude is from -180 to 180"},
    {"plot,lon,lat\r\nA,-180.5,0\r\n", "2: plot A has no valid position"},
    {"plot,x,y\r\n\"A,1,2\r\n", "2"},
    {"plot,x,y\r\nA\xe9,1,2\r\n", "2"},
    {"plot,x,y\r\nA\x01\x02,x,2\r\n", "2: the x of plot A\\x01\\x02 is not a number: 'x'"},
};

TEST(PlotPositions, EveryBadLineRefused)
{
    TempDir dir;
    const auto file = dir / "t.xy.csv";
    for (const BadFile &bad : kBadFiles) {
        SCOPED_TRACE(bad.text);
        writeBytes(file, bad.text);
        try {
            data::readPositionsFile(file.string());
            ADD_FAILURE() << "read";
        } catch (const common::DataError &e) {
            EXPECT_EQ(std::string(e.what()).rfind("File " + file.string() + ", line " + bad.message, 0), 0u)
                << e.what();
        }
    }
}
