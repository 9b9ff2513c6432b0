// The localized texts over text assets made by the test: the language taken from the saved
// settings, the table's fields by position, keyed texts and their failures, malformed documents
// and the long texts.
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/Tests/ServicesTestSupport.h"
#include "Game/Services/Tests/TextsTestSupport.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"

using namespace ServicesTestSupport;
using namespace TextsTestSupport;

namespace
{
// No progress facade is made here, because its absence is a case of its own. Tests that need a
// language add the facade themselves.
class LocalizedTextsTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Make(GameNames::RegistryObjectName)->AddComponent<SceneRegistry>();
        m_Texts = Make(GameNames::TextsObjectName)->AddComponent<LocalizedTexts>();
        ASSERT_NE(m_Texts, nullptr);
        // The first set of keyed texts belongs to language 0, the second to language 1. Nothing is
        // parsed yet; the first request or the first frame loads.
        m_Assets.Fill(m_Texts, Keyed("English"), Keyed("Deutsch"));
    }

    // Hint0 carries a bar that must come back untouched, and Plain an escaped ampersand that must
    // come back decoded.
    static KeyedTexts Keyed(const std::string& prefix)
    {
        return {{"Hint0", prefix + " title|" + prefix + " body"}, {"Plain", prefix + " &amp; more"}};
    }

    ZelkoEngine::TextAsset* Asset(const std::string& text) { return m_Assets.Make(text); }

    // Has to run before the first load, which is when the language is read. It changes the
    // facade's cached settings object and stores nothing.
    ProgressFacade* AddFacadeWithLanguage(int32_t language)
    {
        ProgressFacade* facade = Make(GameNames::ProgressObjectName)->AddComponent<ProgressFacade>();
        facade->GetSettings()->Language = language;
        return facade;
    }

    TextAssets m_Assets;
    LocalizedTexts* m_Texts = nullptr;
};

TEST_F(LocalizedTextsTest, TheSavedLanguageSelectsTheTableAndSetLanguageSwitchesIt)
{
    AddFacadeWithLanguage(1);
    TextTable* german = m_Texts->GetTable();
    ASSERT_NE(german, nullptr);
    EXPECT_TRUE(m_Texts->loaded);
    EXPECT_EQ(m_Texts->GetTable(), german) << "parsed once";
    // The test's assets give every field the language name and its own position, so a field read
    // from the wrong place shows at once.
    for (int32_t position = 0; position < TextTable::kFieldCount; ++position)
        ASSERT_EQ(Utf8(german->GetField(position)), "Deutsch " + std::to_string(position)) << kFieldNames[position];
    EXPECT_EQ(Utf8(german->ThanksText), "Deutsch 104") << "the fields are the positions' elements";
    // The field count is the first position past the end.
    EXPECT_EQ(RaisedBy([&] { german->GetField(TextTable::kFieldCount); }),
              "IndexOutOfRangeException: Index was outside the bounds of the array.");
    EXPECT_EQ(Utf8(m_Texts->GetLongText()), "Zelko\n\nNeige <zum> Rollen.") << "the long text whole, unparsed";

    // The switch covers the table, the long text and the keyed texts together.
    m_Texts->SetLanguage(0);
    TextTable* english = m_Texts->GetTable();
    ASSERT_NE(english, german);
    EXPECT_EQ(Utf8(english->GameTitle), "English 0");
    EXPECT_EQ(Utf8(german->GameTitle), "Deutsch 0") << "a table taken before the switch keeps its language";
    EXPECT_EQ(Utf8(m_Texts->GetLongText()), "Zelko\n\nTilt <to> roll.");
    EXPECT_EQ(Utf8(m_Texts->GetNodeText(Text("Hint0"))), "English title|English body");
    EXPECT_EQ(Stored(GameNames::SaveKey::Settings), "<absent>") << "the language is saved by the settings screens";
}

TEST_F(LocalizedTextsTest, WithoutAProgressFacadeTheTextsAreLanguageZeroWithALoggedLine)
{
    // The capture must exist before the frame, since the line is logged during the load.
    LogCapture log;
    Frame(); // Start loads
    EXPECT_TRUE(m_Texts->loaded);
    EXPECT_EQ(Utf8(m_Texts->GetTable()->GameTitle), "English 0");
    // The table is asked for after the load, and the count of one shows that this does not log
    // again.
    EXPECT_EQ(CountOccurrences(log.Text(), LocalizedTexts::kNoProgressMessage), 1);
}

