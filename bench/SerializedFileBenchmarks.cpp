// Serialized-file loading beside its floor and instance-ID lookups beside a standard map: a whole
// file of 10,000 small objects opened, parsed, produced, read, registered and awakened, against
// the least any loader of that file must do (read its bytes, then allocate, construct and register
// 10,000 objects through the engine's object creation and fill their fields); the remapper's
// location lookups (maps and the scene block) against std::unordered_map.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/InstanceIDRemapper.h"
#include "Runtime/Serialization/PersistentManager.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

namespace
{
// A small stored object: three fields, 12 bytes.
class BenchObject : public Object
{
    ZELKO_DECLARE_OBJECT_CLASS(BenchObject, Object)
public:
    BenchObject(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}
    int32_t m_A = 0;
    float m_B = 0;
    int32_t m_C = 0;
    // The order of these calls is the stored layout: m_A at byte 0, m_B at 4, m_C at 8. The three
    // overrides below forward to this one list, so the read and the type tree cannot disagree.
    // Changing a field means changing the raw data in GetBenchFile and the copies in the anchor
    // too.
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(m_A, "m_A");
        transfer.Transfer(m_B, "m_B");
        transfer.Transfer(m_C, "m_C");
    }
    void VirtualTransferRead(BinaryReadTransfer& transfer) override { Transfer(transfer); }
    void VirtualTransferTypeTree(TypeTreeTransfer& transfer) override { Transfer(transfer); }
    void VirtualTransferSafeRead(SafeReadTransfer& transfer) override { Transfer(transfer); }
};
RTTI BenchObject::s_TypeRecord;
void BenchObject::RegisterClass()
{
    // The number 31901 must equal the classID given to the file writer in GetBenchFile, because
    // that is how the stored type names this class.
    RegisterObjectClassOf<BenchObject>("BenchObject", "", "Bench", 31901, kClassFlagNone);
}

const int kObjectCount = 10000;

struct BenchFile
{
    std::string folder;
    std::string path;
    size_t size = 0;
};

