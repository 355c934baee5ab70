// The commands of fenoris-cli with their usage, for the program's list and each command's own message.
#include "cli/commands.h"

#include "common/picturetype.h"

#include <algorithm>
#include <stdexcept>

namespace cli {

namespace {

std::vector<Command> commandTable()
{
    const std::string pictures = common::pictureExtensionList("|", "|");
    std::vector<Command> table = {
        {"generate",
         runGenerate,
         {"DIR/TABLE.dbf [--trees N] [--plots N] [--years N]",
          "[--first-year Y] [--seed S] [--value-type percent|classes]", "[--blank-share P] [--force]"},
         "  P: per cent of tree-years left blank (0 to 100, default 3)\n"
         "  --force: replace an existing table and its side files\n"},
        {"import",
         runImport,
         {"OUT.dbf FILE.csv [FILE.csv ...] --plot EXPR --tree EXPR --species EXPR",
          "--year EXPR --value EXPR [--dbh EXPR] [--height EXPR] [--where COND]",
          "[--x EXPR --y EXPR [--geographic]]",
          "[--duplicates refuse|agree|first|last] [--encoding CP] [--na TEXT] [--force]"},
         "  EXPR, COND: SQL over the files' columns, every field a text; NA and empty fields are NULL\n"
         "  --duplicates: several rows of a tree in one survey are refused (default), or give their\n"
         "                common value (a blank where they differ), the first or the last row's value\n"
         "  --x, --y: a tree's position in metres of a projected system; each plot's mean position\n"
         "            is written to OUT.xy.csv (plot,x,y) for the report's map of the plots\n"
         "  --geographic: --x and --y are longitude and latitude in degrees (OUT.xy.csv: plot,lon,lat)\n"
         "  --encoding: the code page of files that are not UTF-8 (default Windows-1250)\n"
         "  --force: replace an existing table and its side files\n"},
        {"info", runInfo, {"TABLE.dbf"}, ""},
        {"model",
         runModel,
         {"TABLE.dbf --plot P --species S [--interval N] [--max-deads P] [--share P]",
          "[--value-type percent|classes] [--conditions TEXT]", "[--band L [--draws B] [--seed S]]",
          "[--picture FILE" + pictures + " [--size WxH]",
          "           [--graph-ini FILE] [--settings FILE.gsf]]"},
         ""},
        {"models",
         runModels,
         {"TABLE.dbf --out DIR [--type " + pictures + "]",
          "[--min-trees N] [--interval N] [--max-deads P] [--share P]",
          "[--value-type percent|classes] [--conditions TEXT]",
          "[--species-names FILE] [--title-plot TEXT] [--title-species TEXT]",
          "[--size WxH] [--graph-ini FILE] [--settings FILE.gsf] [--overwrite]"},
         ""},
        {"query", runQuery, {"DIR \"SQL\""}, ""},
        {"regression",
         runRegression,
         {"TABLE.dbf X Y [--degree N] [--log-x] [--log-y] [--missing-x V]",
          "[--missing-y V] [--plot P --species S]", "[--picture FILE" + pictures + " [--size WxH]",
          "           [--settings FILE.gsf]]"},
         ""},
        {"report",
         runReport,
         {"TABLE.dbf --out DIR [--min-trees N] [--interval N] [--level L] [--share P]",
          "[--value-type percent|classes] [--conditions TEXT]",
          "[--species-names FILE] [--graph-ini FILE] [--settings FILE.gsf]", "[--jobs N] [--overwrite]"},
         ""},
        {"setup",
         runSetup,
         {"TABLE.dbf [--year COLUMN=YEAR ...] [--role ROLE=COLUMN ...]", "[--dry-run] [--force]",
          "[--value-type percent|classes]"},
         ""},
        {"species-model",
         runSpeciesModel,
         {"TABLE.dbf --species S [--conditions TEXT] [--value-type percent|classes]",
          "[--allow adjacent|observed] [--covariate COLUMN] [--level L] [--at YEARS]",
          "[--draws N] [--cluster-bootstrap B [--seed S]]"},
         "  a Markov model in continuous time of species S over all its plots and survey years, fitted\n"
         "  by maximum likelihood to every pair of consecutive observations of a tree, as one CSV:\n"
         "  quantity,from_class,to_class,year,t,estimate,se,lo,hi. q: the intensity of a move (se by\n"
         "  the delta method, interval at level L (default 0.95) on the log scale); p: P(t) at t = 1,\n"
         "  the most common interval and each of --at (years, comma-separated); sojourn: years in a\n"
         "  class; time_to_death: years from a class to class 5; share_observed, share_expected,\n"
         "  mean_observed, mean_expected: the fit to the data by survey year; minus2loglik, trees,\n"
         "  observations. Intervals of functions of the intensities come from N draws (default 1000,\n"
         "  seeded by S, default 1). --allow: the moves to neighbouring classes and to death (default)\n"
         "  or every move seen. --covariate: q(x) = q exp(beta (x - mean x)) for a numeric column;\n"
         "  hazard_ratio: exp(beta) per unit; lr_test: estimate -2 log LR against the model without\n"
         "  it, lo its degrees of freedom, hi its p-value. --cluster-bootstrap B: percentile\n"
         "  intervals from B refits on plots drawn with replacement. Notes (classes and moves left\n"
         "  out, intervals used) go to stderr; a fit that does not converge is refused (exit 1)\n"},
        {"statistics",
         runStatistics,
         {"TABLE.dbf [--interval N] [--share P]", "[--value-type percent|classes] [--conditions TEXT]"},
         ""},
        {"survey",
         runSurvey,
         {"TABLE.dbf [--level L] [--share P] [--min-trees N] [--conditions TEXT]",
          "[--value-type percent|classes] [--trends]"},
         "  each figure a ratio over the plots with its standard error and a t interval at level L\n"
         "  (default 0.95); P: the defoliation per cent that `over` counts the living trees above\n"
         "  (default 25); --trends: a row per species with the trend of its yearly mean and the plots\n"
         "  with at least N trees (default 10) whose own trend is up, down or neither\n"},
        {"transitions",
         runTransitions,
         {"TABLE.dbf --plot P --species S [--interval N] [--level L]",
          "[--value-type percent|classes] [--conditions TEXT] [--homogeneity]"},
         ""},
    };
    std::sort(table.begin(), table.end(), [](const Command &a, const Command &b) { return a.name < b.name; });
    return table;
}

// The command's synopsis after `lead`, its continued lines under the first one's arguments.
std::string synopsisText(const std::string &lead, const Command &command)
{
    const std::string first = lead + "fenoris-cli " + command.name + " ";
    std::string text;
    for (const std::string &line : command.synopsis)
        text += (text.empty() ? first : std::string(first.size(), ' ')) + line + "\n";
    return text;
}

} // namespace

const std::vector<Command> &commands()
{
    static const std::vector<Command> table = commandTable();
    return table;
}

const Command *findCommand(std::string_view name)
{
    for (const Command &command : commands())
        if (command.name == name) return &command;
    return nullptr;
}

std::string usage(std::string_view name)
{
    const Command *command = findCommand(name);
    if (!command) throw std::logic_error("no command " + std::string(name));
    return synopsisText("usage: ", *command) + command->notes;
}

std::string overview()
{
    std::string text = "usage: fenoris-cli COMMAND ...   (fenoris-cli --version, fenoris-cli --help)\n";
    for (const Command &command : commands())
        text += synopsisText("  ", command);
    return text;
}

} // namespace cli
