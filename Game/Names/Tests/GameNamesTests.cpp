/*
 * Checks the name table as a whole: lookups and constants must agree with it, names must not
 * clash, and scene names and storage keys must keep forms that their readers can split.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <set>
#include <string>
#include "Game/Names/GameNames.h"

// The constants the scripts use are the table's texts, and the table says each name once: one
// identifier per name, and within the kinds that must not clash (tags, layers, storage keys,
// object names, scene names) one text per name.
TEST(GameNames, EveryNameIsDefinedOnceAndTheConstantsAreTheTable)
{
    size_t count = 0;
    const GameNameEntry* table = GetGameNameTable(count);
    ASSERT_GT(count, 0u);
    std::set<std::string> identifiers;
    std::set<std::pair<int, std::string> > texts;
    for (size_t i = 0; i < count; ++i)
    {
        EXPECT_TRUE(identifiers.insert(table[i].identifier).second) << table[i].identifier;
        EXPECT_GT(strlen(table[i].text), 0u) << table[i].identifier;
        if (table[i].kind != kGameNamePath)
        {
            // The kind is part of the key, so two kinds may share a text, while a repeat within
            // one kind fails. Paths are exempt.
            EXPECT_TRUE(texts.insert(std::make_pair(int(table[i].kind), std::string(table[i].text))).second)
                << table[i].identifier << " repeats \"" << table[i].text << "\"";
        }
        // Compares addresses, not contents: the lookup must return this very entry, which it would
        // not if an earlier one had the same identifier.
        EXPECT_EQ(FindGameName(table[i].identifier), &table[i]);
    }
    EXPECT_EQ(FindGameName("NoSuchName"), nullptr);
    EXPECT_STREQ(FindGameName("RegistryObjectName")->text, GameNames::RegistryObjectName);
    EXPECT_STREQ(FindGameName("SaveKey::Id")->text, GameNames::SaveKey::Id);
    EXPECT_STREQ(FindGameName("SceneNames::Entry13")->text, GameNames::SceneNames::Entry13);
}

TEST(GameNames, SceneNamesAndStorageKeysKeepTheFormsTheirParsersNeed)
{
    size_t count = 0;
    const GameNameEntry* table = GetGameNameTable(count);
    const std::string worldPrefix = GameNames::SaveKey::WorldPrefix;
    int sceneEntries = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string text = table[i].text;
        if (table[i].kind == kGameNameScene)
        {
            EXPECT_EQ(text.find('-'), std::string::npos) << "scene names are split at '-': " << table[i].identifier;
            // Only names of the SceneNames group count, recognised by the 12 characters of their
            // prefix; other scene names are still checked for '-'.
            sceneEntries += strncmp(table[i].identifier, "SceneNames::", 12) == 0 ? 1 : 0;
        }
        if (table[i].kind == kGameNameSaveKey && text != worldPrefix && text.compare(0, worldPrefix.size(), worldPrefix) == 0)
        {
            const std::string rest = text.substr(worldPrefix.size());
            // With the world prefix, a rest of "12" would fail because it is all digits, while
            // "12b" passes.
            EXPECT_FALSE(!rest.empty() && rest.find_first_not_of("0123456789") == std::string::npos)
                << table[i].identifier << " reads as a world record's key";
        }
    }
    EXPECT_EQ(sceneEntries, 14) << "the scene-name table has entries 0 to 13";
}
