// The plot positions file: its name, its text and reading it back checked.
#include "data/plotpositions.h"

#include "common/asciicase.h"
#include "common/csv.h"
#include "common/error.h"
#include "common/terminaltext.h"
#include "data/csvreader.h"
#include "data/sidefiles.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>

namespace data {

namespace {

// The number as the file writes it: to `decimals` decimals, trailing zeros and a bare point dropped,
// and no sign on a zero.
std::string number(double value, int decimals)
{
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals).ptr;
    std::string text(buffer, end);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string positionsSideFile(const std::string &dataDir, const std::string &tableFile)
{
    return sideFileBase(dataDir, tableFile) + "xy.csv";
}

bool isValidPosition(double x, double y, bool geographic)
{
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    if (geographic) return x >= -180 && x <= 180 && y >= -90 && y <= 90;
    return std::fabs(x) <= kMaxPositionMetres && std::fabs(y) <= kMaxPositionMetres;
}

std::string positionsText(const PlotPositions &positions)
{
    const int decimals = positions.geographic ? 7 : 3;
    std::string text =
        std::string(positions.geographic ? kGeographicPositionsHeader : kProjectedPositionsHeader) + "\r\n";
    for (const PlotPosition &p : positions.plots)
        text += common::csvField(p.plot) + "," + number(p.x, decimals) + "," + number(p.y, decimals) + "\r\n";
    return text;
}

std::optional<PlotPositions> readPositionsFile(const std::string &file)
{
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return std::nullopt;
    const CsvText text = readCsvText(file, "UTF-8");
    CsvReader reader(text.text, file);
    auto refuse = [&](std::size_t line, const std::string &what) {
        throw common::DataError("File " + file + ", line " + std::to_string(line) + ": " + what);
    };
    PlotPositions positions;
    const auto &header = reader.header();
    auto named = [&](const char *a, const char *b) {
        return header.size() == 3 && common::equalsIgnoreCase(trimmed(header[0]), "plot") &&
               common::equalsIgnoreCase(trimmed(header[1]), a) &&
               common::equalsIgnoreCase(trimmed(header[2]), b);
    };
    if (named("lon", "lat"))
        positions.geographic = true;
    else if (!named("x", "y"))
        refuse(1, "the header must be plot,x,y (metres) or plot,lon,lat (degrees)");
    const char *const names[] = {positions.geographic ? "longitude" : "x",
                                 positions.geographic ? "latitude" : "y"};
    std::map<std::string, std::size_t> seen;
    while (reader.next()) {
        const auto &fields = reader.fields();
        const std::string plot = fields[0];
        if (plot.empty()) refuse(reader.line(), "the plot is blank");
        if (const auto [at, added] = seen.emplace(plot, reader.line()); !added)
            refuse(reader.line(), "plot " + common::escapeControls(plot) + " has a position on line " +
                                      std::to_string(at->second) + " already");
        double coordinates[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            const std::string_view digits = trimmed(fields[static_cast<std::size_t>(i) + 1]);
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), coordinates[i]);
            if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
                refuse(reader.line(), std::string("the ") + names[i] + " of plot " +
                                          common::escapeControls(plot) + " is not a number: '" +
                                          common::escapeControls(fields[i + 1]) + "'");
        }
        if (!isValidPosition(coordinates[0], coordinates[1], positions.geographic))
            refuse(reader.line(),
                   "plot " + common::escapeControls(plot) + " has no valid position: " +
                       (positions.geographic ? "a longitude is from -180 to 180 and a latitude "
                                               "from -90 to 90 degrees"
                                             : "a coordinate is at most 1e9 metres from zero"));
        positions.plots.push_back({plot, coordinates[0], coordinates[1]});
    }
    return positions;
}

} // namespace data
