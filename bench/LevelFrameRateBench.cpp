// The game's frame rate on two cores, as a player meets it: the player itself, in a process of its
// own under taskset on the first two cores this program may use, against the plain OpenGL ES loop
// of the scene-frame program drawing the first level's frame, in its own process on the same two
// cores with as many rasterizer threads as the player gives itself there.
//
// Ours, per repetition: the player headless on Level-1-1 with its recorded win for 600 frames
// without pacing, less a run of the same command for one frame (start-up, loading and the first
// frames), over 600: the time a frame of the level takes (manual time; "fps" its inverse). Then the
// same 600 frames in a window (SDL's offscreen driver), paced at the game's 30 frames a second:
// the real-time seconds of its state-hash file give the frames' intervals, whose mean, 99th
// percentile and share over 40 ms say whether the level holds its rate ("window_mean_ms",
// "window_p99_ms", "window_over40_pct").
// The anchor: the scene-frame program's BM_LevelFrame_Anchor, the level's frame (the recorded
// intro's frame 760) drawn by a plain loop that makes the same draws as the engine's frame, its
// per-frame time as that program reports it.
// ratio-target: LevelFrameRate <= 1.15
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr int kFrames = 600;
const fs::path kPlace = fs::temp_directory_path() / ("zelko-level-frame-rate-" + std::to_string(getpid()));

// The first two cores this process may use, as taskset writes them; empty with fewer.
std::string TwoCores()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return std::string();
    std::vector<int> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE && cores.size() < 2; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            cores.push_back(cpu);
    return cores.size() == 2 ? std::to_string(cores[0]) + "," + std::to_string(cores[1]) : std::string();
}

