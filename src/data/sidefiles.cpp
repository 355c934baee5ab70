// The side files: names, cells, loading into a grid column, writing.
#include "data/sidefiles.h"

#include "common/asciicase.h"
#include "common/error.h"
#include "common/replacingfile.h"
#include "common/textfile.h"
#include "data/codepage.h"

#include <limits>

namespace data {

namespace {

// The side files share the default code page of the data tables.
const CodePage &sideFileCodePage()
{
    static const CodePage codePage(kDefaultCodePage);
    return codePage;
}

std::vector<std::string> cells(const char *heading, const std::vector<ColumnSetup> &setup,
                               std::string (*cell)(const ColumnSetup &))
{
    std::vector<std::string> out{heading};
    for (const ColumnSetup &column : setup)
        out.push_back(cell(column));
    return out;
}

constexpr const char *kValuesHeading = "Values";
constexpr std::pair<ValueType, const char *> kValueTypeNames[] = {{ValueType::Percent, "percent"},
                                                                  {ValueType::DamageClasses, "classes"}};

// The cell without blanks around it, in small letters.
std::string plainCell(const std::string &cell)
{
    const auto first = cell.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return common::lowerAscii(cell.substr(first, cell.find_last_not_of(" \t") - first + 1));
}

} // namespace

std::string sideFileBase(const std::string &dataDir, const std::string &tableFile)
{
    const size_t n = tableFile.size();
    if (n >= 4 && tableFile[n - 4] == '.') return dataDir + tableFile.substr(0, n - 3);
    // Cutting three characters of any other name would eat into the name itself ("trees" -> "tr"):
    // such names keep everything before their extension.
    const size_t dot = tableFile.rfind('.');
    const std::string stem = (dot == std::string::npos || dot == 0) ? tableFile : tableFile.substr(0, dot);
    return dataDir + stem + ".";
}

std::string yearsSideFile(const std::string &dataDir, const std::string &tableFile)
{
    return sideFileBase(dataDir, tableFile) + "yrs";
}

std::string rolesSideFile(const std::string &dataDir, const std::string &tableFile)
{
    return sideFileBase(dataDir, tableFile) + "var";
}

std::string valueTypeSideFile(const std::string &dataDir, const std::string &tableFile)
{
    return sideFileBase(dataDir, tableFile) + "val";
}

std::vector<std::string> yearCells(const std::vector<ColumnSetup> &setup)
{
    return cells("Defoliations", setup,
                 [](const ColumnSetup &c) { return c.year ? std::to_string(c.year) : std::string("-"); });
}

std::vector<std::string> roleCells(const std::vector<ColumnSetup> &setup)
{
    return cells("Specials", setup, [](const ColumnSetup &c) { return c.role.empty() ? "-" : c.role; });
}

std::vector<std::string> valueTypeCells(ValueType type)
{
    for (const auto &[known, name] : kValueTypeNames)
        if (known == type) return {kValuesHeading, name};
    throw common::Error("Unknown value type " + std::to_string(static_cast<int>(type)));
}

std::optional<ValueType> readValueTypeSideFile(const std::string &file)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    // One cell more than the file should have shows one that is too long.
    const auto cells = loadSideFile(file, 3);
    if (plainCell(cells[0]) == common::lowerAscii(kValuesHeading) && cells[2].empty())
        for (const auto &[type, name] : kValueTypeNames)
            if (plainCell(cells[1]) == name) return type;
    throw common::DataError("The value type file " + file +
                            " does not say \"percent\" or \"classes\" under its heading \"Values\"");
}

std::vector<std::string> loadSideFile(const std::string &file, std::size_t cellCount)
{
    const auto lines = common::splitLines(common::readTextFile(file));
    std::vector<std::string> cells(cellCount);
    for (std::size_t i = 0; i < cellCount && i < lines.size(); ++i)
        cells[i] = lines[i].empty() ? " " : sideFileCodePage().decode(lines[i]);
    return cells;
}

std::string sideFileBytes(const std::vector<std::string> &cells)
{
    std::string text;
    for (std::string cell : cells) {
        for (char &c : cell)
            if (c == '\r' || c == '\n') c = ' ';
        text += sideFileCodePage().encode(cell, std::numeric_limits<std::size_t>::max(), false) + "\r\n";
    }
    return text;
}

void writeSideFile(const std::string &file, const std::vector<std::string> &cells)
{
    common::writeFileWhole(file, sideFileBytes(cells));
}

std::vector<std::unique_ptr<common::ReplacingFile>> prepareSideFiles(const std::vector<SideFile> &files)
{
    // Every file's bytes first: a cell the code page lacks is refused before anything is created.
    std::vector<std::string> bytes;
    for (const SideFile &side : files)
        bytes.push_back(sideFileBytes(side.cells));
    std::vector<std::unique_ptr<common::ReplacingFile>> prepared;
    for (std::size_t i = 0; i < files.size(); ++i) {
        prepared.push_back(std::make_unique<common::ReplacingFile>(files[i].file));
        prepared.back()->write(bytes[i]);
    }
    return prepared;
}

void writeSideFiles(const std::vector<SideFile> &files)
{
    for (const SideFile &side : files)
        common::removeLeftoverTemporaries(side.file);
    const auto prepared = prepareSideFiles(files);
    std::vector<common::ReplacingFile *> together;
    for (const auto &file : prepared)
        together.push_back(file.get());
    common::commitTogether(together);
}

namespace {

std::string tableLockFile(const std::filesystem::path &dir, const std::string &tableFile)
{
    const std::string base = std::filesystem::path(sideFileBase("", tableFile)).filename().string();
    return (dir / (".~" + common::lowerAscii(base.substr(0, base.size() - 1)) + ".table.lock")).string();
}

} // namespace

TableLock::TableLock(const std::filesystem::path &dir, const std::string &tableFile,
                     const std::string &activity)
    : m_lock(tableLockFile(dir, tableFile), activity)
{
    if (m_lock.held()) return;
    const std::string holder = m_lock.holderActivity().empty() ? "program" : m_lock.holderActivity();
    throw common::Error("Another " + holder + " (process " +
                        (m_lock.holder() > 0 ? std::to_string(m_lock.holder()) : std::string("unknown")) +
                        ") is using " + tableFile + " and its side files in this folder");
}

} // namespace data
