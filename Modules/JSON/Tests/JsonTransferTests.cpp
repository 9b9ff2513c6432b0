/*
 * Pins down the JSON text that JsonWriteTransfer produces and how JsonReadTransfer turns text back
 * into values, including text of the wrong kind, damaged text and missing fields. A type lists its
 * fields once in a templated Transfer method, and the same list serves both directions. Most
 * checks go through WriteField and ReadField, which wrap a single value in a root object under the
 * name "v". Meta flags belong to a field and change its form, while transfer flags hold for a
 * whole reader or writer.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "Modules/JSON/JSONDocument.h"
#include "Modules/JSON/JsonReadTransfer.h"
#include "Modules/JSON/JsonWriteTransfer.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Logging/Tests/ConsoleCapture.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

namespace
{
// Takes the value by copy, so tests can pass temporaries to a Transfer that works on a variable. A
// field that is skipped leaves the root object empty, and the result is "{}".
template<class T>
core::string WriteField(T value, uint32_t metaFlags = 0, uint32_t flags = 0)
{
    JsonWriteTransfer transfer(flags);
    transfer.Transfer(value, "v", metaFlags);
    core::string text;
    transfer.OutputToString(text);
    return text;
}

// The type of initial decides which conversion is tested, and its value shows what the reader did:
// with 9 as the start, a result of 9 means the field was left alone, while 0 means it was
// overwritten.
template<class T>
T ReadField(const char* json, T initial, uint32_t metaFlags = 0, bool* didRead = nullptr)
{
    JsonReadTransfer transfer(json);
    T value = initial;
    transfer.Transfer(value, "v", metaFlags);
    if (didRead != nullptr)
        *didRead = transfer.DidReadLastProperty();
    return value;
}


// The type string matters here: a field rename is registered under "JsonRenamed", and m_New is the
// name it leads to.
struct Renamed
{
    static const char* GetTypeString() { return "JsonRenamed"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t) { t.Transfer(value, "m_New"); }
    int32_t value = 0;
};

// The JSON field list of TestRecord, for the JSON kinds.
struct JsonRecord
{
    static const char* GetTypeString() { return "JsonRecord"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(record.m_Int, "m_Int");
        t.Transfer(record.m_Float, "m_Float");
        t.Transfer(record.m_Bool, "m_Bool");
        // With this flag the byte travels as a boolean: any nonzero value is written as true and
        // comes back as 1.
        t.Transfer(record.m_Byte, "m_Byte", kMetaBit8);
        t.Transfer(record.m_Name, "m_Name");
        t.Transfer(record.m_Values, "m_Values");
        t.Transfer(record.m_Names, "m_Names");
        t.Transfer(record.m_Ref, "m_Ref");
        // With this flag the 64-bit value travels as 16 hex digits, lowest byte first:
        // 0x0123456789abcdef becomes "efcdab8967452301".
        t.Transfer(record.m_Long, "m_Long", kMetaBit24);
        t.Transfer(record.m_Double, "m_Double");
        t.Transfer(position, "position");
        t.Transfer(tint, "tint");
    }
    TestRecord record;
    Vector3f position;
    ColorRGBAf tint;
};
}

TEST(JsonWriteTransfer, RecordFormsAndRoundTrip)
{
    JsonRecord value;
    value.record = MakeTestRecord();
    value.position = Vector3f(1, 2, 3);
    value.tint = ColorRGBAf(0.5f, 0, 1, 1);
    JsonWriteTransfer write;
    value.Transfer(write);
    core::string text;
    write.OutputToString(text);
    EXPECT_STREQ(text.c_str(),
                 "{\"m_Int\":-7,\"m_Float\":2.5,\"m_Bool\":true,\"m_Byte\":true,\"m_Name\":\"abcde\",\"m_Values\":[1,2],"
                 "\"m_Names\":[\"x\",\"yz\"],\"m_Ref\":{\"m_FileID\":42,\"m_PathID\":0},\"m_Long\":\"efcdab8967452301\","
                 "\"m_Double\":0.1,\"position\":{\"x\":1.0,\"y\":2.0,\"z\":3.0},\"tint\":{\"r\":0.5,\"g\":0.0,\"b\":1.0,\"a\":1.0}}");

    JsonReadTransfer read(text.c_str());
    JsonRecord back;
    back.Transfer(read);
    EXPECT_EQ(back.record.m_Int, -7);
    EXPECT_EQ(back.record.m_Float, 2.5f);
    EXPECT_TRUE(back.record.m_Bool);
    EXPECT_EQ(back.record.m_Byte, 1);
    EXPECT_STREQ(back.record.m_Name.c_str(), "abcde");
    ASSERT_EQ(back.record.m_Names.size(), 2u);
    EXPECT_STREQ(back.record.m_Names[1].c_str(), "yz");
    EXPECT_EQ(back.record.m_Ref.GetInstanceID(), 42);
    EXPECT_EQ(back.record.m_Long, 0x0123456789abcdefLL);
    EXPECT_EQ(back.record.m_Double, 0.1);
    EXPECT_EQ(back.position, Vector3f(1, 2, 3));
    EXPECT_EQ(back.tint, ColorRGBAf(0.5f, 0, 1, 1));
}

TEST(JsonWriteTransfer, ScalarFormsVersionsAndIndent)
{
    // A float is widened to double before printing, so the digits show the float's rounding error;
    // the double 0.1 on the next line prints short.
    EXPECT_STREQ(WriteField(0.1f).c_str(), "{\"v\":0.10000000149011612}");
    EXPECT_STREQ(WriteField(0.1).c_str(), "{\"v\":0.1}");
    EXPECT_STREQ(WriteField(uint8_t(2), kMetaBit8).c_str(), "{\"v\":true}");
    EXPECT_STREQ(WriteField(uint8_t(0), kMetaBit8).c_str(), "{\"v\":false}");
    EXPECT_STREQ(WriteField(uint8_t(2)).c_str(), "{\"v\":2}");
    EXPECT_STREQ(WriteField(int64_t(1), kMetaBit24).c_str(), "{\"v\":\"0100000000000000\"}");
    EXPECT_STREQ(WriteField(float(NAN)).c_str(), "{\"v\":NaN}");
    EXPECT_STREQ(WriteField(-double(INFINITY)).c_str(), "{\"v\":-Infinity}");
    // The string has five characters, but writing stops at the embedded null.
    EXPECT_STREQ(WriteField(core::string("ab\0cd", 5)).c_str(), "{\"v\":\"ab\"}");
    EXPECT_STREQ(WriteField(TestPoint{1, 2}).c_str(), "{\"v\":{\"serializedVersion\":\"2\",\"x\":1.0,\"y\":2.0}}");
    // Skipping needs both the mark on the field and the flag on the transfer; the mark alone, as
    // on the next line, changes nothing.
    EXPECT_STREQ(WriteField(int32_t(3), kMetaSkippable, kTransferSkipMetaMarked).c_str(), "{}");
    EXPECT_STREQ(WriteField(int32_t(3), kMetaSkippable).c_str(), "{\"v\":3}");

    JsonWriteTransfer twice;
    // Writing a name twice keeps both members in order; the writer does not look for duplicates.
    twice.TransferInt32(1, "a");
    twice.TransferInt32(2, "a");
    twice.TransferString(core::string("s"), "b");
    core::string indented;
    twice.OutputToString(indented, 1);
    EXPECT_STREQ(indented.c_str(), "{\n    \"a\": 1,\n    \"a\": 2,\n    \"b\": \"s\"\n}");
}

TEST(JsonReadTransfer, ScalarConversions)
{
    // The results for numbers with a fraction or exponent fit a clamp to the unsigned 32-bit
    // range, even for a 64-bit field: 3.9 is cut to 3, -2.5 becomes 0, and 1e10 becomes
    // 4294967295.
    EXPECT_EQ(ReadField("{\"v\":3.9}", int32_t(9)), 3);
    EXPECT_EQ(ReadField("{\"v\":-2.5}", int32_t(9)), 0);
    EXPECT_EQ(ReadField("{\"v\":\"12abc\"}", int32_t(9)), 12);
    EXPECT_EQ(ReadField("{\"v\":true}", int32_t(9)), 0);
    // An integer too large for the field wraps: 3000000000 - 4294967296 = -1294967296.
    EXPECT_EQ(ReadField("{\"v\":3000000000}", int32_t(9)), -1294967296);
    EXPECT_EQ(ReadField("{\"v\":1e10}", int64_t(9)), 4294967295);
    EXPECT_TRUE(ReadField("{\"v\":\"TRUE\"}", false));
    EXPECT_FALSE(ReadField("{\"v\":\"yes\"}", true));
    EXPECT_TRUE(ReadField("{\"v\":0.5}", false));
    EXPECT_FALSE(ReadField("{\"v\":null}", true));
    EXPECT_STREQ(ReadField("{\"v\":5}", core::string()).c_str(), "5");
    EXPECT_STREQ(ReadField("{\"v\":1.5}", core::string()).c_str(), "1.500000");
    EXPECT_STREQ(ReadField("{\"v\":false}", core::string()).c_str(), "false");
    EXPECT_STREQ(ReadField("{\"v\":{}}", core::string("x")).c_str(), "");
    // Numbers in strings are read more narrowly than JSON numbers: the exponent is ignored here,
    // and on the next line a double gets only float precision.
    EXPECT_EQ(ReadField("{\"v\":\"2.5e3\"}", 0.f), 2.5f);
    EXPECT_EQ(ReadField("{\"v\":\"0.1\"}", 0.0), double(0.1f));
    EXPECT_EQ(ReadField("{\"v\":true}", uint8_t(7), kMetaBit8), 1);
    EXPECT_EQ(ReadField("{\"v\":\"False\"}", uint8_t(7), kMetaBit8), 0);
    EXPECT_EQ(ReadField("{\"v\":true}", uint8_t(7)), 0);
    // A boolean leaves a 64-bit field as it was, whereas the 32-bit field above became 0.
    EXPECT_EQ(ReadField("{\"v\":true}", int64_t(5)), 5);
    EXPECT_EQ(ReadField("{\"v\":\"0100000000000000\"}", int64_t(5), kMetaBit24), 1);
    // the hex form needs a string of exactly 16 hex digits; anything else keeps the value
    EXPECT_EQ(ReadField("{\"v\":\"01\"}", int64_t(5), kMetaBit24), 5);
    EXPECT_EQ(ReadField("{\"v\":\"01000000000000zz\"}", uint64_t(5), kMetaBit24), 5u);
    EXPECT_EQ(ReadField("{\"v\":12}", uint64_t(5), kMetaBit24), 5u);

    bool didRead = true;
    EXPECT_EQ(ReadField("{\"w\":1}", int32_t(9), 0, &didRead), 9);
    EXPECT_FALSE(didRead);
    // Null counts as a read and sets the number to 0; only a missing name leaves the value alone
    // and reports false.
    EXPECT_EQ(ReadField("{\"v\":null}", int32_t(9), 0, &didRead), 0);
    EXPECT_TRUE(didRead);
    EXPECT_EQ(ReadField("{\"v\":1}", int32_t(9), kMetaSkippable, &didRead), 1);
    JsonReadTransfer skipping("{\"v\":1}", kTransferSkipMetaMarked);
    int32_t skipped = 9;
    skipping.Transfer(skipped, "v", kMetaSkippable);
    EXPECT_EQ(skipped, 9);
}

TEST(JsonReadTransfer, ValuesWithMembersArraysAndReferences)
{
    bool didRead = false;
    EXPECT_EQ(ReadField("{\"v\":{\"x\":1}}", Vector3f(5, 5, 5)), Vector3f(1, 5, 5));
    // The name was found, so this counts as read, although a plain number cannot fill a vector and
    // all three members stay.
    EXPECT_EQ(ReadField("{\"v\":7}", Vector3f(5, 5, 5), 0, &didRead), Vector3f(5, 5, 5));
    EXPECT_TRUE(didRead);

    ConsoleCapture console;
    dynamic_array<int32_t> values;
    values.push_back(4);
    EXPECT_TRUE(ReadField("{\"v\":null}", values).empty());
    EXPECT_EQ(ReadField("{\"v\":5}", values).size(), 1u);
    // One line over both reads: null empties the array silently, and only the number in place of
    // an array is reported.
    EXPECT_EQ(CountLogLines(console, "Unexpected node type."), 1);
    dynamic_array<int32_t> mixed = ReadField("{\"v\":[1,\"2\",true]}", values);
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(mixed[1], 2);
    EXPECT_EQ(mixed[2], 0);

    // Grown elements start zeroed, not with what the storage held before.
    dynamic_array<Matrix4x4f> matrices;
    Matrix4x4f sevens;
    for (float& f : sevens.m_Data)
        f = 7;
    matrices.push_back(sevens);
    matrices.push_back(sevens);
    matrices.resize_uninitialized(0);
    // The first element names one entry and the second none, so the other entries show what a
    // grown element starts with; a 7 would be stale storage.
    JsonReadTransfer read("{\"v\":[{\"e01\":2},{}]}");
    read.Transfer(matrices, "v");
    ASSERT_EQ(matrices.size(), 2u);
    EXPECT_EQ(matrices[0].Get(0, 1), 2.f);
    EXPECT_EQ(matrices[0].Get(1, 0), 0.f);
    EXPECT_EQ(matrices[1].Get(3, 3), 0.f);

    PPtr<TestRecord> ref;
    ref = ReadField("{\"v\":{\"m_FileID\":7,\"m_PathID\":9}}", ref);
    EXPECT_EQ(ref.GetInstanceID(), 7);
}

TEST(JsonReadTransfer, GradientKeyFormsFollowTheStoredVersion)
{
    // Without a stored version the key's channels are on a 0 to 255 scale, so 255 reads as 1. With
    // version 2 they are taken as they stand, and 255 stays 255.
    Gradient g = ReadField("{\"v\":{\"key0\":{\"r\":255,\"g\":0,\"b\":0,\"a\":255}}}", Gradient());
    EXPECT_EQ(g.keys[0], ColorRGBAf(1, 0, 0, 1));
    Gradient v2 = ReadField("{\"v\":{\"serializedVersion\":\"2\",\"key0\":{\"r\":255,\"g\":0,\"b\":0,\"a\":255}}}", Gradient());
    EXPECT_EQ(v2.keys[0], ColorRGBAf(255, 0, 0, 255));

    dynamic_array<Gradient> list = ReadField(
        "{\"v\":[{\"key0\":{\"r\":255}},{\"serializedVersion\":\"2\",\"key0\":{\"r\":255}}]}", dynamic_array<Gradient>());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].keys[0].r, 1.f);  // the first element's version holds for the whole array
}

TEST(JsonReadTransfer, RenamesLookupsAndUnreadableText)
{
    InitCleanupRegistry::RunInitializers();
    RegisterAllowedFieldRename("JsonRenamed", "m_Old", "m_New");
    EXPECT_EQ(ReadField("{\"v\":{\"m_Old\":3}}", Renamed()).value, 3);
    // The old name is only a fallback: when both are present the new one wins, even though the old
    // one comes first in the text.
    EXPECT_EQ(ReadField("{\"v\":{\"m_Old\":3,\"m_New\":4}}", Renamed()).value, 4);

    ConsoleCapture console;
    bool didRead = true;
    EXPECT_EQ(ReadField("not json", int32_t(9), 0, &didRead), 9);
    EXPECT_FALSE(didRead);
    EXPECT_EQ(ReadField("", int32_t(9), 0, &didRead), 9);
    EXPECT_TRUE(console.Lines().empty());

    // Lookups on an array root take the elements in turn and stop at its end.
    JsonReadTransfer array("[10, 11]");
    // The name plays no part on an array root, and a lookup moves the position on, so the same
    // call gives a different element next time.
    EXPECT_EQ(array.FindCurrentMember("a")->GetInt(), 10);
    EXPECT_EQ(array.FindCurrentMember("a")->GetInt(), 11);
    EXPECT_EQ(array.FindCurrentMember("a"), nullptr);
}

// Each character of a record's text replaced in turn: whatever parses is read without failing hard.
TEST(JsonReadTransfer, DamagedTextReadsSafely)
{
    JsonRecord value;
    value.record = MakeTestRecord();
    JsonWriteTransfer write;
    value.Transfer(write);
    core::string text;
    write.OutputToString(text);
    ConsoleCapture console;
    const char replacements[] = {'[', '{', '"', '1', 'n', ','};
    for (char c : replacements)
    {
        for (size_t i = 0; i < text.size(); ++i)
        {
            core::string damaged(text);
            damaged[i] = c;
            JsonReadTransfer read(damaged.c_str());
            JsonRecord back;
            back.Transfer(read);
            // An element takes at least one character of text, so a larger count could not have
            // come from the input.
            EXPECT_LE(back.record.m_Values.size(), damaged.size());
        }
    }
}

namespace
{
// A value with a byte and a 64-bit member and no meta flags of its own: their forms come from the
// flags of the fields around them.
struct FlagsFromOutside
{
    static const char* GetTypeString() { return "FlagsFromOutside"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(byte, "byte");
        t.Transfer(wide, "wide");
    }
    uint8_t byte = 0;
    int64_t wide = 0;
};
}

TEST(JsonWriteTransfer, PlainMembersTakeTheMetaFlagsOfTheFieldsAroundThem)
{
    FlagsFromOutside value;
    value.byte = 2;
    value.wide = 1;
    EXPECT_STREQ(WriteField(value).c_str(), "{\"v\":{\"byte\":2,\"wide\":1}}");
    // A flag reaches only the member kind it applies to: the byte turns into a boolean while the
    // 64-bit member stays a number.
    EXPECT_STREQ(WriteField(value, kMetaBit8).c_str(), "{\"v\":{\"byte\":true,\"wide\":1}}");
    EXPECT_STREQ(WriteField(value, kMetaBit24).c_str(), "{\"v\":{\"byte\":2,\"wide\":\"0100000000000000\"}}");
    // Array elements are written under the array field's flags.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.push_back(0);
    bytes.push_back(3);
    EXPECT_STREQ(WriteField(bytes, kMetaBit8).c_str(), "{\"v\":[false,true]}");
    EXPECT_STREQ(WriteField(bytes).c_str(), "{\"v\":[0,3]}");

    // Reading back follows the same flags.
    FlagsFromOutside read = ReadField("{\"v\":{\"byte\":true,\"wide\":\"0200000000000000\"}}", FlagsFromOutside(), kMetaBit8 | kMetaBit24);
    EXPECT_EQ(read.byte, 1);
    EXPECT_EQ(read.wide, 2);
    // Without them the boolean is no byte and the digits are decimal text.
    read = ReadField("{\"v\":{\"byte\":true,\"wide\":\"0200000000000000\"}}", FlagsFromOutside());
    EXPECT_EQ(read.byte, 0);
    // The 16 digits are now read as a decimal number, so the leading zero drops out and 2 followed
    // by 14 zeros remains.
    EXPECT_EQ(read.wide, 200000000000000);
}

TEST(JsonReadTransfer, MemberLookupFindsTheFirstOfExactlyThatName)
{
    const char* text = "{\"x\":1,\"xy\":2,\"y\":3,\"\":4,\"x\":5,\"yx\":6}";
    struct Case
    {
        const char* name;
        bool found;
        int32_t value;
    };
    // The names probe for loose matching: "x" must give 1 and not the later 5, "X" differs only in
    // case, and "xyz" merely starts with a stored name. The empty name is a real member. A 9 is
    // the untouched starting value.
    const Case cases[] = {
        {"x", true, 1}, {"xy", true, 2}, {"y", true, 3}, {"", true, 4}, {"yx", true, 6},
        {"X", false, 9}, {"xyz", false, 9}, {"z", false, 9}, {"xx", false, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        JsonReadTransfer transfer(text);
        int32_t value = 9;
        transfer.Transfer(value, c.name);
        EXPECT_EQ(transfer.DidReadLastProperty(), c.found);
        EXPECT_EQ(value, c.value);
        // On an object root a lookup does not use the member up, so the name is found again after
        // the transfer.
        EXPECT_EQ(transfer.FindCurrentMember(c.name) != nullptr, c.found);
    }
}
