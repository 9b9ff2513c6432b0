// The stored text of a saved record as the JSON codec reads it back from the preferences file.
// Input: the text as UTF-8. Reading may raise FormatException and nothing else; a value read is
// written again, and that text must read back to the same text. The same text stored under each
// record's key is then loaded by the save manager: a load always returns a record and raises
// nothing (a text that does not read stands for an absent record); the records returned with
// their defaults leave the stored text as it was, and the level results of a world are rated as
// the map's level pads rate them.
#include "Game/Services/JsonCodec.h"
#include "Game/Services/SaveManager.h"
#include "Game/Names/GameNames.h"
#include "Platform/Shell/PreferencesStore.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Utilities/BootConfigData.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    InitializeManagedRuntime("KELTO Root Domain", "unused_application_configuration");
    RegisterAllInternalCalls();
    // Kept for the whole run; the store writes its file only when asked to save.
    static const uint8_t kNoBytes[1] = {0};
    static PreferencesStore* s_Store = new PreferencesStore(WriteFuzzScratchFile("preferences.txt", kNoBytes, 0));
    SetStandardPreferences(s_Store);
    GetBootConfigData().Set(SaveManager::kPassPhraseOption, "RollOnThroughSevenWorlds");
    GetBootConfigData().Set(SaveManager::kVectorOption, "TiltBallProgress");
    return 0;
}

namespace
{
void LoadEveryRecord(const uint8_t* data, size_t size)
{
    namespace Key = GameNames::SaveKey;
    struct Loader
    {
        const char* key;
        void (*load)();
        bool keepsText; // defaults returned, not stored
    };
    const Loader loaders[] = {
        {Key::Settings, [] { SaveManager::LoadSettings(); }, true},
        {Key::Counters, [] { SaveManager::LoadCounters(); }, true},
        {Key::NamedFlags, [] { SaveManager::LoadNamedFlags(); }, false},
        {Key::ProgressFlags, [] { SaveManager::LoadProgressFlags(); }, false},
        {Key::UnlockFlags, [] { SaveManager::LoadUnlockFlags(); }, false},
        {Key::OptionFlags, [] { SaveManager::LoadOptionFlags(); }, false},
        {"world01",
         [] {
             WorldRecord* world = SaveManager::LoadWorld(1);
             for (int32_t i = 0; world->Levels != nullptr && i < world->Levels->length; ++i)
                 if (LevelRecord* level = world->Levels->At<LevelRecord*>(i))
                     SaveManager::Stars(level->Points, level->PlayerGoals, level->OpponentGoals);
         },
         false},
        {Key::EntryList, [] { SaveManager::LoadEntries(); }, false},
        {Key::ProfileList, [] { SaveManager::LoadProfiles(); }, true},
        {Key::TextSlots, [] { SaveManager::LoadTextSlots(); }, true},
    };
    PreferencesStore& store = GetStandardPreferences();
    const core::string text(reinterpret_cast<const char*>(data), size);
    for (const Loader& loader : loaders)
    {
        const core::string key(loader.key);
        if (!store.SetString(key, text))
            return;
        try
        {
            loader.load();
        }
        catch (const ManagedExceptionThrow&)
        {
            abort(); // a damaged record never stops its caller
        }
        core::string stored;
        if (loader.keepsText && (!store.GetString(key, stored) || stored != text))
            abort(); // such a load never writes over a stored text
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    ManagedString* text = NewManagedString(reinterpret_cast<const char*>(data), size);
    if (text == nullptr)
        return 0;
    // An empty text is no stored record: the loads would create their defaults.
    if (text->length > 0 && std::memchr(data, 0, size) == nullptr)
        LoadEveryRecord(data, size);
    ManagedObject* value = nullptr;
    try
    {
        value = JsonCodec::Deserialize(text);
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        if (std::strcmp(thrown.GetException()->klass->name, "FormatException") != 0)
            abort();
        return 0;
    }
    ManagedString* written = JsonCodec::Serialize(value);
    try
    {
        ManagedString* again = JsonCodec::Serialize(JsonCodec::Deserialize(written));
        if (ManagedStringView(again) != ManagedStringView(written))
            abort();
    }
    catch (const ManagedExceptionThrow&)
    {
        abort(); // what the writer wrote must read back
    }
    return 0;
}
