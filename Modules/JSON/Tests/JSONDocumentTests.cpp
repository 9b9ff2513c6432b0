#include <gtest/gtest.h>
#include <cstring>
#include "Modules/JSON/JSONDocument.h"

TEST(JSONDocument, MalformedTextLeavesTheRootNull)
{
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
    char buffer[] = "{\"k\": \"a\\nb\"}";
    JSONDocument document;
    ParseJSON(document, buffer, kJSONParseInSitu);
    ASSERT_TRUE(document.IsObject());
    const JSONValue& k = document["k"];
    EXPECT_STREQ(k.GetString(), "a\nb");
    EXPECT_GE(k.GetString(), buffer);
    EXPECT_LT(k.GetString(), buffer + sizeof(buffer));
}
