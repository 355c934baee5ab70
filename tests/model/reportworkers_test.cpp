// The job a report worker program reads: every field comes back as it went, and bytes cut short or
// with more after them are refused.
#include "model/report/reportworkers.h"

#include "common/error.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportJob, EveryFieldComesBackAndDamagedBytesAreRefused)
{
    model::ReportJob job;
    job.table = "/data/ÄBC trees.dbf";
    job.setup.tableFile = "ÄBC trees.dbf";
    job.setup.roles = {"PLOT", "TREE", "SPECIES", "DBH", "HEIGHT"};
    job.setup.conditions = "(SPECIES<>'X')";
    job.setup.years = {{1995, "D1995"}, {2001, "D2001"}};
    job.settings.folder = "/out/.trees_report.tmp";
    job.settings.minTrees = 7;
    job.settings.model.valueType = model::ValueType::DamageClasses;
    job.settings.model.interval = 3;
    job.settings.model.maxDeads = 33.5;
    job.settings.model.prcTreeFactor = 0.674189140043316;
    job.settings.model.band = model::BandSettings{0.8, 600, 42};
    job.settings.level = 0.9;
    job.settings.titlePlot = "Plot ";
    job.settings.titleSpecies = " species ";
    job.settings.date = "2026-12-12 16:20";
    job.settings.version = "9.8.7";
    job.names = {{"SM", "Spruce"}, {"BK", ""}};
    job.graphSettings = {"BandOn=1", "", "Line1=x"};
    job.listing = std::string("\0\1listing", 9);

    const std::string bytes = model::EncodeReportJob(job);
    const model::ReportJob back = model::DecodeReportJob(bytes);
    EXPECT_EQ(model::EncodeReportJob(back), bytes);
    EXPECT_EQ(back.table, job.table);
    EXPECT_EQ(back.setup.roles.height, "HEIGHT");
    EXPECT_EQ(back.setup.years, job.setup.years);
    EXPECT_EQ(back.settings.model.valueType, model::ValueType::DamageClasses);
    EXPECT_EQ(back.settings.model.prcTreeFactor, job.settings.model.prcTreeFactor);
    ASSERT_TRUE(back.settings.model.band);
    EXPECT_EQ(back.settings.model.band->draws, 600);
    EXPECT_EQ(back.settings.model.band->seed, 42u);
    EXPECT_EQ(back.settings.titleSpecies, " species ");
    EXPECT_EQ(back.names, job.names);
    EXPECT_EQ(back.graphSettings, job.graphSettings);
    EXPECT_EQ(back.listing, job.listing);

    // Without a band the settings still come back whole.
    job.settings.model.band.reset();
    EXPECT_FALSE(model::DecodeReportJob(model::EncodeReportJob(job)).settings.model.band);

    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_THROW(model::DecodeReportJob(std::string_view(bytes).substr(0, size)), common::Error) << size;
    EXPECT_THROW(model::DecodeReportJob(bytes + '\0'), common::Error);
    model::ReportJob unknownType = job;
    unknownType.settings.model.valueType = static_cast<model::ValueType>(7);
    EXPECT_THROW(model::DecodeReportJob(model::EncodeReportJob(unknownType)), common::Error);
}

} // namespace
