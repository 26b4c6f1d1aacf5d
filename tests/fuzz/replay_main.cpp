// Runs a fuzz target's entry point without the fuzzing engine: every seed of
// its corpus folder as it is, then deterministic mutations of the seeds
// (byte flips, cuts, repeats, inserted bytes) until a count or a time budget
// is spent. The test suite builds each target this way, under the same
// sanitizers as the rest, so every parser's fuzz entry runs on each CI pass;
// long mutation-guided runs are scripts/fuzz.sh's job.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

constexpr size_t kMaxInput = 1 << 20;

std::vector<uint8_t> Mutate(const std::vector<uint8_t>& seed, std::mt19937_64& rng) {
    std::vector<uint8_t> out = seed;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
        const size_t n = out.size();
        switch (rng() % 5) {
            case 0:  // flip a byte
                if (n) out[rng() % n] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 1:  // cut the tail
                if (n) out.resize(rng() % n);
                break;
            case 2: {  // repeat a slice
                if (!n) break;
                const size_t at = rng() % n, len = 1 + rng() % std::min<size_t>(n - at, 64);
                std::vector<uint8_t> slice(out.begin() + at, out.begin() + at + len);
                out.insert(out.begin() + rng() % (out.size() + 1), slice.begin(), slice.end());
                break;
            }
            case 3: {  // insert a byte that parsers care about
                static const char kBytes[] = "{}[]\",:<>&/\\\n\r\0\x80\xC3\xEF{0}";
                out.insert(out.begin() + rng() % (n + 1), static_cast<uint8_t>(kBytes[rng() % (sizeof kBytes - 1)]));
                break;
            }
            default:  // overwrite a byte with anything
                if (n) out[rng() % n] = static_cast<uint8_t>(rng());
        }
    }
    if (out.size() > kMaxInput) out.resize(kMaxInput);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [MUTATIONS [SECONDS]]\n", argv[0]);
        return 2;
    }
    const long mutations = argc > 2 ? std::atol(argv[2]) : 2000;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 10.0;
    std::vector<std::vector<uint8_t>> seeds;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(seeds.back().data(), seeds.back().size());
    }
    if (seeds.empty()) {
        std::fprintf(stderr, "%s: no seeds in %s\n", argv[0], argv[1]);
        return 2;
    }
    std::mt19937_64 rng(20261225);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long ran = 0;
    for (; ran < mutations && std::chrono::steady_clock::now() < end; ++ran) {
        const auto input = Mutate(seeds[ran % seeds.size()], rng);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu seeds, %ld mutations: no fault\n", seeds.size(), ran);
    return 0;
}
