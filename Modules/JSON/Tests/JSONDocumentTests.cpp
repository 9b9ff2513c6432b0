/*
 * Parses JSON text with ParseJSON, prints it back with PrintJSON and compares the result with
 * exact text or with the output of RapidJSON's own writers. Printing is checked in both layouts,
 * compact and indented, and into strings that already hold something. The last test moves values
 * between a document in the thread's scratch block and a long-lived one, then checks where their
 * storage lies.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <climits>
#include <cstdint>
#include <string>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Memory/ThreadScratchBlock.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

TEST(JSONDocument, MalformedTextLeavesTheRootNull)
{
    // The texts fail in different ways: nothing at all, only whitespace, a second root, trailing
    // commas, a comment, and a member with no value. In "{} {}" the first object is complete, yet
    // the root must still end up null.
    const char* texts[] = {"", " \t\r\n", "{} {}", "[1,2,]", "{\"a\":1,}", "// c\n{}", "{\"a\":}"};
    for (const char* text : texts)
    {
        JSONDocument document;
        ParseJSON(document, text);
        EXPECT_TRUE(document.HasParseError()) << text;
        EXPECT_TRUE(document.IsNull()) << text;
    }
}

TEST(JSONDocument, NaNAndInfinitiesParseAndPrint)
{
    JSONDocument document;
    // Inf is accepted as a short form on input, but printing has one spelling, so it comes back as
    // Infinity.
    ParseJSON(document, "[NaN, -Infinity, Inf]");
    ASSERT_TRUE(document.IsArray());
    ASSERT_EQ(document.Size(), 3u);
    for (const JSONValue& v : document.GetArray())
        EXPECT_TRUE(v.IsNumber());
    core::string text;
    PrintJSON(document, text, kJSONPrintCompact);
    EXPECT_STREQ(text.c_str(), "[NaN,-Infinity,Infinity]");
}

TEST(JSONDocument, IndentedAndCompactPrinting)
{
    JSONDocument document;
    ParseJSON(document, "{\"a\": 1, \"b\": {\"c\": [true, \"x\\u00e9\"]}, \"e\": {}, \"f\": []}");
    ASSERT_FALSE(document.HasParseError());
    core::string indented;
    PrintJSON(document, indented, kJSONPrintIndented);
    EXPECT_STREQ(indented.c_str(),
                 "{\n"
                 "    \"a\": 1,\n"
                 "    \"b\": {\n"
                 "        \"c\": [\n"
                 "            true,\n"
                 "            \"x\xc3\xa9\"\n"
                 "        ]\n"
                 "    },\n"
                 "    \"e\": {},\n"
                 "    \"f\": []\n"
                 "}");
    core::string compact;
    PrintJSON(document, compact, kJSONPrintCompact);
    EXPECT_STREQ(compact.c_str(), "{\"a\":1,\"b\":{\"c\":[true,\"x\xc3\xa9\"]},\"e\":{},\"f\":[]}");
}

TEST(JSONDocument, InSituParsingUnescapesInTheCallersBuffer)
{
    // In-situ parsing writes into the text, so this has to be a writable array and not a pointer
    // to a literal. The buffer holds a backslash and an n, which shrink to one newline, so the
    // decoded string fits where it stood.
    char buffer[] = "{\"k\": \"a\\nb\"}";
    JSONDocument document;
    ParseJSON(document, buffer, kJSONParseInSitu);
    ASSERT_TRUE(document.IsObject());
    const JSONValue& k = document["k"];
    EXPECT_STREQ(k.GetString(), "a\nb");
    // A pointer inside the buffer shows that the string was not copied out, so the buffer must
    // outlive the document's use of it.
    EXPECT_GE(k.GetString(), buffer);
    EXPECT_LT(k.GetString(), buffer + sizeof(buffer));
}

// The printers write numbers straight into their output and grow it by their own rules: what
// they print must be what the library's own writers print into its string buffer.
TEST(JSONDocument, PrintedTextMatchesTheLibraryWriters)
{
    JSONAllocator allocator;
    JSONDocument document(&allocator, 1024, &allocator);
    document.SetObject();
    JSONValue numbers(rapidjson::kArrayType);
    const double doubles[] = {0.0, -0.0, 0.1, 1.0 / 3.0, 1e300, -1e-300, 5e-324, 123456789.125, double(0.1f)};
    for (int round = 0; round < 300; ++round)
    {
        numbers.PushBack(JSONValue(int32_t(INT32_MIN + round)), allocator);
        numbers.PushBack(JSONValue(uint32_t(UINT32_MAX - round)), allocator);
        numbers.PushBack(JSONValue(int64_t(INT64_MIN + round)), allocator);
        numbers.PushBack(JSONValue(uint64_t(UINT64_MAX - round)), allocator);
        // The index runs through the nine doubles while the factor changes their digits. The
        // largest product is 1e300 * 293, still finite, which matters because the library's
        // default writer refuses infinities.
        numbers.PushBack(JSONValue(doubles[round % 9] * (round + 1)), allocator);
        numbers.PushBack(JSONValue(round % 2 == 0), allocator);
        numbers.PushBack(JSONValue(), allocator);
    }
    document.AddMember("numbers", numbers, allocator);
    JSONValue strings(rapidjson::kArrayType);
    std::string text;
    for (int i = 0; i < 200; ++i)
    {
        // Runs through the codes 1 to 127, never 0, so control characters that need escapes are
        // covered. A pass adds four characters, and the last string has 800.
        text += char(1 + i % 127);
        text += "\"\\/";
        // Passing the allocator makes the value copy the characters; a mere reference would break
        // when text grows in the next pass.
        strings.PushBack(JSONValue(text.c_str(), rapidjson::SizeType(text.size()), allocator), allocator);
    }
    document.AddMember("strings", strings, allocator);
    JSONValue nested(rapidjson::kObjectType);
    nested.AddMember("empty", JSONValue(rapidjson::kObjectType), allocator);
    nested.AddMember("list", JSONValue(rapidjson::kArrayType), allocator);
    document.AddMember("nested", nested, allocator);

    rapidjson::StringBuffer compact;
    rapidjson::Writer<rapidjson::StringBuffer> compactWriter(compact);
    document.Accept(compactWriter);
    core::string printed;
    PrintJSON(document, printed, kJSONPrintCompact);
    EXPECT_EQ(std::string(printed.c_str(), printed.size()), std::string(compact.GetString(), compact.GetSize()));

    rapidjson::StringBuffer indented;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> indentedWriter(indented);
    indentedWriter.SetIndent(' ', 4);
    document.Accept(indentedWriter);
    PrintJSON(document, printed, kJSONPrintIndented);
    EXPECT_EQ(std::string(printed.c_str(), printed.size()), std::string(indented.GetString(), indented.GetSize()));
}

// The printer writes into the caller's string: whatever the string held before (nothing, inline
// text, a long owned block, text it only references) gives way to exactly the printed text, and
// the string keeps its label.
TEST(JSONDocument, PrintingReplacesWhatTheStringHeldAndKeepsItsLabel)
{
    JSONDocument document;
    ParseJSON(document, "{\"a\":[1,2.5,\"x\"],\"b\":{}}");
    ASSERT_TRUE(document.IsObject());
    static const char kExternal[] = "referenced text that the printer must not write into";
    const std::string longText(5000, 'q');
    struct Case
    {
        const char* name;
        const char* before;
        bool external;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"inline", "abc", false},
        {"long owned", longText.c_str(), false},
        {"referenced", kExternal, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        core::string text(kMemTempAlloc);
        if (c.external)
            text.assign_external(c.before, strlen(c.before));
        else
            text.assign(c.before);
        PrintJSON(document, text, kJSONPrintCompact);
        EXPECT_EQ(std::string(text.c_str(), text.size()), "{\"a\":[1,2.5,\"x\"],\"b\":{}}");
        // The printed text has 24 characters, so a leftover tail of the 5000-character string
        // would make the two lengths differ.
        EXPECT_EQ(strlen(text.c_str()), text.size());
        EXPECT_EQ(text.get_memory_label().identifier, kMemTempAlloc.identifier);
        EXPECT_STREQ(kExternal, "referenced text that the printer must not write into");
    }
}

// A long-lived document keeps its values out of the thread's scratch block, and values of the two
// kinds move between documents and grow through whichever allocator they are handed, freed by
// the one that made them: nothing is reported and the sanitizers see every block freed once.
TEST(JSONAllocator, LongLivedAndTemporaryValuesMoveBetweenDocumentsAndGrowThroughEither)
{
    LogCapture console;
    JSONDocument temporary;
    JSONDocument kept(&JSONAllocator::LongLived());
    ParseJSON(temporary, "{\"names\": [\"a name long enough to be a block of its own\", \"b\"]}");
    ParseJSON(kept, "{\"values\": [1, 2, 3]}");
    ASSERT_FALSE(temporary.HasParseError());
    ASSERT_FALSE(kept.HasParseError());
    // The string has to be too long to be stored inside the value itself, or its address would say
    // nothing about the allocator.
    EXPECT_TRUE(IsInThreadScratchBlock(temporary["names"][0].GetString()));
    EXPECT_FALSE(IsInThreadScratchBlock(kept["values"].Begin()));

    // The move takes the element array along, still in the scratch block. Adding 100 elements to
    // the two already there forces it to grow, and growth uses the allocator passed to PushBack,
    // not the one that made the array.
    JSONValue names(std::move(temporary["names"]));
    for (int i = 0; i < 100; ++i)
        names.PushBack(JSONValue(i), kept.GetAllocator());
    EXPECT_FALSE(IsInThreadScratchBlock(names.Begin())) << "grown through the long-lived allocator";
    EXPECT_STREQ(names[0].GetString(), "a name long enough to be a block of its own");
    kept.AddMember("names", names, kept.GetAllocator());

    JSONValue values(std::move(kept["values"]));
    for (int i = 0; i < 100; ++i)
        values.PushBack(JSONValue(i), temporary.GetAllocator());
    EXPECT_TRUE(IsInThreadScratchBlock(values.Begin())) << "grown through the temporary allocator";
    EXPECT_EQ(values[2].GetInt(), 3);
    temporary.AddMember("values", values, temporary.GetAllocator());

    // A deep copy into the other document's allocator: names has its 2 parsed elements plus the
    // 100 added.
    JSONValue copy(kept, temporary.GetAllocator());
    EXPECT_EQ(copy["names"].Size(), 102u);
    EXPECT_EQ(console.Text(), "");
}
