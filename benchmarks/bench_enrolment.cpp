// The number rules of the enrolment dialogs at their worst: a batch of 9999 numbers against the
// 20000 identifiers a site may hold, every other number of the batch among them, and a random draw of four
// digits in a space where one number of 10000 is left. Goal: under 1 s each.
#include "workstation/users/EnrolmentRules.h"

#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

using tess::EnrolmentIdentifiers;
using tess::EnrolmentRules;

constexpr qint32 kBadge = 0;

// 20000 identifiers of 8 digits, the even numbers from 10000000.
QList<EnrolmentIdentifiers::Entry> KnownBadges() {
    QList<EnrolmentIdentifiers::Entry> known;
    for (qint64 i = 0; i < EnrolmentRules::IdentifierCapacity; ++i)
        known.push_back({QString::number(10000000 + 2 * i), kBadge});
    return known;
}

void BM_BatchOf9999Against20000Known(benchmark::State& state) {
    const auto known = KnownBadges();
    for (auto _ : state) {
        EnrolmentIdentifiers identifiers;
        identifiers.SetKnown(known);
        const auto result =
            EnrolmentRules::AddBatch(identifiers, "10000000", EnrolmentRules::MaxBatchCount, false,
                                     EnrolmentRules::DefaultLength, kBadge);
        benchmark::DoNotOptimize(result);
        if (result.added != 4999)
            state.SkipWithError("the batch did not skip the known numbers");
    }
}
BENCHMARK(BM_BatchOf9999Against20000Known)->Unit(benchmark::kMillisecond);

void BM_RandomDrawOfFourDigitsNearlyFull(benchmark::State& state) {
    EnrolmentIdentifiers identifiers;
    QList<EnrolmentIdentifiers::Entry> known;
    for (int i = 0; i < 10000; ++i)
        if (i != 7777)
            known.push_back({QString::number(i).rightJustified(4, '0'), kBadge});
    identifiers.SetKnown(known);
    QRandomGenerator generator(2024);
    for (auto _ : state) {
        // Up to 10^4 draws: the free number, or none when the draws missed it.
        const auto number = EnrolmentRules::DrawRandomNumber(identifiers, 4, kBadge, generator);
        benchmark::DoNotOptimize(number);
    }
}
BENCHMARK(BM_RandomDrawOfFourDigitsNearlyFull)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
