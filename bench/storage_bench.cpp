// SQLiteHelper insert throughput on a real database file: one InsertValues
// per transaction (SQLite's automatic mode, one journal commit each), and
// many inside one BEGIN/COMMIT. Each InsertValues also runs its column-count
// query, so this measures the helper as scripts use it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/debug.hpp"
#include "storage/sqlite_data_reader.hpp"
#include "storage/sqlite_helper.hpp"
#include "support/temp_dir.hpp"

namespace {

using Script::Utility::SQLiteHelper;

void InsertRows(benchmark::State& state, bool oneTransaction) {
    const int rows = static_cast<int>(state.range(0));
    ferlow_test::TempDir dir;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = (dir / ("bench" + std::to_string(round++) + ".db")).string();
        auto helper = std::make_unique<SQLiteHelper>("Data Source=" + path);
        helper->CreateTable("score", {"id", "name", "points"}, {"INTEGER PRIMARY KEY", "TEXT", "INTEGER"})->Close();
        const std::vector<std::string> base = {"0", "'player'", "0"};
        state.ResumeTiming();

        if (oneTransaction) helper->ExecuteQuery("BEGIN")->Close();
        std::vector<std::string> values = base;
        for (int i = 1; i <= rows; ++i) {
            values[0] = std::to_string(i);
            values[2] = std::to_string(i % 977);
            helper->InsertValues("score", values)->Close();
        }
        if (oneTransaction) helper->ExecuteQuery("COMMIT")->Close();

        state.PauseTiming();
        helper->CloseConnection();
        helper.reset();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_InsertValuesAutocommit(benchmark::State& state) { InsertRows(state, false); }
void BM_InsertValuesInTransaction(benchmark::State& state) { InsertRows(state, true); }

BENCHMARK(BM_InsertValuesAutocommit)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InsertValuesInTransaction)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
