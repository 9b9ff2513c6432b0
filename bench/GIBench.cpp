// The realtime GI's hash-list comparison beside sorting and std::set_difference, its buffered
// file stream beside positioned reads of the same fields, and one Execute of its thread group (an
// empty task on each of 4 "EnlightenWorker" threads, each finding no task in its update manager)
// beside waking the same number of plain threads with one std::condition_variable broadcast and
// joining on a counter. Then one dilation pass and one 2 x 2 downsample of a 512 x 512 albedo
// read-back with a chart map, beside a plain loop doing the same alpha-weighted average of the
// covered same-chart neighbours on the empty texels only and a plain box filter.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>
#include "Runtime/File/FileSystemEntry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/GI/GIImageProcessing.h"
#include "Runtime/GI/GIInputHashes.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Runtime/GI/Enlighten/HashedSortedSet.h"
#include "Runtime/GI/Enlighten/ZelkoGeoStream.h"
#include "Runtime/GI/GIKitServices.h"

namespace
{
constexpr size_t kSetSize = 10000;

// The second list starts as a copy of the first and has one element replaced, so barring a chance
// repeat of a random 128-bit value, a comparison finds one hash added and one removed.
struct HashLists
{
    std::vector<Hash128> first;
    std::vector<Hash128> second;
};

// Two lists of the same random hashes in different random orders, one element of the second
// changed.
const HashLists& GetHashLists()
{
    // Built on the first call and kept for the program's life, so both benchmarks of the pair
    // compare the same two lists. The fixed seed gives the same sequence of random numbers on each
    // run.
    static const HashLists lists = [] {
        HashLists made;
        std::mt19937_64 random(192);
        for (size_t i = 0; i < kSetSize; ++i)
            made.first.push_back(Hash128(random(), random()));
        made.second = made.first;
        std::shuffle(made.first.begin(), made.first.end(), random);
        std::shuffle(made.second.begin(), made.second.end(), random);
        // Replaced after the shuffles, so index 5000 holds an arbitrary element of the set rather
        // than the one at the same place in the first list.
        made.second[kSetSize / 2] = Hash128(random(), random());
        return made;
    }();
    return lists;
}

// Orders by the first 64-bit half and uses the second only on a tie: (1, 9) comes before (2, 0),
// which comes before (2, 1). The sorts and std::set_difference below must share this one order, or
// the merge would report wrong differences.
bool HashLess(const Hash128& a, const Hash128& b)
{
    return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
}

void BM_HashedSetDifference_Ours(benchmark::State& state)
{
    const HashLists& lists = GetHashLists();
    for (auto _ : state)
    {
        // Both sets are made anew in each iteration, so filling them is timed along with the
        // comparison, just as the anchor times its copies and sorts.
        HashedSortedSet<Hash128> first;
        HashedSortedSet<Hash128> second;
        for (const Hash128& hash : lists.first)
            first.Append(hash);
        for (const Hash128& hash : lists.second)
            second.Append(hash);
        dynamic_array<Hash128> added;
        dynamic_array<Hash128> removed;
        benchmark::DoNotOptimize(first.Difference(second, added, removed));
    }
}

void BM_HashedSetDifference_Anchor(benchmark::State& state)
{
    const HashLists& lists = GetHashLists();
    for (auto _ : state)
    {
        // Copies, because std::sort reorders in place: the shared lists are const, and sorting the
        // same vectors again would time input that is already in order.
        std::vector<Hash128> first = lists.first;
        std::vector<Hash128> second = lists.second;
        std::sort(first.begin(), first.end(), HashLess);
        std::sort(second.begin(), second.end(), HashLess);
        std::vector<Hash128> added;
        std::vector<Hash128> removed;
        // std::set_difference keeps what is in its first range and not in its second, so second
        // minus first gives the added hashes and the swapped call the removed ones.
        std::set_difference(second.begin(), second.end(), first.begin(), first.end(), std::back_inserter(added), HashLess);
        std::set_difference(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(removed), HashLess);
        benchmark::DoNotOptimize(added.size() + removed.size());
    }
}
// ratio-target: HashedSetDifference <= 1.3

constexpr size_t kFileSize = 4 << 20;
constexpr size_t kBlockSize = 64 << 10;
constexpr int kFieldsBetweenBlocks = 200;
// The small fields cycle through these sizes, 22 bytes for every three. A run of 200 is 66 full
// cycles plus a 2 and a 4, which makes 1,458 bytes before the next block.
const size_t kFieldSizes[3] = {2, 4, 16};

// The sizes of the reads, in file order: runs of small fields between 64 KiB blocks, up to 4 MiB.
const std::vector<size_t>& GetReadSizes()
{
    static const std::vector<size_t> sizes = [] {
        std::vector<size_t> made;
        size_t total = 0;
        // Each round adds 1,458 + 65,536 = 66,994 bytes. After 62 rounds the total is 4,153,628,
        // too close to 4,194,304 for another block, so the list ends with 12,462 reads that all
        // lie inside the file.
        while (total + kBlockSize <= kFileSize)
        {
            // 16 is the largest field size, so this check holds whichever field comes next.
            for (int i = 0; i < kFieldsBetweenBlocks && total + 16 <= kFileSize; ++i)
            {
                made.push_back(kFieldSizes[i % 3]);
                total += made.back();
            }
            // The fields just added may have used the room the loop condition saw, so the block is
            // checked again before it is added.
            if (total + kBlockSize > kFileSize)
                break;
            made.push_back(kBlockSize);
            total += kBlockSize;
        }
        return made;
    }();
    return sizes;
}

// A 4 MiB file in the temporary folder, removed when the program ends.
struct BenchFile
{
    BenchFile()
    {
        const char* folder = std::getenv("TMPDIR");
        // An unset and an empty TMPDIR both fall back to /tmp.
        path = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/gi-bench-XXXXXX";
        // mkstemp creates and opens the file and overwrites the six X characters in place, so from
        // here on path holds the real name, which the benchmarks open and the destructor removes.
        const int descriptor = mkstemp(path.data());
        std::vector<uint8_t> bytes(kFileSize);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i * 31);
        // A short write counts as a failure too: with a shorter file the later reads would reach
        // its end and both sides would time less work than the size list describes.
        if (descriptor < 0 || write(descriptor, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            std::abort();
        close(descriptor);
    }
    ~BenchFile() { std::remove(path.c_str()); }
    std::string path;
};

const BenchFile& GetBenchFile()
{
    static const BenchFile file;
    return file;
}

void BM_GeoStreamRead_Ours(benchmark::State& state)
{
    const std::vector<size_t>& sizes = GetReadSizes();
    FileAccessor file;
    if (!file.OpenPath(GetBenchFile().path.c_str(), kFileAccessRead))
    {
        state.SkipWithError("the file did not open");
        return;
    }
    // Sized for the largest read, a 64 KiB block. Every read lands at the start of the buffer and
    // overwrites the one before.
    std::vector<uint8_t> destination(kBlockSize);
    for (auto _ : state)
    {
        ZelkoGeoStream stream(&file);
        for (size_t size : sizes)
            benchmark::DoNotOptimize(stream.Read(destination.data(), size, 1));
    }
}

void BM_GeoStreamRead_Anchor(benchmark::State& state)
{
    const std::vector<size_t>& sizes = GetReadSizes();
    const int descriptor = open(GetBenchFile().path.c_str(), O_RDONLY);
    std::vector<uint8_t> destination(kBlockSize);
    for (auto _ : state)
    {
        off_t position = 0;
        for (size_t size : sizes)
        {
            // pread takes its offset from the caller and leaves the descriptor's own position
            // alone, so the offset is summed here and each iteration starts again at 0. Every
            // field costs one system call, however small.
            benchmark::DoNotOptimize(pread(descriptor, destination.data(), size, position));
            position += off_t(size);
        }
    }
    close(descriptor);
}
// ratio-target: GeoStreamRead <= 0.5

constexpr int kGroupThreads = 4;

void BM_GIThreadGroupExecute_Ours(benchmark::State& state)
{
    InstallGIKitServices();
    gikit::Enlighten::UpdateManagerProperties properties;
    gikit::Enlighten::MultithreadCpuUpdateManager* manager = gikit::Enlighten::CreateMultithreadCpuUpdateManager(properties);
    // The manager, the group and its threads are made once before the loop, so their creation
    // stays out of the measured time.
    HLRTThreadGroup* group = HLRTThreadGroup::Create(kGroupThreads);
    group->CreateThreads();
    std::vector<gikit::Enlighten::TaskRecord> tasks;
    // Execute receives the array's address without a count, and one record is made for each of the
    // group's threads. All share the manager's worker, and the last field numbers them 0 to 3.
    for (int i = 0; i < kGroupThreads; ++i)
        tasks.push_back(gikit::Enlighten::TaskRecord{manager->GetWorker(), nullptr, i});
    for (auto _ : state)
        group->Execute(tasks.data(), "Empty");
    // The group goes first, because the records its threads were given refer to the manager's
    // worker.
    group->Release();
    manager->Release();
}

void BM_GIThreadGroupExecute_Anchor(benchmark::State& state)
{
    // The mutex guards generation, finished and quit. Only ran is touched outside it, which is why
    // it is atomic.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    uint64_t generation = 0;
    int finished = 0;
    bool quit = false;
    std::atomic<int> ran{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kGroupThreads; ++i)
        threads.emplace_back([&] {
            // Equal to the starting generation. A thread that first takes the lock after round 1
            // has begun finds 1 != 0 and runs at once, so a late start cannot miss the broadcast.
            uint64_t seen = 0;
            std::unique_lock<std::mutex> lock(mutex);
            for (;;)
            {
                // Comparing generations absorbs spurious wake-ups and keeps a quick thread from
                // running twice in one round. No thread can fall a round behind either, since the
                // main thread starts the next only after all four have finished.
                wake.wait(lock, [&] { return quit || generation != seen; });
                if (quit)
                    return;
                seen = generation;
                lock.unlock();
                ran.fetch_add(1, std::memory_order_relaxed);
                lock.lock();
                if (++finished == kGroupThreads)
                    done.notify_one();
            }
        });
    for (auto _ : state)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Reset under the lock and before the generation moves on, so no thread can count itself
        // into the new round too early. The wait below releases the mutex, which lets the threads
        // in.
        finished = 0;
        ++generation;
        wake.notify_all();
        done.wait(lock, [&] { return finished == kGroupThreads; });
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the lock, so a thread that has checked the condition but is not yet asleep
        // cannot miss it. The joins must follow before the function returns, as the threads use
        // its locals by reference.
        quit = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
    benchmark::DoNotOptimize(ran.load());
}
// ratio-target: GIThreadGroupExecute <= 1.5

// ---- Realtime GI light updates: 100 unchanged realtime lights a frame ----

constexpr int kGILightCount = 100;

bool GIBenchSupportsEverything(int32_t)
{
    return true;
}

// Installs the bake type query before any light exists and takes it away after the last is
// destroyed. The scene owns the objects it creates.
struct GILightScene
{
    std::vector<GameObject*> objects;
    GILightScene()
    {
        LightmapSettings::SetBakeTypeQuery(&GIBenchSupportsEverything);
        for (int i = 0; i < kGILightCount; ++i)
        {
            GameObject* object = CreateGameObject("GI bench light", true, "Transform", "Light", nullptr);
            Light* light = object->QueryComponent<Light>();
            light->SetLightType(i % 3);
            // x is the light's own index, so no two lights share a position even where type and
            // the other coordinates repeat. Light 8 stands at (8, 1, 8).
            object->GetTransformPtr()->SetPosition(Vector3f(float(i), float(i % 7), float(i % 11)));
            objects.push_back(object);
        }
    }
    ~GILightScene()
    {
        for (GameObject* object : objects)
            DestroyObjectImmediately(object);
        LightmapSettings::SetBakeTypeQuery(nullptr);
    }
};

void BM_GILightUpdate_Ours(benchmark::State& state)
{
    // Declared before the manager and therefore destroyed after it, so the lights outlive the
    // manager that has taken them in.
    GILightScene scene;
    EnlightenRuntimeManager manager;
    manager.CreateUpdateManager();
    // The untimed first update meets 100 new lights. The timed ones then see the same lights
    // unchanged.
    manager.UpdateLights();
    for (auto _ : state)
        manager.UpdateLights();
    manager.GetUpdateManager()->FlushCommands();
}

// The same per-light fields quantized, one SpookyHash128 a light, the keys sorted and compared
// with the last frame's.
void BM_GILightUpdate_Anchor(benchmark::State& state)
{
    GILightScene scene;
    struct Fields
    {
        // 80 bytes of one type, with no padding, so the raw bytes can be hashed. Entries 0 to 14
        // take the quantized floats and 15 to 19 the integer settings.
        int32_t values[20];
    };
    std::vector<Hash128> last, keys;
    const auto frame = [&] {
        dynamic_array<Light*> lights(kMemTempAlloc);
        CollectRealtimeGILights(lights);
        keys.clear();
        for (Light* light : lights)
        {
            // Must come before the shared data is read, since position and direction are taken
            // from its localToWorld matrix.
            light->EnsureTransformUpToDate();
            const SharedLightData& data = light->GetSharedLightData();
            const Vector3f p = data.localToWorld.GetPosition();
            const Vector3f d = data.localToWorld.GetAxisZ();
            Fields fields{};
            const float floats[15] = {p.x, p.y, p.z, d.x, d.y, d.z, data.m_Range, data.m_SpotAngle, data.m_Color.r, data.m_Color.g,
                                      data.m_Color.b, data.m_Color.a, data.m_Intensity, data.m_BounceIntensity, data.m_ColorTemperature};
            for (int i = 0; i < 15; ++i)
                fields.values[i] = QuantizeForGIHash(floats[i]);
            fields.values[15] = data.m_Type;
            fields.values[16] = data.m_Shadows.m_Type;
            fields.values[17] = data.m_UseColorTemperature;
            const LightmapBakeMode bake = data.GetBakeMode();
            fields.values[18] = bake.lightmapBakeType;
            fields.values[19] = bake.mixedLightingMode;
            Hash128 key;
            SpookyHash128(&fields, sizeof(fields), &key.u64[0], &key.u64[1]);
            keys.push_back(key);
        }
        // Sorting makes the comparison independent of the order in which the lights were
        // collected.
        std::sort(keys.begin(), keys.end(), HashLess);
        const bool same = keys == last;
        benchmark::DoNotOptimize(same);
        // This frame's keys become the last ones, and the older vector comes back as keys, where
        // the next frame clears it and reuses its storage.
        last.swap(keys);
    };
    // Fills last before timing, so each timed frame compares two equal key lists to the end.
    frame();
    for (auto _ : state)
        frame();
}
// ratio-target: GILightUpdate <= 1.5

// A 512 x 512 read-back in charts of 32 x 32 texels, each covering a disc of radius 12 with
// coloured, partly transparent texels; everything else empty.
constexpr int kAlbedoSide = 512;
// Both arrays are in row order: texel i has its four bytes at i * 4 in texels and its chart number
// at i in charts.
struct AlbedoReadBack
{
    std::vector<uint8_t> texels;
    std::vector<int32_t> charts;
};
const AlbedoReadBack& GetAlbedoReadBack()
{
    static const AlbedoReadBack readBack = [] {
        AlbedoReadBack made;
        made.texels.resize(size_t(kAlbedoSide) * kAlbedoSide * 4, 0);
        made.charts.resize(size_t(kAlbedoSide) * kAlbedoSide);
        std::mt19937 random(194);
        for (int y = 0; y < kAlbedoSide; ++y)
            for (int x = 0; x < kAlbedoSide; ++x)
            {
                const size_t i = size_t(y) * kAlbedoSide + size_t(x);
                // There are 16 charts to a row. Texel x = 40, y = 70 lies in column 1 of row 2, so
                // its chart is 2 * 16 + 1 = 33.
                made.charts[i] = (y / 32) * (kAlbedoSide / 32) + x / 32;
                const int dx = x % 32 - 16, dy = y % 32 - 16;
                // The rim belongs to the disc: an offset of (12, 0) gives 144 and is covered,
                // while (12, 1) gives 145 and stays empty.
                if (dx * dx + dy * dy > 144)
                    continue;
                for (int c = 0; c < 3; ++c)
                    made.texels[i * 4 + size_t(c)] = uint8_t(random());
                // Alpha lies between 128 and 255, so a covered texel never has the zero alpha that
                // marks an empty one.
                made.texels[i * 4 + 3] = uint8_t(128 + random() % 128);
            }
        return made;
    }();
    return readBack;
}

void BM_GIDilateDownsample_Ours(benchmark::State& state)
{
    const AlbedoReadBack& source = GetAlbedoReadBack();
    std::vector<uint8_t> out(source.texels.size());
    for (auto _ : state)
    {
        // The dilation fills the buffer afresh from the const source in each iteration, so the
        // downsample, which is given this one buffer, starts from a full-size dilated image every
        // time.
        DilateGIImage8(source.texels.data(), out.data(), kAlbedoSide, kAlbedoSide, source.charts.data());
        DownsampleGIImage8(out.data(), kAlbedoSide, kAlbedoSide);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_GIDilateDownsample_Anchor(benchmark::State& state)
{
    const AlbedoReadBack& source = GetAlbedoReadBack();
    const uint8_t* in = source.texels.data();
    const int32_t* charts = source.charts.data();
    std::vector<uint8_t> dilated(source.texels.size());
    std::vector<uint8_t> small(source.texels.size() / 4);
    const int n = kAlbedoSide;
    for (auto _ : state)
    {
        // Reads only the source and writes only to dilated, so a texel filled in this pass never
        // feeds its neighbours and the charts grow by one texel.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                const size_t i = size_t(y) * n + size_t(x);
                uint8_t* o = &dilated[i * 4];
                if (in[i * 4 + 3] != 0)
                {
                    o[0] = in[i * 4];
                    o[1] = in[i * 4 + 1];
                    o[2] = in[i * 4 + 2];
                    o[3] = in[i * 4 + 3];
                    continue;
                }
                float w = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f;
                int count = 0;
                for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, n - 1); ++ny)
                    for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, n - 1); ++nx)
                    {
                        const size_t j = size_t(ny) * n + size_t(nx);
                        if (j == i || charts[j] != charts[i] || in[j * 4 + 3] == 0)
                            continue;
                        const float a = in[j * 4 + 3] / 255.0f;
                        ++count;
                        w += a;
                        // Colours are weighted by alpha. Two neighbours with red 200 at alpha 255
                        // and red 100 at alpha 128 give (200 * 255 + 100 * 128) / 383 = 166 after
                        // truncation, and their mean alpha becomes 191.
                        r += in[j * 4] / 255.0f * a;
                        g += in[j * 4 + 1] / 255.0f * a;
                        b += in[j * 4 + 2] / 255.0f * a;
                    }
                // Without a covered neighbour the weight is 0 too, and the divisions below would
                // be 0 / 0.
                if (count == 0)
                {
                    o[0] = o[1] = o[2] = o[3] = 0;
                    continue;
                }
                o[0] = uint8_t(r / w * 255.0f);
                o[1] = uint8_t(g / w * 255.0f);
                o[2] = uint8_t(b / w * 255.0f);
                o[3] = uint8_t(w / float(count) * 255.0f);
            }
        for (int y = 0; y < n / 2; ++y)
            for (int x = 0; x < n / 2; ++x)
                for (int c = 0; c < 4; ++c)
                {
                    // A plain mean of the 2 x 2 block that rounds down: 1, 2, 2 and 2 sum to 7 and
                    // give 1. The sum is at most 1,020, and the even side keeps 2 * x + 1 inside
                    // the row.
                    const unsigned sum = dilated[(size_t(2 * y) * n + size_t(2 * x)) * 4 + size_t(c)] + dilated[(size_t(2 * y) * n + size_t(2 * x + 1)) * 4 + size_t(c)] +
                                         dilated[(size_t(2 * y + 1) * n + size_t(2 * x)) * 4 + size_t(c)] +
                                         dilated[(size_t(2 * y + 1) * n + size_t(2 * x + 1)) * 4 + size_t(c)];
                    small[(size_t(y) * (n / 2) + size_t(x)) * 4 + size_t(c)] = uint8_t(sum >> 2);
                }
        benchmark::DoNotOptimize(small.data());
        benchmark::ClobberMemory();
    }
}
// ratio-target: GIDilateDownsample <= 1.5
} // namespace

BENCHMARK(BM_HashedSetDifference_Ours);
BENCHMARK(BM_HashedSetDifference_Anchor);
BENCHMARK(BM_GeoStreamRead_Ours);
BENCHMARK(BM_GeoStreamRead_Anchor);
// Wall time, because the work happens on other threads: the main thread's CPU time would leave out
// what it spends asleep waiting for them.
BENCHMARK(BM_GIThreadGroupExecute_Ours)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GIThreadGroupExecute_Anchor)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GILightUpdate_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GILightUpdate_Anchor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GIDilateDownsample_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GIDilateDownsample_Anchor)->Unit(benchmark::kMicrosecond);