TEST_F(LocalizedTextsTest, WithoutTheRegistryTheLoadFailsAndTheNextCallTriesAgain)
{
    Destroy(ZelkoEngine::GameObject::Find(Text(GameNames::RegistryObjectName)));
    // A failed load leaves the loaded flag down, so the next request starts over instead of
    // working with half a state.
    EXPECT_EQ(RaisedBy([&] { m_Texts->GetTable(); }), "NullReferenceException: Object reference not set to an instance of an object");
    EXPECT_FALSE(m_Texts->loaded);
    Make(GameNames::RegistryObjectName)->AddComponent<SceneRegistry>();
    AddFacadeWithLanguage(1);
    // A keyed text is enough to trigger the load; no table has to be asked for first.
    EXPECT_EQ(Utf8(m_Texts->GetNodeText(Text("Plain"))), "Deutsch & more");
    EXPECT_TRUE(m_Texts->loaded);
}

TEST_F(LocalizedTextsTest, KeyedTextsAnswerTheElementOrTheEmptyTextWithOneLinePerCall)
{
    AddFacadeWithLanguage(1);
    LogCapture log;
    EXPECT_EQ(Utf8(m_Texts->GetNodeText(Text("Hint0"))), "Deutsch title|Deutsch body");
    EXPECT_EQ(Utf8(m_Texts->GetNodeText(Text("Plain"))), "Deutsch & more");
    EXPECT_EQ(log.Text(), "") << "texts found log nothing";
    // Hint9 stands here twice because a miss is logged anew on each call. These five keys and the
    // null key below make the six lines counted.
    for (const char* key : {"Hint9", "Hint9", "GameTitle", "[", ""})
        EXPECT_EQ(Utf8(m_Texts->GetNodeText(Text(key))), "") << "key " << key;
    EXPECT_EQ(Utf8(m_Texts->GetNodeText(nullptr)), "");
    EXPECT_EQ(CountOccurrences(log.Text(), LocalizedTexts::kMissingKeyMessage), 6)
        << "missing, missing again, a field outside the keyed texts, a bad path, no key: " << log.Text();
    EXPECT_NE(log.Text().find(std::string(LocalizedTexts::kMissingKeyMessage) + "Hint9"), std::string::npos);
}

TEST_F(LocalizedTextsTest, MalformedDocumentsReachTheCallerAndTheTableStays)
{
    AddFacadeWithLanguage(0);
    TextTable* english = m_Texts->GetTable();
    m_Texts->tableAsset1 = Asset("<TextTable><GameTitle>broken</TextTable>");
    // Only the start of the message is compared, leaving the column of the error open.
    EXPECT_EQ(RaisedBy([&] { m_Texts->SetLanguage(1); }).rfind("InvalidOperationException: There is an error in XML document (1, ", 0), 0u);
    EXPECT_EQ(m_Texts->table, english);
    // After a failed switch the two sources differ: the table is still the earlier one, while
    // keyed texts are already looked up in the newly selected document.
    EXPECT_EQ(RaisedBy([&] { m_Texts->GetNodeText(Text("Hint0")); }).rfind("XmlException: ", 0), 0u);

    // Any other language selects the empty text, which is no document either.
    EXPECT_EQ(RaisedBy([&] { m_Texts->SetLanguage(2); }),
              "InvalidOperationException: There is an error in XML document (1, 1).");
    EXPECT_EQ(m_Texts->GetTable(), english);
    EXPECT_EQ(RaisedBy([&] { m_Texts->GetNodeText(Text("Hint0")); }), "XmlException: Root element is missing.");
    EXPECT_EQ(Utf8(m_Texts->GetLongText()), "");

    // A document of another root is no table.
    m_Texts->tableAsset0 = Asset("<Other><GameTitle>x</GameTitle></Other>");
    // The document is well formed, and the error points at column 2, where the name of its root
    // begins.
    EXPECT_EQ(RaisedBy([&] { m_Texts->SetLanguage(0); }), "InvalidOperationException: There is an error in XML document (1, 2).");
    EXPECT_EQ(m_Texts->GetTable(), english);
}
}
