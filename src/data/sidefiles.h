// The side files kept beside the data table: their names, reading them into a column of the field
// grid and writing a column back. The years (T.yrs) and roles (T.var) files keep the field grid; the
// value type file (T.val) keeps whether the table's defoliations are per cent or damage classes.
//
// All are 8-bit text in the Windows-1250 code page, one line per cell, the heading first, every line
// ended by CR LF. The years and roles files name no columns: line k + 1 belongs to the k-th column of
// the table by position only. The value type file has the heading "Values" and one line, "percent" or
// "classes".
#pragma once

#include "common/writerlock.h"
#include "data/selection.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace common {
class ReplacingFile;
}

namespace data {

// Directory and file name joined with the last three characters of the file name cut, so that the
// side files are base + "yrs" and base + "var": "D/M_trees.dbf" gives "D/M_trees.". A name
// without a three-character extension ("trees", "trees.dbase") keeps everything before its
// extension: "D/trees.". dataDir ends with its separator (or is empty).
std::string sideFileBase(const std::string &dataDir, const std::string &tableFile);
std::string yearsSideFile(const std::string &dataDir, const std::string &tableFile);
std::string rolesSideFile(const std::string &dataDir, const std::string &tableFile);
std::string valueTypeSideFile(const std::string &dataDir, const std::string &tableFile);

// One row of the field grid: the survey year of the column (0 for none) and its role (one of
// kRoleNames, empty for none).
struct ColumnSetup
{
    std::string column;
    int year = 0;
    std::string role;
    bool operator==(const ColumnSetup &) const = default;
};

// The setup as the two grid columns and side files hold it, heading first: "Defoliations" and the
// years or "-", "Specials" and the roles or "-". Every writer of the years and roles files builds
// their cells here or takes them from the grid.
std::vector<std::string> yearCells(const std::vector<ColumnSetup> &setup);
std::vector<std::string> roleCells(const std::vector<ColumnSetup> &setup);
// The value type file's cells: "Values" and "percent" or "classes".
std::vector<std::string> valueTypeCells(ValueType type);

// The value type the file keeps; nothing when there is no such file. Throws common::DataError naming
// the file when it holds anything but the heading and one known value (case and blanks around them
// aside), common::FileError when it cannot be read. A caller that can go on without it warns and
// keeps the value type it has.
std::optional<ValueType> readValueTypeSideFile(const std::string &file);

// The cells of a grid column of cellCount cells (heading included) as a side file fills them: line i
// goes into cell i, an empty line becomes a single blank so that its cell counts as filled, lines
// beyond cellCount are dropped and cells beyond the last line stay empty. Lines end with CR LF, LF or
// a lone CR. Texts are returned in UTF-8 (a byte the code page does not define as U+FFFD). Throws
// common::FileError when the file cannot be read.
std::vector<std::string> loadSideFile(const std::string &file, std::size_t cellCount);

// Writes the cells (UTF-8) as the file's lines, each ended by CR LF, replacing the file. A line break
// inside a cell is written as a blank, so that every cell stays one line. Throws common::DataError,
// before the file is touched, when a cell holds a character the code page lacks, and
// common::FileError when the file cannot be written.
void writeSideFile(const std::string &file, const std::vector<std::string> &cells);
// The bytes writeSideFile writes, for a caller that commits them together with other files.
std::string sideFileBytes(const std::vector<std::string> &cells);

// A side file to write: its path and its cells (UTF-8, heading first).
struct SideFile
{
    std::string file;
    std::vector<std::string> cells;
};

// The side files written whole under temporary names, for a caller that commits them together with
// its own files (common::commitTogether), such as a new table. Throws as writeSideFile, before any
// target is touched.
std::vector<std::unique_ptr<common::ReplacingFile>> prepareSideFiles(const std::vector<SideFile> &files);

// Writes the side files (writeSideFile), such as the years, roles and value type files of Set OK, as
// one commit (common::commitTogether), so that a kill or a failure leaves all old or all new. Pending
// commits of the folder are finished and what killed writers of the files left is removed first
// (common::removeLeftoverTemporaries). Throws as writeSideFile; a failure before the renames leaves
// every file as it was.
void writeSideFiles(const std::vector<SideFile> &files);

// The lock that every writer of a table or of its side files holds while it writes them (an import,
// `setup`, the window's Set OK and edits) and a statistics run while it reads them, so that two of
// them never mix their files: ".~<table name without extension, lower case>.table.lock" in the
// table's folder (the table in any case of its name has the same side files). Throws common::Error
// "Another <what the holder does> (process N) is using T.dbf and its side files in this folder"
// when another process holds it. `activity` says what this one does ("import").
class TableLock
{
public:
    TableLock(const std::filesystem::path &dir, const std::string &tableFile, const std::string &activity);

private:
    common::WriterLock m_lock;
};

} // namespace data
