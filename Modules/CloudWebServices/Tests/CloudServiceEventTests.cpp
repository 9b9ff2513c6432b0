/*
 * Compares the JSON text of cloud events, and of single typed members, with exact expected
 * strings. Text serializes a whole event, while Member writes one value inside an object named "o"
 * so that flags of the enclosing object can be tested too. Since whole strings are compared, the
 * order of members counts as well as their values.
 */
#include <gtest/gtest.h>
#include <string>
#include "Modules/CloudWebServices/CloudServiceEvent.h"
#include "Runtime/Serialization/TransferFlags.h"

using namespace ZelkoEngine::CloudWebService;

namespace
{
// The event is not const because serializing can change it: named parameters are used up by it.
std::string Text(CloudServiceEvent& event, uint32_t version, const char* prefix)
{
    core::string out;
    CloudServiceEvent::ToJsonText(event, out, version, prefix);
    return std::string(out.c_str());
}

// Writes one typed member into an object of its own.
template<class Write>
std::string Member(Write write, uint32_t outerFlags = 0)
{
    // The writer starts with no transfer flags, so its skip mode is off in each case that goes
    // through here.
    JsonWriteTransfer writer(0);
    // TransferObject calls TransferJson on what it is given, so this wraps the lambda in a type
    // that has that method.
    struct Holder
    {
        Write* write;
        void TransferJson(JsonWriteTransfer& w) { (*write)(w); }
    } holder = {&write};
    JSONWrite::TransferObject(writer, &holder, "o", outerFlags);
    core::string out;
    writer.OutputToString(out, 0);
    return std::string(out.c_str());
}
}

TEST(CloudServiceEvent, TheEnvelopeDependsOnTheVersionAndThePrefix)
{
    CloudServiceEvent event("deviceInfo", 0);
    event.m_Ts = 1234;
    struct Case
    {
        uint32_t version;
        const char* prefix;
        const char* expected;
    };
    // Version 0 gives a flat object and ignores the prefix. From version 1 the members move under
    // "msg" and the type gains a suffix, so version 2 with "analytics" yields
    // "analytics.deviceInfo.v2".
    for (const Case& c : {Case{0, nullptr, R"({"type":"deviceInfo","ts":1234})"},
                          Case{0, "analytics", R"({"type":"deviceInfo","ts":1234})"},
                          Case{1, nullptr, R"({"type":"deviceInfo.v1","msg":{"ts":1234}})"},
                          Case{2, "analytics", R"({"type":"analytics.deviceInfo.v2","msg":{"ts":1234}})"}})
    {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(Text(event, c.version, c.prefix), c.expected);
    }
}

TEST(CloudServiceEvent, ParametersBecomeTheirMemberOrTheWholeObject)
{
    {
        // Without parameters no member is written for them, not even an empty one.
        CloudServiceEventWithParam event("custom", 0);
        EXPECT_EQ(Text(event, 0, nullptr), R"({"type":"custom","ts":0})");
    }
    {
        CloudServiceEventWithParam event("custom", 0);
        event.m_ParamName = "custom_params";
        event.GetParams().TransferString(core::string("v"), "k");
        event.GetParams().TransferInt32(-3, "n");
        EXPECT_EQ(Text(event, 0, nullptr), R"({"type":"custom","custom_params":{"k":"v","n":-3},"ts":0})");
        // Serializing consumed them.
        EXPECT_EQ(Text(event, 0, nullptr), R"({"type":"custom","ts":0})");
    }
    {
        // Without a name they replace what was written before them.
        CloudServiceEventWithParam event("custom", 0);
        event.GetParams().TransferString(core::string("v"), "k");
        event.m_Ts = 5;
        // In version 1 the type stands outside "msg" and survives the replacement; in version 0 it
        // is in the same object and is lost. The timestamp is written afterwards and so appears in
        // both. Here the parameters are still there for the second text, unlike the named ones
        // above.
        EXPECT_EQ(Text(event, 1, nullptr), R"({"type":"custom.v1","msg":{"k":"v","ts":5}})");
        EXPECT_EQ(Text(event, 0, nullptr), R"({"k":"v","ts":5})");
    }
}

TEST(CloudServiceEvent, TheErrorEventCarriesItsFilesInOrder)
{
    DataErrorEvent event;
    EXPECT_EQ(event.m_Flags, 1u);
    event.m_Path = "/data/ArchivedEvents";
    event.m_Folder = "170000000000000.2a9a86b7";
    event.m_Files[0].name = "e";
    event.m_Files[0].result = 0;
    event.m_Files[0].locked = 1;
    // The second file's lock state is left unset, and the expected text shows it as 0.
    event.m_Files[1].name = "s";
    event.m_Files[1].result = 1;
    // The name "delete_failed" is not set by this test; the event brings it along.
    EXPECT_EQ(Text(event, 0, nullptr),
              R"({"type":"error","ts":0,"name":"delete_failed","custom_params":{"path":"/data/ArchivedEvents",)"
              R"("folder":"170000000000000.2a9a86b7","files":[{"name":"e","result":0,"locked":1},{"name":"s","result":1,"locked":0}]}})");
}

TEST(CloudServiceEvent, TypedWritersTakeTheirFormsFromTheMetaFlags)
{
    // As hex, 1 becomes "0100000000000000": the eight bytes are written with the lowest first.
    const uint64_t one = 1;
    const uint64_t big = 0xFFFFFFFFFFFFFFFFull;
    // Read as unsigned 32 bits, -2 is 4294967296 - 2 = 4294967294.
    const int32_t minusTwo = -2;
    struct Case
    {
        const char* name;
        std::string text;
        const char* expected;
    };
    // The members are written while this table is built; the loop below only compares the finished
    // texts.
    const Case cases[] = {
        {"u64 as a number", Member([&](JsonWriteTransfer& w) { JSONWrite::TransferUInt64(w, &big, "v"); }),
         R"({"o":{"v":18446744073709551615}})"},
        {"u64 as hex under the flag", Member([&](JsonWriteTransfer& w) { JSONWrite::TransferUInt64(w, &one, "v", kMetaBit24); }),
         R"({"o":{"v":"0100000000000000"}})"},
        {"the flag of the enclosing object counts",
         Member([&](JsonWriteTransfer& w) { JSONWrite::TransferUInt64(w, &one, "v"); }, kMetaBit24), R"({"o":{"v":"0100000000000000"}})"},
        {"u32 of -2", Member([&](JsonWriteTransfer& w) { JSONWrite::TransferUInt32(w, &minusTwo, "v"); }), R"({"o":{"v":4294967294}})"},
        {"skippable members under the skip mode stay",
         Member([&](JsonWriteTransfer& w) { JSONWrite::TransferUInt64(w, &one, "v", kMetaSkippable); }), R"({"o":{"v":1}})"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.text, c.expected);
    }
    // In the writer's skip mode a skippable member is left out.
    JsonWriteTransfer skipping(kTransferSkipMetaMarked);
    JSONWrite::TransferUInt64(skipping, &one, "v", kMetaSkippable);
    JSONWrite::TransferUInt64(skipping, &one, "w");
    core::string out;
    skipping.OutputToString(out, 0);
    EXPECT_EQ(std::string(out.c_str()), R"({"w":1})");
}
