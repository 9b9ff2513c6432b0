#pragma once
// The game's user-visible texts in the current language (0 English, 1 German). Each language has an
// XML text asset, read whole into a TextTable whose fields the screens read, and searched by key
// for the keyed texts (the elements under GameNames::KeyedTextPathPrefix, parsed afresh on every
// lookup), plus one long plain text. The first Start, GetTable, GetNodeText, GetLongText or
// SetLanguage loads: it finds the registry (raising NullReferenceException without one, so the next
// call tries again) and takes the language of the saved settings, or language 0 with a logged line
// when the scene has no progress facade. SetLanguage parses again at once; a table taken earlier
// keeps its texts. Malformed XML raises to the caller and keeps the table. The language is saved by
// the settings screens, not here. One per scene, on the object SceneRegistry::GetTextsObject finds.
// Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "ScriptingAPI/CoreModule/SmallCoreClasses.h"
#include "Game/Services/TextTable.h"

struct SceneRegistry;
struct ProgressFacade;

struct LocalizedTexts : ZelkoEngine::MonoBehaviour
{
    // The log lines of a keyed text that can't be given and of a scene without a progress facade.
    static constexpr char kMissingKeyMessage[] = "LocalizedTexts: no text for the key ";
    static constexpr char kNoProgressMessage[] = "LocalizedTexts: no progress facade in the scene, the texts are English";

    ZelkoEngine::TextAsset* tableAsset0;
    ZelkoEngine::TextAsset* tableAsset1;
    ZelkoEngine::Object* extraReference; // set by the scene, read by nothing
    ZelkoEngine::TextAsset* longTextAsset0;
    ZelkoEngine::TextAsset* longTextAsset1;
    SceneRegistry* registry;
    ProgressFacade* progress;
    TextTable* table;
    int32_t language;
    bool loaded;

    void Start();
    void Update() {}
    void Load();
    void SetLanguage(int32_t index);
    void ParseTable();
    TextTable* GetTable();
    // The inner text of the keyed element, or the empty string (with a logged line) when there is
    // none or the query fails.
    ManagedString* GetNodeText(ManagedString* key);
    ManagedString* GetLongText();
    ZELKO_MANAGED_CLASS();
};
