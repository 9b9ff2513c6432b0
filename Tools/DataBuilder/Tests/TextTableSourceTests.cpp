#include <gtest/gtest.h>
#include <string>
#include "Tools/DataBuilder/TextTableSource.h"

namespace
{
std::string FullTable()
{
    std::string text = "# position\tfield\trole\tlanguage 0\tlanguage 1\n";
    for (int i = 0; i < TextTableSource::kFieldCount; ++i)
        text += std::to_string(i) + "\tField" + std::to_string(i) + "\trole\tText " + std::to_string(i) + " & <more>\tText " +
                std::to_string(i) + " DE\n";
    text += "key\tHint0\thint\tTitle|Body\tTitel|Text\n";
    text += "long\t-\tinformation\tLine one\\nLine two\tZeile eins\\nZeile zwei\n";
    return text;
}
}

TEST(TextTableSource, WritesBothLanguagesWithEveryFieldInOrderAndTheKeyedTexts)
{
    TextTableSource table;
    core::string error;
    ASSERT_TRUE(table.Parse(core::string(FullTable().c_str()), error)) << error.c_str();
    ASSERT_EQ(table.fields.size(), 105u);
    EXPECT_STREQ(table.longText.texts[1].c_str(), "Zeile eins\nZeile zwei");
    const std::string english = table.WriteXml(0, "Keyed/").c_str();
    const std::string german = table.WriteXml(1, "Keyed/").c_str();
    EXPECT_NE(english.find("<TextTable>"), std::string::npos);
    EXPECT_NE(english.find("<Field0>Text 0 &amp; &lt;more&gt;</Field0>"), std::string::npos) << english;
    EXPECT_LT(english.find("<Field103>"), english.find("<Field104>"));
    EXPECT_NE(english.find("<Keyed>"), std::string::npos);
    EXPECT_NE(english.find("<Hint0>Title|Body</Hint0>"), std::string::npos);
    EXPECT_NE(german.find("<Field104>Text 104 DE</Field104>"), std::string::npos);
    EXPECT_NE(german.find("<Hint0>Titel|Text</Hint0>"), std::string::npos);
}

TEST(TextTableSource, RefusesIncompleteOrMalformedTables)
{
    const std::string full = FullTable();
    struct Case
    {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {full.substr(0, full.find("104\t")) + full.substr(full.find("key\t")), "position 104 has no row"},
        {full + "3\tAgain\trole\ta\tb\n", "position 3 is given twice"},
        {full + "key\tHint0\thint\ta\tb\n", "the key \"Hint0\" is given twice"},
        {full + "key\tBad Name\thint\ta\tb\n", "\"Bad Name\" can't be an element name"},
        {full + "key\tHint1\thint\tonly english\t\n", "\"Hint1\" has no text in language 1"},
        {full + "key\tHint2\thint\ta\n", "a row has 5 columns"},
        {full + "105\tField105\trole\ta\tb\n", "is no position from 0 to 104"},
        {full + "key\tHint3\thint\ta\\q\tb\n", "a backslash that stands for nothing"},
        {full.substr(0, full.find("long\t")), "the long text has no row"},
    };
    for (const Case& c : cases)
    {
        TextTableSource table;
        core::string error;
        EXPECT_FALSE(table.Parse(core::string(c.text.c_str()), error)) << c.message;
        EXPECT_NE(std::string(error.c_str()).find(c.message), std::string::npos) << error.c_str();
    }
}
