#pragma once
// Text tables for the tests of the behaviours that read localized texts: a table document of
// every field ("<prefix> <position>") with the given keyed texts, and text assets that live as
// long as the holder.
#include <string>
#include <utility>
#include <vector>
#include "Game/Names/GameNames.h"
#include "Game/Services/LocalizedTexts.h"
#include "Game/Services/TextTable.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/TextAsset.h"

namespace TextsTestSupport
{
inline const char* const kFieldNames[] = {
#define ZELKO_TEXT_FIELD(POSITION, NAME) #NAME,
#include "Game/Services/TextTableFields.inc"
#undef ZELKO_TEXT_FIELD
};

typedef std::vector<std::pair<std::string, std::string>> KeyedTexts;

// Keyed texts are written as given: the caller escapes what XML needs escaped.
inline std::string TableXml(const std::string& prefix, const KeyedTexts& keyed)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TextTable>\n";
    for (int i = 0; i < TextTable::kFieldCount; ++i)
        xml += std::string("  <") + kFieldNames[i] + ">" + prefix + " " + std::to_string(i) + "</" + kFieldNames[i] + ">\n";
    std::string path = GameNames::KeyedTextPathPrefix;
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    xml += "  <" + path + ">\n";
    for (const auto& [key, text] : keyed)
        xml += "    <" + key + ">" + text + "</" + key + ">\n";
    return xml + "  </" + path + ">\n</TextTable>\n";
}

class TextAssets
{
public:
    TextAssets() = default;
    TextAssets(const TextAssets&) = delete;
    TextAssets& operator=(const TextAssets&) = delete;
    ~TextAssets()
    {
        for (::TextAsset* asset : m_Assets)
            DestroyObjectImmediately(asset);
    }

    ZelkoEngine::TextAsset* Make(const std::string& text)
    {
        ::TextAsset* native = CreateObject<::TextAsset>();
        native->SetScript(core::string(text.c_str()));
        m_Assets.push_back(native);
        return static_cast<ZelkoEngine::TextAsset*>(GetOrCreateScriptingWrapper(native));
    }

    // Gives the texts component a table of each language ("English", "Deutsch") and long texts.
    void Fill(LocalizedTexts* texts, const KeyedTexts& english, const KeyedTexts& german)
    {
        texts->tableAsset0 = Make(TableXml("English", english));
        texts->tableAsset1 = Make(TableXml("Deutsch", german));
        texts->longTextAsset0 = Make("Zelko\n\nTilt <to> roll.");
        texts->longTextAsset1 = Make("Zelko\n\nNeige <zum> Rollen.");
    }

private:
    std::vector<::TextAsset*> m_Assets;
};
}
