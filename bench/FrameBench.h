#pragma once

// What the drawing benchmarks share: the CPU time of a frame on every thread, and a run of every
// case in a process of its own.
//
// Mesa's software renderer rasterises, clears and blits on threads of its own, so the CPU
// column (the main thread's CPU time per frame, the figure the benchmarks compare) leaves that
// work out; all_threads_cpu (seconds per frame, every thread of the process) holds it.
//
// Mesa's figures for one case depend on what ran before it in the process (its caches, the
// shaders it compiled, the buffers it keeps), so each case starts from a fresh fork made before
// any window or GL context exists; the parent only waits. The console shows the machine's context
// once and one row per case.
//
// A --benchmark_filter on the command line selects cases by the same regular expression
// benchmark uses; the other flags reach every case.
//
// Instructions a frame takes on the main thread, which a busy machine does not skew: run one
// case under callgrind, counting inside TimedFrame only, and divide the main thread's total
// (the output file ending in -01) by the case's iterations. One command line:
//   xvfb-run -a -s "-screen 0 1920x1080x24" valgrind --tool=callgrind --separate-threads=yes
//   --toggle-collect='*TimedFrame*' build/run/bench_DeviceDraw
//   --benchmark_filter='GlslFrame/100$' --benchmark_min_time=0.05

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace frame_bench {

inline double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Times every thread's CPU over the frames of a benchmark loop: made before the loop, Report
// after it.
class AllThreadsCpu {
public:
    AllThreadsCpu() : start_(ProcessCpuSeconds()) {}
    void Report(benchmark::State& state) const {
        state.counters["all_threads_cpu"] =
            benchmark::Counter(ProcessCpuSeconds() - start_, benchmark::Counter::kAvgIterations);
    }

private:
    double start_;
};

// The case's scene, made on its first use in the process (Make sets scene.error when it
// cannot be made); null, with the reason the case is skipped, when it could not be made.
template <typename Scene> Scene* MadeScene(benchmark::State& state, Scene& scene, bool& tried) {
    if (!tried) {
        tried = true;
        scene.Make();
    }
    if (scene.error) {
        state.SkipWithError(scene.error);
        return nullptr;
    }
    return &scene;
}

// Whether the untimed first frame of a case of count draws did as it should: drew something
// (covered, the share of pixels it changed, above 0) when it had draws, nothing without; else
// the case is skipped with the reason. ok is false when a call of the frame failed.
inline bool FirstFrameDrew(benchmark::State& state, bool ok, double covered, uint32_t count) {
    if (!ok) {
        state.SkipWithError("a call of the frame failed");
        return false;
    }
    if (count > 0 ? covered <= 0.0 : covered > 0.0) {
        state.SkipWithError(count > 0 ? "the frame drew nothing" : "the clear left pixels");
        return false;
    }
    state.counters["covered"] = covered;
    return true;
}

// Prints the context and the table's header for the first case only.
class QuietConsoleReporter : public benchmark::ConsoleReporter {
public:
    explicit QuietConsoleReporter(bool first)
        : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular),
          first_(first) {}
    bool ReportContext(const Context& context) override {
        return first_ ? benchmark::ConsoleReporter::ReportContext(context) : true;
    }

protected:
    void PrintHeader(const Run& run) override {
        if (first_) {
            benchmark::ConsoleReporter::PrintHeader(run);
        }
    }

private:
    bool first_;
};

// The value of --benchmark_filter=... among the arguments, or ".*" (read before
// benchmark::Initialize, which takes the flag out).
inline std::string FilterOf(int argc, char** argv) {
    const std::string flag = "--benchmark_filter=";
    std::string filter = ".*";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg.compare(0, flag.size(), flag) == 0) {
            filter = arg.substr(flag.size());
        }
    }
    return filter;
}

// Runs the cases the filter selects, one per child process, after benchmark::Initialize.
// Returns the process's exit code: 0 when every child ended well. release runs in each child
// after its case, to let the case's scene go.
template <typename Release>
int RunEach(const std::string& filter, const std::vector<std::string>& cases, Release release) {
    const std::regex wanted(filter);
    int failures = 0;
    bool first = true;
    for (const std::string& name : cases) {
        if (!std::regex_search(name, wanted)) {
            continue;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        pid_t child = fork();
        if (child < 0) {
            std::perror("fork");
            return 1;
        }
        if (child == 0) {
            QuietConsoleReporter reporter(first);
            // A case is a benchmark's name with its arguments, without the run options that follow
            // ("GlslFrame/100" runs "GlslFrame/100/min_time:1.000/real_time").
            benchmark::RunSpecifiedBenchmarks(&reporter,
                                              "^" + name + "(/(min_time|real_time).*)?$");
            benchmark::Shutdown();
            release();
            std::fflush(stdout);
            std::fflush(stderr);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "%s: the case's process failed\n", name.c_str());
            ++failures;
        }
        first = false;
    }
    return failures == 0 ? 0 : 1;
}

// A drawing benchmark's main: benchmark's flags read, then the cases the filter selects run
// each in a process of its own (RunEach).
template <typename Release>
int Main(int argc, char** argv, const std::vector<std::string>& cases, Release release) {
    const std::string filter = FilterOf(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    return RunEach(filter, cases, release);
}

} // namespace frame_bench
