// Md5 against OpenSSL's MD5 in the same run: throughput over 1 MiB, and the
// one-shot digest of a 20-byte message (the script methods' case). Goals:
// at least 0.95 of OpenSSL's throughput, and a faster one-shot. The ratios
// are printed after the table, from the medians of the repetitions. By
// default each benchmark runs 5 times, the runs of all of them interleaved at
// random, so that a burst of load on the machine does not fall on one side
// only; flags given on the command line come later and win.
#include <benchmark/benchmark.h>

#define OPENSSL_SUPPRESS_DEPRECATED  // the low-level MD5 calls
#include <openssl/md5.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "digest/md5.h"

namespace {

constexpr size_t kLargeSize = size_t{1} << 20;

const std::vector<uint8_t>& largeMessage() {
  static const std::vector<uint8_t> bytes = [] {
    std::mt19937 random(5);
    std::vector<uint8_t> b(kLargeSize);
    for (uint8_t& byte : b) {
      byte = static_cast<uint8_t>(random());
    }
    return b;
  }();
  return bytes;
}

// About the length of the texts the script methods hash: a MAC address text
// and a short suffix.
const std::string& shortText() {
  static const std::string text = "0A-1B-2C-3D-4E-5F-v1";
  return text;
}

void Md5Throughput1MiB(benchmark::State& state) {
  const std::vector<uint8_t>& message = largeMessage();
  for (auto _ : state) {
    nuxo::Md5 md5;
    md5.update(message.data(), message.size());
    benchmark::DoNotOptimize(md5.digestBytes());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(kLargeSize));
}

void OpenSslThroughput1MiB(benchmark::State& state) {
  const std::vector<uint8_t>& message = largeMessage();
  uint8_t digest[MD5_DIGEST_LENGTH];
  for (auto _ : state) {
    MD5_CTX context;
    MD5_Init(&context);
    MD5_Update(&context, message.data(), message.size());
    MD5_Final(digest, &context);
    benchmark::DoNotOptimize(digest);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<int64_t>(kLargeSize));
}

void Md5OneShot20(benchmark::State& state) {
  const std::string& text = shortText();
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.data());
    nuxo::Md5 md5(text);
    benchmark::DoNotOptimize(md5.digestBytes());
    benchmark::ClobberMemory();
  }
}

void OpenSslOneShot20(benchmark::State& state) {
  const std::string& text = shortText();
  uint8_t digest[MD5_DIGEST_LENGTH];
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.data());
    MD5(reinterpret_cast<const uint8_t*>(text.data()), text.size(), digest);
    benchmark::DoNotOptimize(digest);
    benchmark::ClobberMemory();
  }
}

// The script methods' whole road, text result included (for reference;
// OpenSSL has no text form to compare with).
void Md5OneShot20Hex(benchmark::State& state) {
  const std::string& text = shortText();
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.data());
    std::string hex = nuxo::Md5(text).digestHex();
    benchmark::DoNotOptimize(hex.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(Md5Throughput1MiB);
BENCHMARK(OpenSslThroughput1MiB);
BENCHMARK(Md5OneShot20);
BENCHMARK(OpenSslOneShot20);
BENCHMARK(Md5OneShot20Hex);

// Prints the table as usual and keeps each benchmark's time per iteration.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) {
        continue;
      }
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Iteration) {
        times_[name].push_back(run.GetAdjustedCPUTime());
      } else if (run.aggregate_name == "median") {
        medians_[name] = run.GetAdjustedCPUTime();
      }
    }
  }

  // Median time per iteration, or 0 when the benchmark did not run. The
  // median aggregate stands in when only aggregates are reported.
  double time(const std::string& name) const {
    auto median = medians_.find(name);
    if (median != medians_.end()) {
      return median->second;
    }
    auto found = times_.find(name);
    if (found == times_.end() || found->second.empty()) {
      return 0;
    }
    std::vector<double> sorted = found->second;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }

 private:
  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, double> medians_;
};

// Our speed relative to OpenSSL's: above 1 means faster.
void printRatio(const RecordingReporter& reporter, const char* label,
                const char* ours, const char* theirs) {
  const double ourTime = reporter.time(ours);
  const double theirTime = reporter.time(theirs);
  if (ourTime > 0 && theirTime > 0) {
    std::printf("%s: %.3f\n", label, theirTime / ourTime);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=5";
  char interleaving[] = "--benchmark_enable_random_interleaving=true";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  args.insert(args.begin() + (argc > 0 ? 1 : 0),
              {repetitions, interleaving, aggregates});
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  argc = count;
  argv = args.data();
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);
  printRatio(reporter, "md5 1MiB throughput ratio (ours/openssl)",
             "Md5Throughput1MiB", "OpenSslThroughput1MiB");
  printRatio(reporter, "md5 20-byte one-shot speed ratio (ours/openssl)",
             "Md5OneShot20", "OpenSslOneShot20");
  return 0;
}