// Written on the first call and kept in the static; a non-empty path marks it as done. Both
// whole-file benchmarks call this before their loops, so creating the file is not timed.
BenchFile& GetBenchFile()
{
    static BenchFile file;
    if (!file.path.empty())
        return file;
    // A writable array, since mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/zelko-bench-XXXXXX";
    file.folder = mkdtemp(pattern);
    file.path = file.folder + "/objects.assets";
    // This object exists to be walked by the type-tree transfer, which describes its fields; its
    // values are not stored, so it can be deleted once the tree is built.
    BenchObject* prototype = static_cast<BenchObject*>(CreateObjectOfType(nullptr, BenchObject::GetTypeStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    TypeTree tree;
    TypeTreeTransfer types(0, tree, prototype, int32_t(sizeof(BenchObject)));
    types.BeginTransfer("Base", "BenchObject", prototype, 0);
    prototype->VirtualTransferTypeTree(types);
    types.EndTransfer();
    DeleteObject(prototype);
    SerializedFileWriter writer;
    SerializedFileWriter::Type type;
    type.classID = 31901;
    type.tree = &tree;
    writer.AddType(type);
    for (int i = 1; i <= kObjectCount; ++i)
    {
        // Object 3, for example, stores 3, 0, -3. The integer 0 has the same bytes as the float 0
        // that m_B reads. Distinct values in m_A and m_C let the anchor check that it found the
        // right bytes.
        const int32_t data[3] = {i, 0, -i};
        // The local ID runs from 1 to kObjectCount, the same range the load benchmark uses to find
        // its objects again.
        writer.AddObject(i, 0, data, sizeof(data));
    }
    writer.WriteToFile(core::string(file.path.c_str()));
    FILE* f = fopen(file.path.c_str(), "rb");
    fseek(f, 0, SEEK_END);
    file.size = size_t(ftell(f));
    fclose(f);
    return file;
}

// ratio-target: WholeFileLoad <= 3
void BM_WholeFileLoad_Ours(benchmark::State& state)
{
    BenchFile& file = GetBenchFile();
    const core::string path(file.path.c_str());
    PersistentManager& manager = GetPersistentManager();
    dynamic_array<Object*> loaded(kMemTempAlloc);
    for (auto _ : state)
    {
        manager.LoadFileCompletely(path);
        // Teardown stays off the clock. Each pass deletes the objects and unloads the stream, so
        // that the next pass has the whole load to do again.
        state.PauseTiming();
        loaded.clear();
        // All pointers are collected before the first deletion and before the stream is unloaded,
        // while path and local ID still lead to the loaded objects.
        for (int i = 1; i <= kObjectCount; ++i)
            loaded.push_back(Object::FindObjectInMemory(manager.GetInstanceIDForPathAndLocalID(path, i)));
        for (Object* o : loaded)
            DeleteObjectKeepPersistent(o);
        manager.UnloadStream(path, true);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
}
BENCHMARK(BM_WholeFileLoad_Ours)->Unit(benchmark::kMicrosecond);

// The file's bytes read in one pread, then each object allocated, constructed and registered by
// the engine's object creation and its three fields copied from its data: the writer puts the
// objects last, 12 bytes each at a stride of 8-byte alignment.
void BM_WholeFileLoad_Anchor(benchmark::State& state)
{
    BenchFile& file = GetBenchFile();
    // Allocated once outside the loop, so the timed part pays for the read but not for the buffer.
    std::vector<uint8_t> buffer(file.size);
    dynamic_array<BenchObject*> created(kMemTempAlloc);
    for (auto _ : state)
    {
        const int fd = open(file.path.c_str(), O_RDONLY);
        const ssize_t n = pread(fd, buffer.data(), buffer.size(), 0);
        close(fd);
        benchmark::DoNotOptimize(n);
        const size_t stride = 16;
        // Counted back from the end of the file, so the header's size does not matter. The last
        // object has no padding after it: 9999 * 16 + 12 = 159996 bytes before the end is where
        // object 0 starts, and object 9999 ends exactly at the end.
        const uint8_t* data = buffer.data() + buffer.size() - (size_t(kObjectCount - 1) * stride + 12);
        created.clear();
        for (int i = 0; i < kObjectCount; ++i)
        {
            BenchObject* object = static_cast<BenchObject*>(CreateObjectOfType(nullptr, BenchObject::GetTypeStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            memcpy(&object->m_A, data + stride * i, 4);
            memcpy(&object->m_B, data + stride * i + 4, 4);
            memcpy(&object->m_C, data + stride * i + 8, 4);
            created.push_back(object);
        }
        benchmark::ClobberMemory();
        state.PauseTiming();
        // The first m_A confirms the start offset, the last m_C the stride over all objects. A
        // change in the writer's layout thus shows up as an error instead of a timing of wrong
        // data.
        if (created.front()->m_A != 1 || created.back()->m_C != -kObjectCount)
            state.SkipWithError("the object data is not where the writer puts it");
        for (BenchObject* object : created)
            DeleteObject(object);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size));
}
BENCHMARK(BM_WholeFileLoad_Anchor)->Unit(benchmark::kMicrosecond);

const int kLookupCount = 100000;

// Fisher-Yates shuffle of a copy, from the last element down. The fixed seed gives the same order
// in every run, and random order keeps lookups from walking memory in sequence. The list must not
// be empty.
std::vector<int32_t> ShuffledIDs(const std::vector<int32_t>& ids)
{
    std::vector<int32_t> order(ids);
    uint32_t seed = 12345;
    for (size_t i = order.size() - 1; i > 0; --i)
    {
        // Unsigned arithmetic wraps at 32 bits. For 100000 entries the first step gives 87628868,
        // and modulo 100000 that swaps element 99999 with element 28868.
        seed = seed * 1664525u + 1013904223u;
        std::swap(order[i], order[seed % (i + 1)]);
    }
    return order;
}

// ratio-target: RemapperLocationLookup <= 1.2
void BM_RemapperLocationLookup_Ours(benchmark::State& state)
{
    InstanceIDRemapper remapper;
    std::vector<int32_t> ids;
    // Each i is a different local ID, so this makes 100000 distinct locations spread over 16 file
    // indices.
    for (int i = 0; i < kLookupCount; ++i)
        ids.push_back(remapper.GetOrAllocateID(i % 16, i));
    const std::vector<int32_t> order = ShuffledIDs(ids);
    size_t at = 0;
    for (auto _ : state)
    {
        int32_t file;
        int64_t local;
        benchmark::DoNotOptimize(remapper.InstanceIDToFileLocal(order[at], file, local));
        benchmark::DoNotOptimize(local);
        // Wraps by comparison instead of a modulo, which keeps a division out of the timed loop.
        at = at + 1 == order.size() ? 0 : at + 1;
    }
}
BENCHMARK(BM_RemapperLocationLookup_Ours);

// ratio-target: RemapperBlockLookup <= 1.2
void BM_RemapperBlockLookup_Ours(benchmark::State& state)
{
    InstanceIDRemapper remapper;
    const int32_t base = remapper.ReserveBlock(0, kLookupCount);
    std::vector<int32_t> ids;
    // IDs within a block lie two apart: base, base + 2, up to base + 199998.
    for (int i = 0; i < kLookupCount; ++i)
        ids.push_back(base + 2 * i);
    const std::vector<int32_t> order = ShuffledIDs(ids);
    size_t at = 0;
    for (auto _ : state)
    {
        int32_t file;
        int64_t local;
        benchmark::DoNotOptimize(remapper.InstanceIDToFileLocal(order[at], file, local));
        benchmark::DoNotOptimize(local);
        at = at + 1 == order.size() ? 0 : at + 1;
    }
}
BENCHMARK(BM_RemapperBlockLookup_Ours);

// The location of an instance ID in a standard hash map, the anchor of both location lookups.
void RunUnorderedMapLocationLookup(benchmark::State& state)
{
    std::unordered_map<int32_t, FileLocation> map;
    std::vector<int32_t> ids;
    for (int i = 0; i < kLookupCount; ++i)
    {
        // Even keys from 2 to 200000, mapped to the same locations as in the remapper's map
        // benchmark.
        map[2 * (i + 1)] = FileLocation{i % 16, i};
        ids.push_back(2 * (i + 1));
    }
    const std::vector<int32_t> order = ShuffledIDs(ids);
    size_t at = 0;
    for (auto _ : state)
    {
        // No check against end(): every key in order was inserted above.
        auto found = map.find(order[at]);
        benchmark::DoNotOptimize(found->second.localID);
        at = at + 1 == order.size() ? 0 : at + 1;
    }
}

void BM_RemapperLocationLookup_Anchor(benchmark::State& state)
{
    RunUnorderedMapLocationLookup(state);
}
BENCHMARK(BM_RemapperLocationLookup_Anchor);

// Same work as the anchor above, registered under a second name so that the block lookup has its
// own partner.
void BM_RemapperBlockLookup_Anchor(benchmark::State& state)
{
    RunUnorderedMapLocationLookup(state);
}
BENCHMARK(BM_RemapperBlockLookup_Anchor);

// ratio-target: RemapperIDForKnownLocation <= 1.2
void BM_RemapperIDForKnownLocation_Ours(benchmark::State& state)
{
    InstanceIDRemapper remapper;
    // Filling every location first means the timed calls below find an existing ID and allocate
    // none.
    for (int i = 0; i < kLookupCount; ++i)
        remapper.GetOrAllocateID(i % 16, i);
    std::vector<int32_t> locals;
    for (int i = 0; i < kLookupCount; ++i)
        locals.push_back(i);
    const std::vector<int32_t> order = ShuffledIDs(locals);
    size_t at = 0;
    for (auto _ : state)
    {
        // The file index is derived from the local ID exactly as in the fill: local 35 belongs to
        // file 3.
        benchmark::DoNotOptimize(remapper.GetOrAllocateID(order[at] % 16, order[at]));
        at = at + 1 == order.size() ? 0 : at + 1;
    }
}
BENCHMARK(BM_RemapperIDForKnownLocation_Ours);

struct LocationKeyHash
{
    // The file index goes to bit 40 and up, well clear of local IDs below 100000, so the two parts
    // do not mix where std::hash returns integers unchanged. The shift needs a 64-bit size_t.
    size_t operator()(const FileLocation& l) const { return std::hash<int64_t>()(l.localID) ^ (size_t(l.fileIndex) << 40); }
};

void BM_RemapperIDForKnownLocation_Anchor(benchmark::State& state)
{
    std::unordered_map<FileLocation, int32_t, LocationKeyHash> map;
    for (int i = 0; i < kLookupCount; ++i)
        map[FileLocation{i % 16, i}] = 2 * (i + 1);
    std::vector<int32_t> locals;
    for (int i = 0; i < kLookupCount; ++i)
        locals.push_back(i);
    const std::vector<int32_t> order = ShuffledIDs(locals);
    size_t at = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(FileLocation{order[at] % 16, order[at]})->second);
        at = at + 1 == order.size() ? 0 : at + 1;
    }
}
BENCHMARK(BM_RemapperIDForKnownLocation_Anchor);
}

int main(int argc, char** argv)
{
    RuntimeInitialize();
    BenchObject::RegisterClass();
    InitializeEngineNoGraphics();
    InitializeEngineGraphics();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // If a filter skipped both whole-file benchmarks, this call creates the file just to remove
    // it, and that needs object creation, so it has to come before CleanupEngine. The file goes
    // first because rmdir removes only empty directories.
    BenchFile& file = GetBenchFile();
    std::remove(file.path.c_str());
    rmdir(file.folder.c_str());
    CleanupEngine();
    RuntimeCleanup();
    return 0;
}
