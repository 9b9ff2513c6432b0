// Binary and JSON transfers of a large array of records, side by side with their anchors in one
// run: the binary transfers against memcpy of the same bytes (throughput ratios), the JSON
// transfers against RapidJSON's DOM used directly (time ratios), the JSON write also against
// RapidJSON's streaming Writer. cereal's binary archive runs alongside for orientation.
// The records and the arrays read back live on the default heap on both sides: they are the
// caller's data, not scratch, and would otherwise fill the main thread's temporary block.
#include <benchmark/benchmark.h>
#include <cereal/archives/binary.hpp>
#include <cereal/types/vector.hpp>
#include <cstring>
#include <sstream>
#include <vector>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include "Modules/JSON/JsonReadTransfer.h"
#include "Modules/JSON/JsonWriteTransfer.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Serialization/MemoryCacher.h"

namespace
{
struct BenchRecord
{
    static const char* GetTypeString() { return "BenchRecord"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(id, "id");
        t.Transfer(x, "x");
        t.Transfer(y, "y");
        t.Transfer(z, "z");
        t.Transfer(weight, "weight");
        t.Transfer(mask, "mask");
    }
    template<class Archive>
    void serialize(Archive& archive)
    {
        archive(id, x, y, z, weight, mask);
    }

    int32_t id;
    float x, y, z;
    float weight;
    uint32_t mask;
};
static_assert(sizeof(BenchRecord) == 24, "records are stored without padding");

const size_t kRecordCount = 100000;

dynamic_array<BenchRecord> MakeRecords()
{
    dynamic_array<BenchRecord> records(kMemDefault);
    records.resize_uninitialized(kRecordCount);
    for (size_t i = 0; i < kRecordCount; ++i)
        records[i] = BenchRecord{int32_t(i), float(i) * 0.5f, float(i) * 0.25f, -float(i), 1.0f / float(i + 1), uint32_t(i * 2654435761u)};
    return records;
}

const dynamic_array<BenchRecord>& Records()
{
    static const dynamic_array<BenchRecord> s_Records = MakeRecords();
    return s_Records;
}

const uint64_t kBinaryBytes = 4 + kRecordCount * sizeof(BenchRecord);

void SetBytes(benchmark::State& state, uint64_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

// ---- binary ----

// ratio-target: BinaryWrite >= 0.5
void BM_BinaryWrite_Ours(benchmark::State& state)
{
    dynamic_array<BenchRecord> records = Records();
    for (auto _ : state)
    {
        BlockMemoryCacheWriter sink(kMemTempAlloc);
        BinaryWriteTransfer transfer;
        transfer.GetCache().Init(sink);
        transfer.Transfer(records, "records");
        transfer.GetCache().End();
        benchmark::DoNotOptimize(sink.GetFileLength());
    }
    SetBytes(state, kBinaryBytes);
}
BENCHMARK(BM_BinaryWrite_Ours);

void BM_BinaryWrite_Anchor(benchmark::State& state)
{
    std::vector<uint8_t> out(kBinaryBytes);
    const dynamic_array<BenchRecord>& records = Records();
    for (auto _ : state)
    {
        uint32_t count = uint32_t(records.size());
        memcpy(out.data(), &count, 4);
        memcpy(out.data() + 4, records.data(), records.size() * sizeof(BenchRecord));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, kBinaryBytes);
}
BENCHMARK(BM_BinaryWrite_Anchor);

void BM_CerealBinaryWrite(benchmark::State& state)
{
    std::vector<BenchRecord> records(Records().begin(), Records().end());
    for (auto _ : state)
    {
        std::ostringstream stream;
        {
            cereal::BinaryOutputArchive archive(stream);
            archive(records);
        }
        benchmark::DoNotOptimize(stream.tellp());
    }
    SetBytes(state, kBinaryBytes);
}
BENCHMARK(BM_CerealBinaryWrite);

// ratio-target: BinaryRead >= 0.5
void BM_BinaryRead_Ours(benchmark::State& state)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    {
        dynamic_array<BenchRecord> records = Records();
        BinaryWriteTransfer transfer;
        transfer.GetCache().Init(sink);
        transfer.Transfer(records, "records");
        transfer.GetCache().End();
    }
    for (auto _ : state)
    {
        MemoryCacherReadBlocks reader(sink.GetBlocks(), int32_t(sink.GetFileLength()), sink.GetBlockSize());
        BinaryReadTransfer transfer;
        transfer.GetCache().Init(reader, 0, sink.GetFileLength());
        dynamic_array<BenchRecord> out(kMemDefault);
        transfer.Transfer(out, "records");
        benchmark::DoNotOptimize(transfer.GetCache().End());
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, kBinaryBytes);
}
BENCHMARK(BM_BinaryRead_Ours);

// The same bytes copied into a new array of records.
void BM_BinaryRead_Anchor(benchmark::State& state)
{
    std::vector<uint8_t> in(kBinaryBytes);
    const dynamic_array<BenchRecord>& records = Records();
    memcpy(in.data() + 4, records.data(), records.size() * sizeof(BenchRecord));
    for (auto _ : state)
    {
        dynamic_array<BenchRecord> out(kMemDefault);
        out.resize_uninitialized(kRecordCount);
        memcpy(out.data(), in.data() + 4, kRecordCount * sizeof(BenchRecord));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, kBinaryBytes);
}
BENCHMARK(BM_BinaryRead_Anchor);

void BM_CerealBinaryRead(benchmark::State& state)
{
    std::string bytes;
    {
        std::vector<BenchRecord> records(Records().begin(), Records().end());
        std::ostringstream stream;
        {
            cereal::BinaryOutputArchive archive(stream);
            archive(records);
        }
        bytes = stream.str();
    }
    for (auto _ : state)
    {
        std::istringstream stream(bytes);
        std::vector<BenchRecord> out;
        {
            cereal::BinaryInputArchive archive(stream);
            archive(out);
        }
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, kBinaryBytes);
}
BENCHMARK(BM_CerealBinaryRead);

// ---- JSON ----

const size_t kJsonRecordCount = 20000;

dynamic_array<BenchRecord> JsonRecords()
{
    dynamic_array<BenchRecord> records(kMemDefault);
    records.assign(Records().begin(), Records().begin() + kJsonRecordCount);
    return records;
}

core::string WriteWithTransfer(dynamic_array<BenchRecord>& records)
{
    JsonWriteTransfer transfer;
    transfer.Transfer(records, "records");
    core::string text;
    transfer.OutputToString(text);
    return text;
}

// Our JSON write of the records, timed for the pairs that compare it with RapidJSON.
void RunJsonWriteTransfer(benchmark::State& state)
{
    dynamic_array<BenchRecord> records = JsonRecords();
    size_t bytes = 0;
    for (auto _ : state)
    {
        core::string text = WriteWithTransfer(records);
        bytes = text.size();
        benchmark::DoNotOptimize(text.c_str());
    }
    SetBytes(state, bytes);
}

// ratio-target: JsonWrite <= 1.2
void BM_JsonWrite_Ours(benchmark::State& state)
{
    RunJsonWriteTransfer(state);
}
BENCHMARK(BM_JsonWrite_Ours);

// The same document built as a RapidJSON tree with its own allocator, then printed.
void BM_JsonWrite_Anchor(benchmark::State& state)
{
    dynamic_array<BenchRecord> records = JsonRecords();
    size_t bytes = 0;
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.SetObject();
        rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
        rapidjson::Value array(rapidjson::kArrayType);
        for (const BenchRecord& r : records)
        {
            rapidjson::Value object(rapidjson::kObjectType);
            object.AddMember("id", r.id, allocator);
            object.AddMember("x", double(r.x), allocator);
            object.AddMember("y", double(r.y), allocator);
            object.AddMember("z", double(r.z), allocator);
            object.AddMember("weight", double(r.weight), allocator);
            object.AddMember("mask", r.mask, allocator);
            array.PushBack(object, allocator);
        }
        document.AddMember("records", array, allocator);
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        bytes = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    SetBytes(state, bytes);
}
BENCHMARK(BM_JsonWrite_Anchor);

// Against the printer alone, without a tree: the limit of any tree-based writer, so the target
// only guards against losing what the tree costs today.
// ratio-target: JsonWriteVsStream <= 2.5
void BM_JsonWriteVsStream_Ours(benchmark::State& state)
{
    RunJsonWriteTransfer(state);
}
BENCHMARK(BM_JsonWriteVsStream_Ours);

void BM_JsonWriteVsStream_Anchor(benchmark::State& state)
{
    dynamic_array<BenchRecord> records = JsonRecords();
    size_t bytes = 0;
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        writer.Key("records");
        writer.StartArray();
        for (const BenchRecord& r : records)
        {
            writer.StartObject();
            writer.Key("id");
            writer.Int(r.id);
            writer.Key("x");
            writer.Double(r.x);
            writer.Key("y");
            writer.Double(r.y);
            writer.Key("z");
            writer.Double(r.z);
            writer.Key("weight");
            writer.Double(r.weight);
            writer.Key("mask");
            writer.Uint(r.mask);
            writer.EndObject();
        }
        writer.EndArray();
        writer.EndObject();
        bytes = buffer.GetSize();
        benchmark::DoNotOptimize(buffer.GetString());
    }
    SetBytes(state, bytes);
}
BENCHMARK(BM_JsonWriteVsStream_Anchor);

