/*
 * Checks the connect settings from several sides: the exact stored bytes, the tolerant read of a
 * file with fewer fields, the rules that link the switches, and the user id read from disk. The
 * fixture gives each of its tests a fresh object that has been reset. Expected bytes are built by
 * hand in Layout, so they do not come from the transfer code under test. Tests that place an
 * object in the global manager table keep the earlier entry and put it back before their object is
 * deleted.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/CloudWebServices/Tests/CloudTestSupport.h"
#include "Modules/ZelkoConnect/ZelkoConnectSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"
#include "Runtime/Serialization/TransferFlags.h"

namespace
{
// The settings object as the loader makes it, deleted with the test.
class ConnectSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Settings = CreateObject<ZelkoConnectSettings>();
        ASSERT_NE(m_Settings, nullptr);
        // Starts from the reset state, which the byte-layout test relies on for the fields it does
        // not set, such as the two start-up switches that are on.
        m_Settings->Reset();
    }
    void TearDown() override { DeleteObject(m_Settings); }

    ZelkoConnectSettings* m_Settings = nullptr;
};

// The stored layout written by hand: little-endian words, strings padded to four bytes.
struct Layout
{
    // Set for a file of the other byte order; it affects only Int, and through it the length in
    // front of a string.
    bool bigEndian = false;
    std::vector<uint8_t> bytes;
    void Byte(uint8_t b) { bytes.push_back(b); }
    // Pads relative to the start of the whole buffer; a size that is already a multiple of four
    // gets nothing.
    void Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    void Int(int32_t v)
    {
        // The unsigned cast keeps the shift well defined for negative values. Little-endian, 2
        // becomes 02 00 00 00; with bigEndian set the top byte goes first, giving 00 00 00 02.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(uint32_t(v) >> (8 * (bigEndian ? 3 - i : i))));
    }
    void String(const std::string& s)
    {
        // The length counts the characters without the padding: "evt" becomes 03 00 00 00, its
        // three letters and one zero byte, while an empty string is just a zero word.
        Int(int32_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        Align();
    }
};

// A settings file of an older layout: everything but the ads part.
struct SettingsWithoutAds
{
    // Gives the stand-alone struct the type name of the real settings, so its stored form passes
    // for one of theirs.
    static const char* GetTypeString() { return "ZelkoConnectSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Names and order follow ZelkoConnectSettings::Transfer, since the tolerant reader is to
        // find these fields again; of the five service parts only analytics is written.
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Transfer(testMode, "m_TestMode");
        transfer.Align();
        transfer.Transfer(eventUrl, "m_TestEventUrl");
        transfer.Align();
        transfer.Transfer(configUrl, "m_TestConfigUrl");
        transfer.Align();
        transfer.Transfer(initMode, "m_TestInitMode");
        transfer.Align();
        transfer.Transfer(analytics, "ZelkoAnalyticsSettings");
    }
    bool enabled = true;
    bool testMode = true;
    core::string eventUrl{"http://127.0.0.1:1/events"};
    core::string configUrl;
    // One in the top byte: the value a stored 1 takes on when its bytes are read in the wrong
    // order.
    int32_t initMode = 0x01000000;
    ZelkoAnalyticsSettings analytics;
};
}

TEST_F(ConnectSettingsTest, TheStoredFormPadsItsBoolsAndStringsToFourBytes)
{
    m_Settings->m_Enabled = true;
    m_Settings->m_TestEventUrl = "evt";
    m_Settings->m_TestConfigUrl = "config";
    m_Settings->m_TestInitMode = 2;
    m_Settings->m_CrashReportingSettings.m_EventUrl = "ab";
    m_Settings->m_CrashReportingSettings.StoreEnabled(true);
    m_Settings->m_ZelkoPurchasingSettings.m_TestMode = true;
    m_Settings->m_ZelkoAnalyticsSettings.m_TestConfigUrl = "c";
    m_Settings->m_ZelkoAdsSettings.m_GameId = "game1";
    m_Settings->m_PerformanceReportingSettings.StoreEnabled(true);

    // The bytes begin directly with m_Enabled: the base class part adds none. The four fields that
    // follow up to the init mode take 4 + 8 + 12 + 4 = 28 bytes, counting the two leading switches
    // as one word.
    Layout expected;
    expected.Byte(1);
    expected.Byte(0);
    expected.Align();
    expected.String("evt");
    expected.String("config");
    expected.Int(2);
    // Crash reporting: its URLs come before its switch.
    expected.String("ab");
    expected.String("");
    expected.Byte(1);
    expected.Align();
    // Purchasing: its switch is off and its test mode on, two bytes padded to four.
    expected.Byte(0);
    expected.Byte(1);
    expected.Align();
    // Analytics: its three switches, then its URLs.
    expected.Byte(0);
    // Nothing in this test sets this switch; it is on because Reset turns it on.
    expected.Byte(1);
    expected.Byte(0);
    expected.Align();
    expected.String("");
    expected.String("c");
    // Ads: the same three switches as analytics, then the game id, whose five letters need three
    // bytes of padding.
    expected.Byte(0);
    expected.Byte(1);
    expected.Byte(0);
    expected.Align();
    expected.String("game1");
    expected.Byte(1);
    expected.Align();
    const StoredData stored = Store(*m_Settings);
    EXPECT_EQ(stored.bytes, expected.bytes);

    const TypeTree& tree = stored.tree;
    const TypeTreeCursor ads = tree.Root().FindChildByPath("ZelkoAdsSettings");
    ASSERT_TRUE(ads);
    EXPECT_STREQ(ads.Type(), "ZelkoAdsSettings");
    const TypeTreeCursor mode = tree.Root().FindChildByPath("m_TestInitMode");
    ASSERT_TRUE(mode);
    // The tree records the size of a field without its padding: the init mode is a full word,
    // whereas a bool stays one byte even though Align follows it.
    EXPECT_EQ(mode.GetNode().m_ByteSize, 4);
    EXPECT_EQ(tree.Root().FindChildByPath("m_TestMode").GetNode().m_ByteSize, 1);
    EXPECT_STREQ(tree.Root().FindChildByPath("ZelkoAdsSettings.m_GameId").Type(), "string");
}

TEST_F(ConnectSettingsTest, TheTolerantReaderKeepsMissingPartsAndSwapsTheInitModeOfTheOtherByteOrder)
{
    SettingsWithoutAds stored;
    stored.analytics.StoreEnabled(true);
    // A file of the other byte order holds every word reversed; its mode 1 reads as 1 once swapped.
    struct Case
    {
        uint32_t flags;
        int32_t storedMode;
        int32_t initMode;
    };
    // Both cases offer the same four mode bytes, 00 00 00 01. Read as they stand they give
    // 0x01000000, and read with kTransferSwapBytes they give 1.
    for (const Case& c : {Case{0, 0x01000000, 0x01000000}, Case{kTransferSwapBytes, 1, 1}})
    {
        SCOPED_TRACE(c.flags);
        stored.initMode = c.storedMode;
        StoredData file = Store(stored);
        if (c.flags != 0)
        {
            // The same fields as a file of the other byte order holds them.
            Layout swapped;
            swapped.bigEndian = true;
            swapped.Byte(1);
            swapped.Byte(1);
            swapped.Align();
            swapped.String("http://127.0.0.1:1/events");
            swapped.String("");
            swapped.Int(c.storedMode);
            swapped.Byte(1);
            swapped.Byte(1);
            swapped.Byte(0);
            swapped.Align();
            swapped.String("");
            swapped.String("");
            // Only the bytes are exchanged. The tree made by Store still fits them, because
            // fields, order and padding are unchanged and just the words are reversed.
            file.bytes = swapped.bytes;
        }
        m_Settings->Reset();
        // Set after Reset, which would clear it; a value other than the default shows that the
        // reader left the field alone and did not empty it.
        m_Settings->m_ZelkoAdsSettings.m_GameId = "kept";
        ReadTolerantly(*m_Settings, file, c.flags);
        EXPECT_TRUE(m_Settings->GetEnabled());
        EXPECT_TRUE(m_Settings->m_TestMode);
        EXPECT_EQ(m_Settings->m_TestEventUrl, core::string("http://127.0.0.1:1/events"));
        EXPECT_EQ(m_Settings->m_TestInitMode, c.initMode);
        EXPECT_TRUE(m_Settings->m_ZelkoAnalyticsSettings.GetEnabled());
        // The ads part was not in the file: its defaults (and what it held) stay.
        EXPECT_TRUE(m_Settings->m_ZelkoAdsSettings.m_InitializeOnStartup);
        EXPECT_FALSE(m_Settings->m_ZelkoAdsSettings.GetEnabled());
        EXPECT_EQ(m_Settings->m_ZelkoAdsSettings.m_GameId, core::string("kept"));
    }
}

TEST_F(ConnectSettingsTest, ResetTurnsEverythingOffAndKeepsTheTestUrls)
{
    m_Settings->m_Enabled = m_Settings->m_TestMode = true;
    m_Settings->m_TestInitMode = 2;
    m_Settings->m_TestEventUrl = "http://127.0.0.1:1/e";
    // StoreEnabled sets each switch by itself, so the linked switching of analytics and purchasing
    // plays no role here.
    for (BaseConnectSettings* part : m_Settings->GetParts())
        part->StoreEnabled(true);
    m_Settings->m_ZelkoAdsSettings.m_InitializeOnStartup = false;
    m_Settings->m_ZelkoAdsSettings.m_GameId = "g";
    m_Settings->m_ZelkoAnalyticsSettings.m_TestMode = true;
    m_Settings->m_ZelkoAnalyticsSettings.m_TestEventUrl = "http://127.0.0.1:1/a";

    m_Settings->Reset();
    EXPECT_FALSE(m_Settings->m_Enabled);
    EXPECT_FALSE(m_Settings->m_TestMode);
    EXPECT_EQ(m_Settings->m_TestInitMode, 0);
    EXPECT_EQ(m_Settings->m_TestEventUrl, core::string("http://127.0.0.1:1/e"));
    for (BaseConnectSettings* part : m_Settings->GetParts())
    {
        EXPECT_FALSE(part->GetEnabled());
        // Reset must leave the owner in place, or the linked switches would stop working
        // afterwards.
        EXPECT_EQ(part->GetOwner(), m_Settings);
    }
    EXPECT_TRUE(m_Settings->m_ZelkoAdsSettings.m_InitializeOnStartup);
    EXPECT_TRUE(m_Settings->m_ZelkoAdsSettings.m_GameId.empty());
    EXPECT_FALSE(m_Settings->m_ZelkoAnalyticsSettings.m_TestMode);
    EXPECT_EQ(m_Settings->m_ZelkoAnalyticsSettings.m_TestEventUrl, core::string("http://127.0.0.1:1/a"));
    // The parts are listed in their fixed order.
    ASSERT_EQ(m_Settings->GetParts().size(), 5u);
    // Purchasing and ads hold the places between, 1 and 3; the order comes from the array in the
    // constructor.
    EXPECT_EQ(m_Settings->GetParts()[0], &m_Settings->m_CrashReportingSettings);
    EXPECT_EQ(m_Settings->GetParts()[2], &m_Settings->m_ZelkoAnalyticsSettings);
    EXPECT_EQ(m_Settings->GetParts()[4], &m_Settings->m_PerformanceReportingSettings);
}

TEST_F(ConnectSettingsTest, AnalyticsAndPurchasingSwitchEachOther)
{
    // One row per call: the two switches before it, the part it is made on, the value passed, and
    // the two switches expected after it. In the first row analytics gets false and takes
    // purchasing down with it; in the third purchasing gets false and analytics stays on.
    struct Case
    {
        const char* name;
        bool analyticsBefore, purchasingBefore;
        bool purchasingPart;
        bool value;
        bool analyticsAfter, purchasingAfter;
    };
    const Case cases[] = {
        {"disabling analytics disables purchasing", true, true, false, false, false, false},
        {"enabling purchasing enables analytics", false, false, true, true, true, true},
        {"disabling purchasing leaves analytics", true, true, true, false, true, false},
        {"enabling analytics leaves purchasing", false, false, false, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The starting state is stored plainly; SetEnabled would already link the switches while
        // the row is being set up.
        m_Settings->m_ZelkoAnalyticsSettings.StoreEnabled(c.analyticsBefore);
        m_Settings->m_ZelkoPurchasingSettings.StoreEnabled(c.purchasingBefore);
        // The cast gives the conditional a common type, as the two parts are unrelated classes;
        // the call through the base reference still reaches the override.
        BaseConnectSettings& part = c.purchasingPart ? static_cast<BaseConnectSettings&>(m_Settings->m_ZelkoPurchasingSettings)
                                                     : m_Settings->m_ZelkoAnalyticsSettings;
        part.SetEnabled(c.value);
        EXPECT_EQ(m_Settings->m_ZelkoAnalyticsSettings.GetEnabled(), c.analyticsAfter);
        EXPECT_EQ(m_Settings->m_ZelkoPurchasingSettings.GetEnabled(), c.purchasingAfter);
    }
    // The plain form changes only its own part.
    m_Settings->m_ZelkoAnalyticsSettings.StoreEnabled(false);
    // Purchasing ends up on with analytics off, a state that SetEnabled(true) would not leave.
    m_Settings->m_ZelkoPurchasingSettings.SetEnabledPlain(true);
    EXPECT_FALSE(m_Settings->m_ZelkoAnalyticsSettings.GetEnabled());
}

TEST_F(ConnectSettingsTest, AnalyticsIsEnabledInSettingsOnlyWithTheManagerLoaded)
{
    // The table is shared by the whole process, so the earlier entry is kept for later tests.
    GameManager* previous = GetManagerFromTable(kZelkoConnectSettingsSlot);
    SetManagerInTable(kZelkoConnectSettingsSlot, nullptr);
    EXPECT_FALSE(IsAnalyticsEnabledInSettings());
    EXPECT_EQ(GetZelkoConnectSettings(), nullptr);
    SetManagerInTable(kZelkoConnectSettingsSlot, m_Settings);
    // Loaded but switched off also gives false; both conditions are needed.
    EXPECT_FALSE(IsAnalyticsEnabledInSettings());
    m_Settings->m_ZelkoAnalyticsSettings.StoreEnabled(true);
    EXPECT_TRUE(IsAnalyticsEnabledInSettings());
    EXPECT_EQ(&GetZelkoAdsSettings(), &m_Settings->m_ZelkoAdsSettings);
    // Has to happen before TearDown deletes the object, or the table would keep a pointer to it.
    SetManagerInTable(kZelkoConnectSettingsSlot, previous);
}

TEST(ConnectSettingsUserId, IsReadFromTheCurrentOrTheOlderAnalyticsValues)
{
    ScopedCloudDataHome home;
    // The project's identifier comes from the player settings, made for the test.
    GameManager* previousPlayer = GetManagerFromTable(kPlayerSettingsSlot);
    PlayerSettings* player = CreateObject<PlayerSettings>();
    ASSERT_NE(player, nullptr);
    SetManagerInTable(kPlayerSettingsSlot, player);
    player->cloudProjectId = "project-7";
    // These spell out the two folder layouts that the reader fills in with the data path and the
    // project id.
    const std::string current = home.DataFolder() + "/Zelko/project-7/Analytics/values";
    const std::string older = home.DataFolder() + "/Zelko/project-7/Cloud/Analytics/values";
    struct Case
    {
        const char* name;
        // A null text means that the file does not exist, while "" means an empty file. The
        // difference matters: an empty current file still counts as found, so the older one is not
        // consulted.
        const char* currentText;
        const char* olderText;
        const char* expected;
    };
    const Case cases[] = {
        {"current folder", "{\"userid\":\"abc\",\"x\":1}", "{\"userid\":\"old\"}", "abc"},
        {"older folder when the current has none", nullptr, "{\"a\":2,\"userid\":\"from-old\"}", "from-old"},
        {"no closing quote", "{\"userid\":\"abc", nullptr, ""},
        {"no member", "{\"user\":\"abc\"}", nullptr, ""},
        {"empty file", "", "{\"userid\":\"not read\"}", ""},
        {"no file at all", nullptr, nullptr, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const auto& [path, text] : {std::make_pair(current, c.currentText), std::make_pair(older, c.olderText)})
        {
            // Clears what the previous row left; a failure because there was no such file does not
            // matter.
            std::remove(path.c_str());
            // Write takes a path relative to the test folder, so the folder's own path and the
            // slash after it are cut off.
            if (text != nullptr)
                home.Folder().Write(path.substr(home.Folder().Path().size() + 1), std::string(text));
        }
        EXPECT_EQ(std::string(ReadCloudUserIdFromAnalyticsValues().c_str()), c.expected);
    }
    // The table lets go of the player settings before they are deleted.
    SetManagerInTable(kPlayerSettingsSlot, previousPlayer);
    DeleteObject(player);
}
