// Species model benchmark on the national-size table (100,000 trees, 5,000 plots, 30 survey years):
// every species fitted with the standard errors of its intensities, the table read once for all of
// them. R's msm takes 19.8 s for the largest species alone (12,215 trees, 297,075 observations);
// the target for all species here is under 1 s. Also: the same with the intervals of the functions of
// Q from 1,000 draws, and 200 cluster-bootstrap refits of the largest species on two threads (target
// under 10 s).
//
//   bench_speciesmodel_bench [--benchmark_repetitions=3]   (FENORIS_BENCH_DIR keeps the generated table)
#include "model/speciesmodel/speciesmodel.h"
#include "model/survey/survey.h"
#include "nationaltable.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using bench::kFirstYear;
using bench::kTable;
using bench::kYears;
using bench::tableDir;

std::unique_ptr<model::Survey> openNational()
{
    auto survey = std::make_unique<model::Survey>(tableDir() / kTable);
    survey->setRoles({"PLOT", "TREE", "SP", "DBH", "HEIGHT"});
    std::vector<data::YearColumn> years;
    for (int y = kFirstYear; y < kFirstYear + kYears; ++y)
        years.push_back({y, "D" + std::to_string(y)});
    survey->setYears(years);
    return survey;
}

void fitAll(benchmark::State &state, int draws)
{
    const auto survey = openNational();
    model::SpeciesModelSettings settings;
    settings.draws = draws;
    for (auto _ : state) {
        const auto all = model::ReadSpeciesTrees(*survey, std::nullopt, settings.valueType, "");
        int fitted = 0;
        for (const auto &species : all)
            if (model::FitSpeciesTrees(species, settings)) ++fitted;
        state.counters["species"] = fitted;
    }
}

// Every species with the standard errors of its intensities (and the shares and means of its fit).
void AllSpeciesWithStandardErrors(benchmark::State &state)
{
    fitAll(state, 0);
}

// The same with the intervals of P(t), times and expected shares from 1,000 draws each.
void AllSpeciesWithDraws(benchmark::State &state)
{
    fitAll(state, 1000);
}

// The floor: the one read of the table.
void ReadAllSpecies(benchmark::State &state)
{
    const auto survey = openNational();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            model::ReadSpeciesTrees(*survey, std::nullopt, data::ValueType::Percent, ""));
}

void LargestSpeciesBootstrap(benchmark::State &state)
{
    const auto survey = openNational();
    auto all = model::ReadSpeciesTrees(*survey, std::nullopt, data::ValueType::Percent, "");
    const auto largest = std::max_element(
        all.begin(), all.end(), [](const auto &a, const auto &b) { return a.trees.size() < b.trees.size(); });
    model::SpeciesModelSettings settings;
    settings.clusterBootstrap = 200;
    for (auto _ : state)
        benchmark::DoNotOptimize(model::FitSpeciesTrees(*largest, settings));
    state.counters["trees"] = static_cast<double>(largest->trees.size());
}

} // namespace

BENCHMARK(ReadAllSpecies)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AllSpeciesWithStandardErrors)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AllSpeciesWithDraws)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LargestSpeciesBootstrap)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
