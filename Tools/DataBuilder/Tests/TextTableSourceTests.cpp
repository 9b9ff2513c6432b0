/*
 * Tests the text table from its tab-separated source to the XML that the game's scripts read. The
 * first two tests work on a synthetic table, which is parsed, written out and then damaged in one
 * place at a time. The last one takes the game's own table through the same parser and writer,
 * then reads the result with the managed XML classes, once as an object and once as a document.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "Game/Names/GameNames.h"
#include "Game/Services/TextTable.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedReflection.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Platform/ManagedRuntime/ManagedXml.h"
#include "Tools/DataBuilder/TextTableSource.h"

namespace
{
// Builds the smallest table with every kind of row: a comment, one row per position, one keyed
// text and the long text. The refusal cases each alter this text, so it must itself parse without
// error.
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
    // The literal count pins kFieldCount: a changed number of positions fails here instead of
    // passing unnoticed.
    ASSERT_EQ(table.fields.size(), 105u);
    EXPECT_STREQ(table.longText.texts[1].c_str(), "Zeile eins\nZeile zwei");
    const std::string english = table.WriteXml(0, "Keyed/").c_str();
    const std::string german = table.WriteXml(1, "Keyed/").c_str();
    EXPECT_NE(english.find("<TextTable>"), std::string::npos);
    // The & and < of the source must come out as entities, or the XML would not be well formed.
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
    // Each case makes one change to a table that is otherwise complete, so the error found is the
    // one meant. The first cuts from the row of position 104 up to the keyed row, and the last
    // cuts off the long text; both show only once all rows are read. "Hint1" ends in a tab, which
    // gives five columns with an empty last one, while "Hint2" has only four. Position 105 is one
    // past the end.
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
        // The message is only a fragment, because the full error also carries such details as the
        // line number.
        EXPECT_NE(std::string(error.c_str()).find(c.message), std::string::npos) << error.c_str();
    }
}

// The game's own table gives, in both languages, every field of the scripts' text table under
// its name and the keyed texts the shop and the achievement list ask for, each with a title and
// a body.
TEST(GameTextTable, HoldsEveryFieldAndTheKeyedTextsTheScriptsReadInBothLanguages)
{
    // The included list expands to one string per field. POSITION is dropped, so the place in the
    // list is the position, and the list must be in order and hold at least kFieldCount entries.
    static const char* const names[] = {
#define ZELKO_TEXT_FIELD(POSITION, NAME) #NAME,
#include "Game/Services/TextTableFields.inc"
#undef ZELKO_TEXT_FIELD
    };
    std::ifstream file(ZELKO_ASSETS_FOLDER "/Content/Texts/TextTable.table");
    ASSERT_TRUE(file.good());
    std::stringstream source;
    source << file.rdbuf();
    TextTableSource table;
    core::string error;
    ASSERT_TRUE(table.Parse(core::string(source.str().c_str()), error)) << error.c_str();
    for (int i = 0; i < TextTableSource::kFieldCount; ++i)
        EXPECT_STREQ(table.fields[size_t(i)].name.c_str(), names[i]) << "position " << i;

    // Collects 21 keys: hint kinds 0 to 5 and achievement ids 21 to 35. A key added to the game's
    // table is not checked until it is added here too.
    std::vector<std::string> keys;
    for (int kind = 0; kind < 6; ++kind)
        keys.push_back(GameNames::HintTextKeyPrefix + std::to_string(kind));
    for (int id = 21; id <= 35; ++id)
        keys.push_back(GameNames::AchievementTextKeyPrefix + std::to_string(id));
    for (int language = 0; language < TextTableSource::kLanguageCount; ++language)
    {
        const core::string xml = table.WriteXml(language, GameNames::KeyedTextPathPrefix);
        // Managed objects are made in two steps, allocation and then Ctor, and are not ready for
        // use between them.
        auto* input = static_cast<System::IO::StringReader*>(AllocateManagedObject(&System::IO::StringReader::s_ManagedClass));
        input->Ctor(NewManagedString(xml.c_str(), xml.size()));
        auto* serializer = static_cast<System::Xml::Serialization::XmlSerializer*>(
            AllocateManagedObject(&System::Xml::Serialization::XmlSerializer::s_ManagedClass));
        serializer->Ctor(GetManagedType(&TextTable::s_ManagedClass));
        auto* texts = static_cast<TextTable*>(serializer->Deserialize(System::Xml::XmlReader::Create(input)));
        ASSERT_NE(texts, nullptr);
        // A null field means that the deserializer found no element for it, so this catches names
        // that differ between the XML and the managed class.
        for (int i = 0; i < TextTable::kFieldCount; ++i)
            EXPECT_NE(texts->GetField(i), nullptr) << "language " << language << " position " << i;

        // The keyed texts are looked up by path, so the same XML is loaded again as a document.
        auto* document = static_cast<System::Xml::XmlDocument*>(AllocateManagedObject(&System::Xml::XmlDocument::s_ManagedClass));
        document->Ctor();
        document->LoadXml(NewManagedString(xml.c_str(), xml.size()));
        for (const std::string& key : keys)
        {
            // The path is relative to the root element. WriteXml was given the same prefix, and
            // the lookup works only while both agree.
            const std::string path = GameNames::KeyedTextPathPrefix + key;
            System::Xml::XmlNode* node = document->get_DocumentElement()->SelectSingleNode(NewManagedString(path.data(), path.size()));
            ASSERT_NE(node, nullptr) << "language " << language << " key " << key;
            const std::string text = ManagedStringToUtf8(node->get_InnerText());
            const size_t separator = text.find(GameNames::KeyedTextSeparator);
            // Text is needed on both sides of the separator. With '|', "Title|Body" has it at 5
            // and 6 < 10 holds, while "Title|" fails because 6 < 6 is false.
            EXPECT_TRUE(separator != std::string::npos && separator > 0 && separator + 1 < text.size())
                << "language " << language << " key " << key << ": " << text;
        }
    }
}
