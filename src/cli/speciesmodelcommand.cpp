// fenoris-cli species-model: one Markov model in continuous time of a species over all its plots and
// survey years, its figures as one long CSV on stdout and what the reader must know on stderr.
#include "cli/commands.h"
#include "cli/commandsupport.h"
#include "cli/interrupt.h"
#include "cli/options.h"
#include "cli/terminalprogress.h"

#include "common/consolesink.h"
#include "common/csv.h"
#include "common/error.h"
#include "common/numbers.h"
#include "data/sidefiles.h"
#include "model/speciesmodel/speciesmodel.h"
#include "model/survey/keptvaluetype.h"

#include <filesystem>
#include <ostream>
#include <sstream>

namespace cli {

namespace {

model::SpeciesModelSettings readSettings(const Options &options, const std::string &table,
                                         common::MessageSink &sink)
{
    model::SpeciesModelSettings settings;
    settings.valueType = valueTypeOption(options, table, sink);
    const std::string allow = options.value("allow", "adjacent");
    if (allow == "adjacent")
        settings.allow = model::AllowedMoves::Adjacent;
    else if (allow == "observed")
        settings.allow = model::AllowedMoves::Observed;
    else
        throw common::Error("--allow must be adjacent or observed");
    settings.covariate = options.value("covariate");
    settings.level = levelOption(options);
    settings.draws = options.intValue("draws", 1000);
    if (settings.draws < 0 || settings.draws > 1000000)
        throw common::Error("--draws must be from 0 to 1000000");
    settings.clusterBootstrap = options.intValue("cluster-bootstrap", 0);
    if (settings.clusterBootstrap < 0 || settings.clusterBootstrap > 100000)
        throw common::Error("--cluster-bootstrap must be from 0 to 100000");
    const double seed = options.floatValue("seed", 1);
    if (!(seed >= 0 && seed <= 9007199254740992.0 && seed == std::floor(seed)))
        throw common::Error("--seed must be a whole number from 0 to 2^53");
    settings.seed = static_cast<std::uint64_t>(seed);
    for (const std::string &value : options.values("at")) {
        std::stringstream list(value);
        for (std::string item; std::getline(list, item, ',');) {
            const auto t = static_cast<double>(parseNumber("at", item));
            if (!(t > 0 && t <= 1000))
                throw common::Error("--at: an interval must be more than 0 and at most 1000 years");
            settings.at.push_back(t);
        }
    }
    return settings;
}

std::string field(const std::optional<double> &value)
{
    return value ? common::floatToText(*value) : std::string();
}

std::string field(const std::optional<int> &value)
{
    return value ? std::to_string(*value) : std::string();
}

} // namespace

int runSpeciesModel(const Args &args, std::ostream &out, std::ostream &err)
{
    // Noted from the start, so that a Ctrl+C while the table is opened stops the run too.
    const InterruptWatch interrupts;
    Options options(args,
                    {"species", "conditions", "value-type", "allow", "covariate", "level",
                     "cluster-bootstrap", "seed", "at", "draws"},
                    {});
    if (options.positional().size() != 1 || !options.has("species")) {
        err << usage("species-model");
        return 2;
    }
    common::ConsoleSink sink(err);
    const model::SpeciesModelSettings settings = readSettings(options, options.positional()[0], sink);
    std::unique_ptr<model::Survey> survey = openSurvey(options.positional()[0]);
    survey->setConditions(options.value("conditions"));
    std::optional<model::SpeciesModel> fitted;
    {
        // Progress shown only to a person watching: not into a file, a pipe or a test's stream.
        TerminalProgress progress(err, TerminalProgress::watched(err));
        const std::optional<Interrupted> interrupted = progress.runInterruptible(
            [&] { fitted = model::FitSpeciesModel(*survey, options.value("species"), settings, &progress); });
        if (interrupted || !fitted) {
            err << "Species model interrupted\n";
            return interrupted ? 128 + interrupted->signal : 1;
        }
    }
    out << "quantity,from_class,to_class,year,t,estimate,se,lo,hi\n";
    for (const model::SpeciesModelFigure &f : fitted->figures)
        out << f.quantity << "," << field(f.fromClass) << "," << field(f.toClass) << "," << field(f.year)
            << "," << field(f.t) << "," << common::floatToText(f.estimate) << "," << field(f.se) << ","
            << field(f.lo) << "," << field(f.hi) << "\n";
    for (const std::string &note : fitted->notes)
        err << note << "\n";
    return 0;
}

} // namespace cli