// ratio-target: JsonRead <= 1.2
void BM_JsonRead_Ours(benchmark::State& state)
{
    dynamic_array<BenchRecord> records = JsonRecords();
    core::string text = WriteWithTransfer(records);
    for (auto _ : state)
    {
        JsonReadTransfer transfer(text.c_str());
        dynamic_array<BenchRecord> out(kMemDefault);
        transfer.Transfer(out, "records");
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, text.size());
}
BENCHMARK(BM_JsonRead_Ours);

// The same text parsed into a RapidJSON tree (copying, NaN and infinities accepted, as ours) and
// the records taken out of it by member name.
template<class Document>
void ReadRecordsWithRapidJson(benchmark::State& state)
{
    dynamic_array<BenchRecord> records = JsonRecords();
    core::string text = WriteWithTransfer(records);
    for (auto _ : state)
    {
        Document document;
        document.template Parse<rapidjson::kParseNanAndInfFlag>(text.c_str());
        dynamic_array<BenchRecord> out(kMemDefault);
        typename Document::ConstMemberIterator member = document.FindMember("records");
        if (member != document.MemberEnd() && member->value.IsArray())
        {
            const typename Document::ValueType& array = member->value;
            out.resize_uninitialized(array.Size());
            for (rapidjson::SizeType i = 0; i < array.Size(); ++i)
            {
                const typename Document::ValueType& o = array[i];
                BenchRecord& r = out[i];
                r.id = o["id"].GetInt();
                r.x = float(o["x"].GetDouble());
                r.y = float(o["y"].GetDouble());
                r.z = float(o["z"].GetDouble());
                r.weight = float(o["weight"].GetDouble());
                r.mask = o["mask"].GetUint();
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    SetBytes(state, text.size());
}

// Our tree's values are allocated one by one through the thread's temporary memory and freed one
// by one when the tree goes: the anchor's tree does the same through the C heap (values and
// parse stack from malloc, each value freed when the document is destroyed).
void BM_JsonRead_Anchor(benchmark::State& state)
{
    ReadRecordsWithRapidJson<rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::CrtAllocator, rapidjson::CrtAllocator> >(state);
}
BENCHMARK(BM_JsonRead_Anchor);

// For reference, without a target: RapidJSON's default tree, whose values come from a pool that
// is released whole and never frees a value on its own.
void BM_JsonReadPooledTree(benchmark::State& state)
{
    ReadRecordsWithRapidJson<rapidjson::Document>(state);
}
BENCHMARK(BM_JsonReadPooledTree);
}

int main(int argc, char** argv)
{
    RuntimeInitialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    RuntimeCleanup();
    return 0;
}
