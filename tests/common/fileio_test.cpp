// Which names lead to one file, and whole writes at a descriptor's position.
#include "common/fileio.h"

#include "support/testsupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// A second name of the table (a link, a hard link) is the table; a copy or a missing name is not.
TEST(SameFile, FollowsLinksAndNeedsBothFiles)
{
    TempDir dir;
    std::ofstream(dir / "T.dbf") << "table";
    std::ofstream(dir / "copy.dbf") << "table";
    fs::create_symlink(dir / "T.dbf", dir / "link.dbf");
    fs::create_hard_link(dir / "T.dbf", dir / "AVERAGE.DBF");
    struct Case
    {
        const char *other;
        bool same;
    };
    for (const Case &c : {Case{"T.dbf", true}, Case{"link.dbf", true}, Case{"AVERAGE.DBF", true},
                          Case{"copy.dbf", false}, Case{"missing.dbf", false}}) {
        EXPECT_EQ(common::sameFile((dir / "T.dbf").string(), (dir / c.other).string()), c.same) << c.other;
        EXPECT_EQ(common::sameFile((dir / c.other).string(), (dir / "T.dbf").string()), c.same) << c.other;
    }
    EXPECT_FALSE(common::sameFile((dir / "missing.dbf").string(), (dir / "missing.dbf").string()));
}

TEST(WriteAll, WritesEveryByteOrSaysWhy)
{
    TempDir dir;
    const std::string path = (dir / "out.txt").string();
    const std::string text(1 << 20, 'x');
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(common::writeAll(fd, text));
    ::close(fd);
    EXPECT_EQ(fs::file_size(path), text.size());

    const int readOnly = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(readOnly, 0);
    errno = 0;
    EXPECT_FALSE(common::writeAll(readOnly, "y"));
    EXPECT_EQ(errno, EBADF);
    ::close(readOnly);
}

} // namespace