// Runs command through the shell, its output into output; the wall seconds it took, or a negative
// value when it failed.
double TimedRun(const std::string& command, std::string* output = nullptr)
{
    const fs::path captured = kPlace / "output.txt";
    const auto started = std::chrono::steady_clock::now();
    const int status = system((command + " >'" + captured.string() + "' 2>&1 </dev/null").c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (output != nullptr)
    {
        std::ifstream in(captured);
        std::ostringstream text;
        text << in.rdbuf();
        *output = text.str();
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1.0;
}

// The player's command on the two cores, in its own user folders, with the environment's
// assignments added; the rasterizer threads are left to the player's own rule.
std::string PlayerCommand(const std::string& cores, const std::string& arguments, const std::string& environment = std::string())
{
    const std::string home = (kPlace / "home").string();
    return "cd '" + std::string(ZELKO_PLAYER_BUNDLE) + "' && env -u LP_NUM_THREADS " + environment + " HOME='" + home + "' XDG_DATA_HOME='" + home +
           "/data' XDG_CONFIG_HOME='" + home + "/config' XDG_CACHE_HOME='" + home + "/cache' XDG_STATE_HOME='" + home +
           "/state' taskset -c " + cores + " ./ZelkoPlayer -scene Level-1-1 -input-events '" ZELKO_ASSETS_FOLDER
           "/Content/Inputs/Level-1-1.win.events' " + arguments;
}

// The intervals between the frames' real-time seconds of a state-hash file, in milliseconds.
std::vector<double> FrameIntervals(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<double> seconds;
    std::string line;
    while (std::getline(in, line))
    {
        long long frame = 0;
        double at = 0.0;
        if (std::sscanf(line.c_str(), "%lld %lf", &frame, &at) == 2)
            seconds.push_back(at);
    }
    std::vector<double> intervals;
    for (size_t i = 1; i < seconds.size(); ++i)
        intervals.push_back((seconds[i] - seconds[i - 1]) * 1000.0);
    return intervals;
}

void BM_LevelFrameRate_Ours(benchmark::State& state)
{
    const std::string cores = TwoCores();
    if (cores.empty())
    {
        state.SkipWithError("fewer than two cores to run on");
        return;
    }
    std::error_code error;
    fs::create_directories(kPlace / "home", error);
    const fs::path hashes = kPlace / "window-state.txt";
    for (auto _ : state)
    {
        const double start = TimedRun(PlayerCommand(cores, "-no-frame-pacing -frame-count 1"));
        const double whole = TimedRun(PlayerCommand(cores, "-no-frame-pacing -frame-count " + std::to_string(kFrames)));
        if (start < 0.0 || whole < 0.0 || whole <= start)
        {
            state.SkipWithError("the headless player failed");
            return;
        }
        const double perFrame = (whole - start) / kFrames;
        state.SetIterationTime(perFrame);
        state.counters["fps"] = 1.0 / perFrame;
        std::string output;
        if (TimedRun(PlayerCommand(cores, "-window -frame-count " + std::to_string(kFrames) + " -state-hash '" + hashes.string() + "'",
                                   "SDL_VIDEODRIVER=offscreen"),
                     &output) < 0.0)
        {
            state.SkipWithError(("the windowed player failed: " + output.substr(output.size() > 300 ? output.size() - 300 : 0)).c_str());
            return;
        }
        std::vector<double> intervals = FrameIntervals(hashes);
        if (intervals.size() < size_t(kFrames) / 2)
        {
            state.SkipWithError("the windowed run's state-hash file holds too few frames");
            return;
        }
        double sum = 0.0;
        size_t over = 0;
        for (double interval : intervals)
        {
            sum += interval;
            over += interval > 40.0 ? 1 : 0;
        }
        std::sort(intervals.begin(), intervals.end());
        state.counters["window_mean_ms"] = sum / double(intervals.size());
        state.counters["window_p99_ms"] = intervals[std::min(intervals.size() - 1, size_t(double(intervals.size()) * 0.99))];
        state.counters["window_over40_pct"] = 100.0 * double(over) / double(intervals.size());
    }
}
BENCHMARK(BM_LevelFrameRate_Ours)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LevelFrameRate_Anchor(benchmark::State& state)
{
    const std::string cores = TwoCores();
    if (cores.empty())
    {
        state.SkipWithError("fewer than two cores to run on");
        return;
    }
    std::error_code error;
    fs::create_directories(kPlace, error);
    const fs::path program = fs::read_symlink("/proc/self/exe", error).parent_path() / "SceneFrameBench";
    for (auto _ : state)
    {
        std::string output;
        // Two rasterizer threads: what the player's rule gives two cores.
        if (TimedRun("LP_NUM_THREADS=2 taskset -c " + cores + " '" + program.string() +
                         "' --benchmark_filter='^BM_LevelFrame_Anchor$' --benchmark_min_time=2 --benchmark_format=json",
                     &output) < 0.0)
        {
            state.SkipWithError(("the scene-frame program failed: " + output.substr(0, 300)).c_str());
            return;
        }
        // The run's "real_time" in its "time_unit" (milliseconds).
        const size_t name = output.find("\"name\": \"BM_LevelFrame_Anchor\"");
        const size_t field = name == std::string::npos ? std::string::npos : output.find("\"real_time\":", name);
        if (field == std::string::npos)
        {
            state.SkipWithError(("the scene-frame program reported no anchor time: " + output.substr(0, 300)).c_str());
            return;
        }
        const double milliseconds = std::stod(output.substr(field + 12));
        if (output.find("\"error_occurred\": true") != std::string::npos || !(milliseconds > 0.0))
        {
            const size_t message = output.find("\"error_message\":");
            state.SkipWithError(("the anchor failed: " + output.substr(message == std::string::npos ? 0 : message, 200)).c_str());
            return;
        }
        state.SetIterationTime(milliseconds / 1000.0);
        state.counters["fps"] = 1000.0 / milliseconds;
    }
}
BENCHMARK(BM_LevelFrameRate_Anchor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(kPlace, ignored);
    return 0;
}
