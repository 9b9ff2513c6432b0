/*
 * Turns the game's records into JSON texts kept in PlayerPrefs, and back. A save builds a
 * dictionary, serializes it and ends in Store; a load fetches the text, parses it and fills a new
 * record through the converters. Without a readable text, LoadWithDefaults returns defaults and
 * stores nothing, while LoadCreated has a Create method store a new record and reads that back.
 * Only the progress flags are enciphered between JSON and store. Records are not cached here, so
 * two loads give two separate objects. The last part holds rules for wins, stars, unlocking and
 * scene names.
 */
#include "Game/Services/SaveManager.h"
#include "Game/Names/ManagedTexts.h"
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include "Game/Gameplay/LevelEffects/GoalCounter.h"
#include "Game/Gameplay/Tables/GameTables.h"
#include "Game/Gameplay/Tables/SaveCipher.h"
#include "Game/Gameplay/Tables/SceneNameTable.h"
#include "Game/Gameplay/Tables/TextSlotDefaults.h"
#include "Game/Gameplay/Tables/ThemeList.h"
#include "Game/Menus/Layout/ScreenSizeHelper.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/JsonCodec.h"
#include "Game/Tween/Tween.h"
#include "Game/Tween/TweenSupport.h"
#include "Platform/ManagedRuntime/ManagedDictionary.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/BootConfigData.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/PlayerPrefsApi.h"

using System::Collections::Generic::StringObjectDictionary;
using ZelkoEngine::PlayerPrefs;
namespace Key = GameNames::SaveKey;

using GameTexts::Text;

namespace
{
// The player's name until they type one. Earlier records hold the gameplay sentence that once
// stood here, whole or cut to the name field's 25 characters when the field stored it back; that
// was never a name the player chose, so it reads as this default.
constexpr char kDefaultPlayerName[] = "Player";
// PlayerNameOf compares stored names with this sentence, so editing it would let older records
// show it as a chosen name.
constexpr char kFormerDefaultName[] = "Tilt to roll the ball into the goal!";
constexpr size_t kNameFieldLength = 25;

// Returns any other name unchanged, null included. The cut form it recognizes is "Tilt to roll the
// ball int". Nothing is written here: the stored text changes only when the settings are next
// saved.
ManagedString* PlayerNameOf(ManagedString* stored)
{
    if (stored == nullptr)
        return stored;
    const std::string name = ManagedStringToUtf8(stored);
    const std::string former(kFormerDefaultName);
    // substr counts UTF-8 bytes, which match the field's characters because the sentence is plain
    // ASCII.
    if (name == former || name == former.substr(0, kNameFieldLength))
        return Text(kDefaultPlayerName);
    return stored;
}


[[noreturn]] void Raise(const char* name, const char* message)
{
    RaiseManagedExceptionByName("System", name, message);
}

// ---- writing --------------------------------------------------------------------------------

template<class T> ManagedObject* Box(T value)
{
    return BoxManagedValue(ManagedClassOf<T>::Get(), &value);
}

StringObjectDictionary* NewObject()
{
    return StringObjectDictionary::New(false);
}

void Put(StringObjectDictionary* object, ManagedString* key, ManagedObject* value)
{
    // Add, as .NET dictionaries define it, raises on a key already present, so a member name can
    // be put only once per object.
    object->Add(key, value);
}

void Put(StringObjectDictionary* object, const char* key, ManagedObject* value)
{
    Put(object, Text(key), value);
}

// The prefix followed by the index in at least two decimal digits.
ManagedString* IndexedKey(const char* prefix, int32_t index)
{
    // Sixteen characters hold the longest 32-bit value with its sign and terminator. Index 7 gives
    // "07", 12 gives "12" and 100 gives "100", so keys stay distinct beyond two digits.
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%02d", int(index));
    return Text((std::string(prefix) + digits).c_str());
}

int32_t Length(ManagedArray* array)
{
    // A null array counts as empty, which lets the writers and Extended take arrays that were
    // never set.
    return array != nullptr ? array->length : 0;
}

StringObjectDictionary* IndexedFlags(ManagedArray* flags, const char* prefix)
{
    // Two flags, true and false, become the members prefix00 = true and prefix01 = false.
    // ReadIndexedFlags takes the array's length back from the number of members, so nothing else
    // may be put into this map.
    StringObjectDictionary* map = NewObject();
    for (int32_t i = 0; i < Length(flags); ++i)
        Put(map, IndexedKey(prefix, i), Box(flags->At<bool>(i)));
    return map;
}

// A flag array indexed by an enumeration: each member is named by the enumeration's member.
StringObjectDictionary* NamedFlags(ManagedArray* flags, ManagedClass* enumeration)
{
    StringObjectDictionary* map = NewObject();
    for (int32_t i = 0; i < Length(flags); ++i)
    {
        // Index i is taken as the enumeration member of value i and stored by its name. Reordering
        // the members therefore keeps stored flags with their names, while renaming one makes
        // older records fail in ReadNamedFlags.
        ManagedObject* member = BoxManagedValue(enumeration, &i);
        std::u16string name;
        AppendManagedValueText(name, member, u"");
        Put(map, NewManagedStringFromView(name), Box(flags->At<bool>(i)));
    }
    return map;
}

// The damaged text last reported of each key: a text is logged once, however often it is loaded.
std::map<std::string, std::string>& ReportedDamage()
{
    // Shared by Store and ReadStored, and held in memory only, so a damaged text is reported again
    // after a restart.
    static std::map<std::string, std::string> reported;
    return reported;
}

void Store(ManagedString* key, ManagedString* text)
{
    // A rewritten record is judged afresh when it is next read.
    ReportedDamage().erase(ManagedStringToUtf8(key));
    // The Save methods of this class all end here. The flush follows at once, so a stored record
    // does not wait for a later save to reach the disk.
    PlayerPrefs::SetString(key, text);
    PlayerPrefs::Save();
}

void Store(const char* key, StringObjectDictionary* object)
{
    // The path for records kept as plain JSON under a fixed key. Worlds and the progress flags
    // call the other overload, because their key is computed or their text enciphered.
    Store(Text(key), JsonCodec::Serialize(object));
}

// ---- reading --------------------------------------------------------------------------------

ManagedClass* BoxedClass(ManagedObject* value)
{
    // Null has no class, so the four type tests below give false for it instead of failing.
    return value != nullptr ? value->klass : nullptr;
}

StringObjectDictionary* AsObject(ManagedObject* value)
{
    // Null is refused as well, so a member stored as null where a map is expected makes the whole
    // record unreadable.
    if (value == nullptr || value->klass != &StringObjectDictionary::s_ManagedClass)
        Raise("InvalidCastException", "The stored value is not a JSON object.");
    return static_cast<StringObjectDictionary*>(value);
}

ManagedObject* Required(StringObjectDictionary* object, ManagedString* key)
{
    // A missing key raises, and ReadStored turns that into "record absent". Use this only for
    // members that every stored record is known to have.
    return object->get_Item(key);
}

ManagedObject* Required(StringObjectDictionary* object, const char* key)
{
    return Required(object, Text(key));
}

bool Optional(StringObjectDictionary* object, const char* key, ManagedObject*& value)
{
    // True means the key is present, even when its value is null. Callers look at value only after
    // true, since they reuse one variable for several members.
    return object->TryGetValue(Text(key), &value);
}

bool IsBoolean(ManagedObject* value) { return BoxedClass(value) == ManagedClassOf<bool>::Get(); }
// The tests compare exact boxed classes: whole numbers count only as int64_t and fractions only as
// double. A boxed int32_t or float passes none of them and ends in an InvalidCastException in the
// converters.
bool IsInteger(ManagedObject* value) { return BoxedClass(value) == ManagedClassOf<int64_t>::Get(); }
bool IsDouble(ManagedObject* value) { return BoxedClass(value) == ManagedClassOf<double>::Get(); }
bool IsString(ManagedObject* value) { return BoxedClass(value) == ManagedClassOf<ManagedString>::Get(); }

template<class T> T Unboxed(ManagedObject* value)
{
    // Reads the raw bytes as T without a check, so the matching type test has to come first.
    return *static_cast<const T*>(UnboxManagedObject(value));
}

// A number as a 32-bit integer: doubles rounded to the nearest, ties to even; null gives 0; a
// value outside the range is clamped to it (a tampered or overflowed store never wraps).
int32_t ToInt32(ManagedObject* value)
{
    if (value == nullptr)
        return 0;
    if (IsBoolean(value))
        return Unboxed<bool>(value) ? 1 : 0;
    // The text must hold a whole 32-bit number; Parse raises on anything else, which makes the
    // record unreadable rather than giving 0.
    if (IsString(value))
        return System::Int32Operations::Parse(static_cast<ManagedString*>(value));
    if (IsInteger(value))
    {
        // Clamped before narrowing: 3000000000 gives 2147483647, where a plain cast would wrap to
        // a negative number.
        const int64_t whole = Unboxed<int64_t>(value);
        return whole < INT32_MIN ? INT32_MIN : whole > INT32_MAX ? INT32_MAX : int32_t(whole);
    }
    if (!IsDouble(value))
        Raise("InvalidCastException", "The stored value is not a number.");
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    const double number = std::nearbyint(Unboxed<double>(value));
    // NaN has to be caught before the range test, because both comparisons are false for it and
    // converting it to an integer is undefined.
    if (std::isnan(number))
        return 0;
    // The limits are tested as doubles first, since converting an out-of-range double is undefined
    // too. Both limits are exact as doubles.
    return number <= double(INT32_MIN) ? INT32_MIN : number >= double(INT32_MAX) ? INT32_MAX : int32_t(number);
}

// A number of a field whose values run from low to high, clamped to them.
int32_t ToInt32Within(ManagedObject* value, int32_t low, int32_t high)
{
    // With low 0 and high 1, a stored 7 gives 1 and a stored -3 gives 0. The field then holds a
    // usable value without the rest of the record being rejected.
    const int32_t number = ToInt32(value);
    return number < low ? low : number > high ? high : number;
}

// A flag: null gives false, a number is true when not 0, "True"/"False" in any case.
bool ToBoolean(ManagedObject* value)
{
    if (value == nullptr)
        return false;
    if (IsBoolean(value))
        return Unboxed<bool>(value);
    if (IsInteger(value))
        return Unboxed<int64_t>(value) != 0;
    // There is no rounding here: 0.4 gives true, although ToInt32 makes it 0.
    if (IsDouble(value))
        return Unboxed<double>(value) != 0.0;
    if (IsString(value))
    {
        // Surrounding white space is ignored, so " true " is accepted. Digits in a text are not:
        // "1" raises.
        ManagedString* text = System::StringOperations::Trim(static_cast<ManagedString*>(value));
        if (System::StringOperations::EqualsIgnoreCase(text, Text("True")))
            return true;
        if (System::StringOperations::EqualsIgnoreCase(text, Text("False")))
            return false;
        Raise("FormatException", "String was not recognized as a valid Boolean.");
    }
    Raise("InvalidCastException", "The stored value is not a flag.");
}

// Only a JSON boolean.
bool ExactBoolean(ManagedObject* value)
{
    // Stricter than ToBoolean: a stored 1 or "True" raises instead of being converted, and so does
    // null.
    if (value == nullptr)
        RaiseManagedNullReference();
    if (!IsBoolean(value))
        Raise("InvalidCastException", "Specified cast is not valid.");
    return Unboxed<bool>(value);
}

// The nearest float to a number's value; null raises.
float ToSingle(ManagedObject* value)
{
    // Unlike ToInt32, this takes neither null nor a text; both raise.
    if (value == nullptr)
        RaiseManagedNullReference();
    if (IsInteger(value))
        return float(Unboxed<int64_t>(value));
    if (IsDouble(value))
        return float(Unboxed<double>(value));
    if (IsBoolean(value))
        return Unboxed<bool>(value) ? 1.0f : 0.0f;
    Raise("InvalidCastException", "The stored value is not a number.");
}

// The text form of a value; null raises.
ManagedString* ToText(ManagedObject* value)
{
    if (value == nullptr)
        RaiseManagedNullReference();
    if (IsString(value))
        return static_cast<ManagedString*>(value);
    // Numbers and flags are turned into text, so a slot that was stored as a number still loads.
    std::u16string text;
    AppendManagedValueText(text, value, u"");
    return NewManagedStringFromView(text);
}

// The text form of a value, null kept as null: a record saved with a null text reads back the same.
ManagedString* TextOrNull(ManagedObject* value)
{
    return value != nullptr ? ToText(value) : nullptr;
}

// Only a string or null.
ManagedString* StringOrNull(ManagedObject* value)
{
    // Unlike TextOrNull, this does not convert: a number stored where a text belongs raises.
    if (value != nullptr && !IsString(value))
        Raise("InvalidCastException", "Specified cast is not valid.");
    return static_cast<ManagedString*>(value);
}

ManagedArray* NewFlags(int32_t count)
{
    // Managed arrays start zeroed, so the flags are all false until set.
    return NewManagedArray(ManagedClassOf<bool>::Get(), count);
}

template<class Record> ManagedArray* NewRecords(int32_t count)
{
    // The elements start as null references. Callers have to fill every one, because the writers
    // follow them without a check.
    return NewManagedArray(&Record::s_ManagedClass, count);
}

// The flags of a map with indexed keys; as many as the map has members.
ManagedArrayOf<bool>* ReadIndexedFlags(ManagedObject* value, const char* prefix)
{
    StringObjectDictionary* map = AsObject(value);
    // The members must be numbered from 00 without gaps. A map of three needs 00, 01 and 02; with
    // 00, 01 and 03 the lookup of 02 raises and the record counts as unreadable.
    ManagedArray* flags = NewFlags(map->get_Count());
    for (int32_t i = 0; i < flags->length; ++i)
        flags->At<bool>(i) = ToBoolean(Required(map, IndexedKey(prefix, i)));
    return static_cast<ManagedArrayOf<bool>*>(flags);
}

ManagedArrayOf<bool>* ReadNamedFlags(ManagedObject* value, ManagedClass* enumeration)
{
    StringObjectDictionary* map = AsObject(value);
    ManagedArray* flags = NewFlags(map->get_Count());
    for (int32_t i = 0; i < flags->length; ++i)
    {
        std::u16string name;
        // Builds the name with the same call as NamedFlags, so that written and looked-up keys
        // agree.
        AppendManagedValueText(name, BoxManagedValue(enumeration, &i), u"");
        flags->At<bool>(i) = ToBoolean(Required(map, NewManagedStringFromView(name)));
    }
    return static_cast<ManagedArrayOf<bool>*>(flags);
}

ManagedString* Fetch(ManagedString* key)
{
    return PlayerPrefs::GetString(key, Text(""));
}

bool IsEmpty(ManagedString* text)
{
    return System::StringOperations::IsNullOrEmpty(text);
}

StringObjectDictionary* Parse(ManagedString* text)
{
    // Raises on a text whose top level is not an object, so the loaders run it inside ReadStored.
    return AsObject(JsonCodec::Deserialize(text));
}

// Runs the reader over a record's stored text. A text that does not read (no JSON object, a
// member missing or of the wrong kind) is logged once with its key and gives false: the caller
// then treats the record as absent, so a damaged record never stops the game, and the next save
// rewrites it whole.
template<class Read> bool ReadStored(ManagedString* key, ManagedString* text, Read read)
{
    try
    {
        // The reader may have filled part of its record before raising. After false the caller
        // must drop that record and not return it.
        read();
        // A good read clears the report, so the same damage turning up again later is logged
        // again.
        ReportedDamage().erase(ManagedStringToUtf8(key));
        return true;
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        // Only managed exceptions are taken as damage; other C++ exceptions pass through to the
        // caller.
        const std::string name = ManagedStringToUtf8(key);
        std::string& reported = ReportedDamage()[name];
        const std::string stored = ManagedStringToUtf8(text);
        // The whole text is compared, not just the key, so a record damaged in a different way is
        // reported anew.
        if (reported != stored)
        {
            reported = stored;
            ErrorString(("The saved record '" + name + "' cannot be read (" + std::string(thrown.GetException()->klass->name) +
                         ": " + GetManagedExceptionMessage(thrown.GetException()) +
                         "); it is treated as absent and rewritten whole on the next save")
                            .c_str());
        }
        return false;
    }
}

// A record that is created when absent: the stored text read by the reader into a new record;
// a text that does not read is treated as absent (created again, then read).
template<class Record, class Create, class Read> Record* LoadCreated(ManagedString* key, Create create, Read read)
{
    ManagedString* text = Fetch(key);
    if (IsEmpty(text))
    {
        // The create function must only build and save. If it loaded the same record while none is
        // stored, the two would call each other without end.
        create();
        text = Fetch(key);
    }
    for (int attempt = 0;; ++attempt)
    {
        // A new record for each attempt, so members read before a failure do not leak into the
        // second one.
        Record* record = NewRecord<Record>();
        // The order of the tests matters. Without a text there is nothing to read; a readable text
        // ends the loop; and after the second attempt the record is returned whatever happened, so
        // a text that still does not read cannot loop forever.
        if (IsEmpty(text) || ReadStored(key, text, [&] { read(record, text); }) || attempt > 0)
            return record;
        // The damaged text is overwritten right here, not at the next save as in LoadWithDefaults.
        create();
        text = Fetch(key);
    }
}

// The pass phrase of the progress flags, from the game's data; the vector is set from it too.
ManagedString* PassPhrase()
{
    // Besides returning the phrase, this sets the cipher's vector. It therefore has to run before
    // Encrypt or Decrypt, and both users call it first.
    BootConfigData& options = GetBootConfigData();
    const char* phrase = options.GetValue(SaveManager::kPassPhraseOption);
    const char* vector = options.GetValue(SaveManager::kVectorOption);
    // A missing setting raises instead of falling back, since a text written with some other
    // phrase could not be read back later.
    if (phrase == nullptr || phrase[0] == '\0' || vector == nullptr)
        Raise("InvalidOperationException", "The game's data has no progress cipher setting");
    if (!SaveCipher::SetInitialisationVector(Text(vector)))
        Raise("InvalidOperationException", "The game's progress cipher vector is not 16 ASCII characters");
    return Text(phrase);
}

// ---- records <-> objects --------------------------------------------------------------------

StringObjectDictionary* LevelObject(LevelRecord* level)
{
    // The members must match ReadLevel, which requires all of them. A member added later has to be
    // read with Optional there, or older worlds would count as damaged and be created anew.
    StringObjectDictionary* object = NewObject();
    Put(object, Key::Level, Box(level->Level));
    Put(object, Key::PlayerGoals, Box(level->PlayerGoals));
    Put(object, Key::OpponentGoals, Box(level->OpponentGoals));
    Put(object, Key::Points, Box(level->Points));
    Put(object, Key::TargetPoints, Box(level->TargetPoints));
    Put(object, Key::Spare, Box(level->Spare));
    Put(object, Key::Flag, Box(level->IsDefault));
    return object;
}

LevelRecord* ReadLevel(ManagedObject* value)
{
    StringObjectDictionary* object = AsObject(value);
    LevelRecord* level = NewRecord<LevelRecord>();
    level->Level = ToInt32(Required(object, Key::Level));
    level->PlayerGoals = ToInt32(Required(object, Key::PlayerGoals));
    level->OpponentGoals = ToInt32(Required(object, Key::OpponentGoals));
    level->Points = ToInt32(Required(object, Key::Points));
    level->TargetPoints = ToInt32(Required(object, Key::TargetPoints));
    level->Spare = ToInt32(Required(object, Key::Spare));
    // The flag marks a level made by CompleteWorld that holds no played result yet; ToBoolean also
    // accepts it as a number.
    level->IsDefault = ToBoolean(Required(object, Key::Flag));
    return level;
}

StringObjectDictionary* StageObject(LevelItemsRecord* stage)
{
    StringObjectDictionary* object = NewObject();
    Put(object, Key::Stage, Box(stage->Stage));
    // A null array is written as an empty map. On loading, CompleteWorld grows it to the full
    // number of items.
    Put(object, Key::CollectedMap, IndexedFlags(stage->Collected, Key::CollectedPrefix));
    return object;
}

LevelItemsRecord* ReadStage(ManagedObject* value)
{
    StringObjectDictionary* object = AsObject(value);
    LevelItemsRecord* stage = NewRecord<LevelItemsRecord>();
    stage->Stage = ToInt32(Required(object, Key::Stage));
    // May come back shorter than a full stage; the length is put right later in CompleteWorld, not
    // here.
    stage->Collected = ReadIndexedFlags(Required(object, Key::CollectedMap), Key::CollectedPrefix);
    return stage;
}

// The elements of a map with indexed keys, each read by the reader.
template<class Record, Record* (*Read)(ManagedObject*)>
ManagedArrayOf<Record*>* ReadIndexedRecords(ManagedObject* value, const char* prefix)
{
    // As with the flags, the count comes from the map and the keys must run from 00 without gaps.
    // One element that does not read raises, so a single bad level discards its whole world.
    StringObjectDictionary* map = AsObject(value);
    ManagedArray* records = NewRecords<Record>(map->get_Count());
    for (int32_t i = 0; i < records->length; ++i)
        records->At<Record*>(i) = Read(Required(map, IndexedKey(prefix, i)));
    return static_cast<ManagedArrayOf<Record*>*>(records);
}

template<class Record, StringObjectDictionary* (*Write)(Record*)>
StringObjectDictionary* IndexedRecords(ManagedArray* records, const char* prefix)
{
    // A null array gives an empty map. The array itself must not hold null elements, because the
    // Write functions use them directly.
    StringObjectDictionary* map = NewObject();
    for (int32_t i = 0; i < Length(records); ++i)
        Put(map, IndexedKey(prefix, i), Write(records->At<Record*>(i)));
    return map;
}

StringObjectDictionary* EntryObject(EntryRecord* entry)
{
    StringObjectDictionary* object = NewObject();
    Put(object, Key::Id, Box(entry->Id));
    // The same key stands for IsDefault in a level. They do not clash, because each sits in its
    // own object.
    Put(object, Key::Flag, Box(entry->Locked));
    return object;
}

EntryRecord* ReadEntry(ManagedObject* value)
{
    StringObjectDictionary* object = AsObject(value);
    EntryRecord* entry = NewRecord<EntryRecord>();
    entry->Id = ToInt32(Required(object, Key::Id));
    entry->Locked = ToBoolean(Required(object, Key::Flag));
    return entry;
}

StringObjectDictionary* ProfileObject(ProfileRecord* profile)
{
    StringObjectDictionary* object = NewObject();
    // The texts are put without boxing, being managed objects already. Neither may be null when
    // saved: ReadProfile raises on a null text, and the whole list would then load as its default.
    Put(object, Key::ExtraText, profile->Text1);
    Put(object, Key::PopupText, profile->Text2);
    Put(object, Key::PrefabVariant, Box(profile->Value2));
    Put(object, Key::ThemeIndex, Box(profile->Value1));
    Put(object, Key::LevelsWon, Box(profile->Value3));
    Put(object, Key::ProfileValue, Box(profile->Value4));
    return object;
}

ProfileRecord* ReadProfile(ManagedObject* value)
{
    StringObjectDictionary* object = AsObject(value);
    ProfileRecord* profile = NewRecord<ProfileRecord>();
    profile->Text1 = ToText(Required(object, Key::ExtraText));
    profile->Text2 = ToText(Required(object, Key::PopupText));
    // The key names are shared with the settings and counters, so Value2 is found under
    // PrefabVariant and Value1 under ThemeIndex. Keep the pairs the same as in ProfileObject.
    profile->Value2 = ToInt32(Required(object, Key::PrefabVariant));
    profile->Value1 = ToInt32(Required(object, Key::ThemeIndex));
    profile->Value3 = ToInt32(Required(object, Key::LevelsWon));
    profile->Value4 = ToInt32(Required(object, Key::ProfileValue));
    return profile;
}

// A flag array of the full length holding the old flags at their indices; null when the old one
// is long enough already.
ManagedArrayOf<bool>* Extended(ManagedArray* flags, int32_t fullLength)
{
    // The null result tells the Extend methods that nothing changed and no save is needed. An
    // array longer than fullLength is also left alone, so flags are never cut off.
    if (Length(flags) >= fullLength)
        return nullptr;
    ManagedArray* extended = NewFlags(fullLength);
    // Three flags grown to five keep indices 0 to 2 and get false at 3 and 4. A null array gives
    // fullLength false flags.
    for (int32_t i = 0; i < Length(flags); ++i)
        extended->At<bool>(i) = flags->At<bool>(i);
    return static_cast<ManagedArrayOf<bool>*>(extended);
}

// An item array of the progress flags: the stored member (indexed, or named by the enumeration
// when one is given), at least length long; all false when the record has no such member.
ManagedArrayOf<bool>* ItemFlags(StringObjectDictionary* object, const char* key, ManagedClass* enumeration, int32_t length)
{
    ManagedObject* value = nullptr;
    ManagedArrayOf<bool>* flags = nullptr;
    // A missing member leaves flags null, which Extended then turns into an array of false flags.
    // A member that is present but null raises in the readers instead.
    if (Optional(object, key, value))
        flags = enumeration != nullptr ? ReadNamedFlags(value, enumeration) : ReadIndexedFlags(value, Key::WorldItemPrefix);
    // Null from Extended means the stored array is long enough, so it is used as it is.
    if (ManagedArrayOf<bool>* extended = Extended(flags, length))
        return extended;
    return flags;
}

// The active scene's or the given name split at every '-'.
ManagedArray* SplitSceneName(ManagedString* name)
{
    // Split takes an array of separator characters; this one holds the single dash.
    ManagedArray* dash = NewManagedArray(ManagedClassOf<char16_t>::Get(), 1);
    dash->At<char16_t>(0) = u'-';
    return System::StringOperations::Split(name, dash);
}

int32_t SceneNumber(ManagedString* name, int32_t part)
{
    ManagedArray* parts = SplitSceneName(name);
    // A name with too few parts raises here instead of reading past the array. For "X-3-12" part 1
    // gives 3 and part 2 gives 12; a part that is not a number raises in Parse.
    if (part >= parts->length)
        Raise("IndexOutOfRangeException", "Index was outside the bounds of the array.");
    return System::Int32Operations::Parse(parts->At<ManagedString*>(part));
}
}

// ---- settings, counters, text slots, profiles: defaults returned, not stored -------------------

int32_t SaveManager::ValueToInt32(ManagedObject* value)
{
    // Opens the clamping conversion to other classes. It expects values as JsonCodec gives them: a
    // boxed int32_t raises.
    return ToInt32(value);
}

void SaveManager::SaveSettings(SettingsRecord* record)
{
    // Written in full each time, whatever changed. The player's name goes under PopupText.
    StringObjectDictionary* object = NewObject();
    Put(object, Key::PopupText, record->PopupText);
    Put(object, Key::ThemeIndex, Box(record->ThemeIndex));
    Put(object, Key::PrefabVariant, Box(record->PrefabVariant));
    Put(object, Key::SoundOn, Box(record->SoundOn));
    Put(object, Key::TextSize, Box(record->TextSize));
    Put(object, Key::Language, Box(record->Language));
    Put(object, Key::ExtraText, record->ExtraText);
    Store(Key::Settings, object);
}

namespace
{
SettingsRecord* DefaultSettings()
{
    // Members not set here stay as NewRecord makes them. LoadWithDefaults also uses this as the
    // base that a stored record is read over, so these values stand in for optional members that
    // are missing.
    SettingsRecord* record = NewRecord<SettingsRecord>();
    record->PopupText = Text(kDefaultPlayerName);
    record->SoundOn = true;
    // Depends on the screen of this device, so the default can differ between devices; once saved,
    // the stored size is used.
    record->TextSize = ScreenSizeHelper::GetClassScale();
    record->ExtraText = Text("");
    return record;
}

void ReadSettings(SettingsRecord* record, ManagedString* text)
{
    StringObjectDictionary* object = Parse(text);
    ManagedObject* value = nullptr;
    // Null is kept as null, and only the former default name is replaced. A number here raises.
    record->PopupText = PlayerNameOf(StringOrNull(Required(object, Key::PopupText)));
    record->ThemeIndex = ToInt32(Required(object, Key::ThemeIndex));
    // Optional members that are absent keep the default already in the record. Values outside 0 to
    // 1 are clamped, so a stored 5 gives 1.
    if (Optional(object, Key::PrefabVariant, value))
        record->PrefabVariant = ToInt32Within(value, 0, 1);
    // Has to be a real JSON boolean, otherwise all the settings fall back to their defaults.
    record->SoundOn = ExactBoolean(Required(object, Key::SoundOn));
    record->TextSize = ToSingle(Required(object, Key::TextSize));
    if (Optional(object, Key::Language, value))
        record->Language = ToInt32Within(value, 0, 1);
    // Unlike PopupText, a stored null raises here, so ExtraText must not be null when the settings
    // are saved.
    if (Optional(object, Key::ExtraText, value))
        record->ExtraText = ToText(value);
}

CountersRecord* DefaultCounters()
{
    CountersRecord* record = NewRecord<CountersRecord>();
    // A player without stored counters starts with 5 credits. The value lasts only once someone
    // saves the record, because loading does not store it.
    record->Credits = 5;
    return record;
}

void ReadCounters(CountersRecord* record, ManagedString* text)
{
    StringObjectDictionary* object = Parse(text);
    ManagedObject* value = nullptr;
    record->LevelsFinished = ToInt32(Required(object, Key::LevelsFinished));
    record->LevelsWon = ToInt32(Required(object, Key::LevelsWon));
    record->LevelsLost = ToInt32(Required(object, Key::LevelsLost));
    // Read as optional, so records without this member still load and keep the default.
    if (Optional(object, Key::LevelsLeft, value))
        record->LevelsLeft = ToInt32(value);
    record->GoalsScored = ToInt32(Required(object, Key::GoalsScored));
    record->Credits = ToInt32(Required(object, Key::Credits));
    record->TaggedTotal = ToInt32(Required(object, Key::TaggedTotal));
    // The times are saved as floats but come back as whole numbers: 12.5 is read as 12, by the
    // rounding of ToInt32.
    record->LevelPlayTime = float(ToInt32(Required(object, Key::LevelPlayTime)));
    record->StagePlayTime = float(ToInt32(Required(object, Key::StagePlayTime)));
}

TextSlotsRecord* DefaultTextSlots()
{
    TextSlotsRecord* record = NewRecord<TextSlotsRecord>();
    // The table's order is not the slot order for the first two: Slot1 takes entry 1 and Slot2
    // entry 0. From Slot3 on, the entry is the slot number less one.
    record->Slot1 = TextSlotDefaults::Get(1);
    record->Slot2 = TextSlotDefaults::Get(0);
    record->Slot3 = TextSlotDefaults::Get(2);
    record->Slot4 = TextSlotDefaults::Get(3);
    record->Slot5 = TextSlotDefaults::Get(4);
    return record;
}

void ReadTextSlots(TextSlotsRecord* record, ManagedString* text)
{
    StringObjectDictionary* object = Parse(text);
    ManagedObject* value = nullptr;
    // A slot may be null, and stays null through saving and loading.
    record->Slot1 = TextOrNull(Required(object, Key::Slot1));
    record->Slot2 = TextOrNull(Required(object, Key::Slot2));
    record->Slot3 = TextOrNull(Required(object, Key::Slot3));
    record->Slot4 = TextOrNull(Required(object, Key::Slot4));
    // A record without the fifth slot keeps that slot's default text while the other four come
    // from the store.
    if (Optional(object, Key::Slot5, value))
        record->Slot5 = TextOrNull(value);
}

ProfileListRecord* DefaultProfiles()
{
    return NewRecord<ProfileListRecord>();
}

void ReadProfiles(ProfileListRecord* record, ManagedString* text)
{
    // One profile that does not read makes the whole list load as its default, and the others are
    // not kept.
    record->Profiles = ReadIndexedRecords<ProfileRecord, ReadProfile>(Required(Parse(text), Key::ProfilesMap), Key::ProfilePrefix);
}

// A record whose defaults are returned without storing: the stored text read over the defaults,
// or the defaults alone when there is none or it does not read.
template<class Record> Record* LoadWithDefaults(const char* key, Record* (*defaults)(), void (*read)(Record*, ManagedString*))
{
    ManagedString* name = Text(key);
    ManagedString* text = Fetch(name);
    if (IsEmpty(text))
        return defaults();
    // Reading goes over the defaults so that members missing from the text keep a sensible value.
    Record* record = defaults();
    // On failure the defaults are built again, because the reader may already have overwritten
    // part of the first record. The damaged text stays in the store until the next save.
    return ReadStored(name, text, [&] { read(record, text); }) ? record : defaults();
}
}

SettingsRecord* SaveManager::LoadSettings()
{
    return LoadWithDefaults(Key::Settings, &DefaultSettings, &ReadSettings);
}

void SaveManager::SaveCounters(CountersRecord* record)
{
    StringObjectDictionary* object = NewObject();
    Put(object, Key::LevelsFinished, Box(record->LevelsFinished));
    Put(object, Key::LevelsWon, Box(record->LevelsWon));
    Put(object, Key::LevelsLost, Box(record->LevelsLost));
    // Always written, although ReadCounters treats it as optional for records that lack it.
    Put(object, Key::LevelsLeft, Box(record->LevelsLeft));
    Put(object, Key::GoalsScored, Box(record->GoalsScored));
    Put(object, Key::Credits, Box(record->Credits));
    Put(object, Key::TaggedTotal, Box(record->TaggedTotal));
    Put(object, Key::LevelPlayTime, Box(record->LevelPlayTime));
    Put(object, Key::StagePlayTime, Box(record->StagePlayTime));
    Store(Key::Counters, object);
}

CountersRecord* SaveManager::LoadCounters()
{
    return LoadWithDefaults(Key::Counters, &DefaultCounters, &ReadCounters);
}

void SaveManager::SaveTextSlots(TextSlotsRecord* record)
{
    StringObjectDictionary* object = NewObject();
    Put(object, Key::Slot1, record->Slot1);
    Put(object, Key::Slot2, record->Slot2);
    Put(object, Key::Slot3, record->Slot3);
    Put(object, Key::Slot4, record->Slot4);
    Put(object, Key::Slot5, record->Slot5);
    Store(Key::TextSlots, object);
}

TextSlotsRecord* SaveManager::LoadTextSlots()
{
    return LoadWithDefaults(Key::TextSlots, &DefaultTextSlots, &ReadTextSlots);
}

void SaveManager::SaveProfiles(ProfileListRecord* record)
{
    StringObjectDictionary* object = NewObject();
    // A list whose array is null is stored as an empty map and comes back as an empty array, not
    // as null.
    Put(object, Key::ProfilesMap, IndexedRecords<ProfileRecord, ProfileObject>(record->Profiles, Key::ProfilePrefix));
    Store(Key::ProfileList, object);
}

ProfileListRecord* SaveManager::LoadProfiles()
{
    return LoadWithDefaults(Key::ProfileList, &DefaultProfiles, &ReadProfiles);
}

// ---- flag records, world records and the entry list: created when absent ----------------------

void SaveManager::SaveNamedFlags(NamedFlagsRecord* record)
{
    StringObjectDictionary* object = NewObject();
    // Uses the same enumeration as LoadNamedFlags; the two must change together, since the names
    // are the keys.
    Put(object, Key::NamedFlagsMap, NamedFlags(record->Flags, ManagedClassOf<NamedFlagId>::Get()));
    Store(Key::NamedFlags, object);
}

NamedFlagsRecord* SaveManager::LoadNamedFlags()
{
    // Gives the flags at their stored length, which may be below the current count.
    // ExtendNamedFlags has to run before code indexes flags added since the record was stored.
    return LoadCreated<NamedFlagsRecord>(Text(Key::NamedFlags), &CreateNamedFlags, [](NamedFlagsRecord* record, ManagedString* text) {
        record->Flags = ReadNamedFlags(Required(Parse(text), Key::NamedFlagsMap), ManagedClassOf<NamedFlagId>::Get());
    });
}

void SaveManager::CreateNamedFlags()
{
    NamedFlagsRecord* record = NewRecord<NamedFlagsRecord>();
    record->Flags = static_cast<ManagedArrayOf<bool>*>(NewFlags(ThemeList::EnumCount()));
    // The first two flags start set, so the enumeration must have at least two members.
    record->Flags->At<bool>(0) = true;
    record->Flags->At<bool>(1) = true;
    SaveNamedFlags(record);
}

void SaveManager::ExtendNamedFlags()
{
    // Works on a freshly loaded record and its own save. A record some caller loaded earlier keeps
    // its shorter array and would store it again if saved afterwards.
    NamedFlagsRecord* record = LoadNamedFlags();
    // Saves only when the array really grew, so calling this at every start costs one load and no
    // write.
    if (ManagedArrayOf<bool>* extended = Extended(record->Flags, ThemeList::EnumCount()))
    {
        record->Flags = extended;
        SaveNamedFlags(record);
    }
}

void SaveManager::SaveProgressFlags(ProgressFlagsRecord* record)
{
    StringObjectDictionary* object = NewObject();
    // Balance is stored under the Credits key. The counters use the same name, but in a separate
    // record.
    Put(object, Key::Credits, Box(record->Balance));
    Put(object, Key::StockA, Box(record->StockA));
    Put(object, Key::StockB, Box(record->StockB));
    Put(object, Key::ProgressFlagsMap, IndexedFlags(record->Flags, Key::ProgressFlagPrefix));
    // The shop's item arrays, members added after the first version (optional on reading).
    if (record->WorldItemsA != nullptr)
        Put(object, Key::WorldItemsAMap, IndexedFlags(record->WorldItemsA, Key::WorldItemPrefix));
    if (record->WorldItemsB != nullptr)
        Put(object, Key::WorldItemsBMap, IndexedFlags(record->WorldItemsB, Key::WorldItemPrefix));
    // A null item array is left out altogether, and ReadProgressFlags then gives it all false
    // flags.
    if (record->NamedItems != nullptr)
        Put(object, Key::NamedItemsMap, NamedFlags(record->NamedItems, ManagedClassOf<NamedFlagId>::Get()));
    ManagedString* passPhrase = PassPhrase();
    // JSON is built first and enciphered as a whole, so the store holds no readable members.
    // Reading undoes the steps in reverse: decipher, then parse.
    Store(Text(Key::ProgressFlags), SaveCipher::Encrypt(JsonCodec::Serialize(object), passPhrase));
}

namespace
{
// Declared ahead because the lambda in LoadProgressFlags calls it before its definition.
void ReadProgressFlags(ProgressFlagsRecord* record, ManagedString* text);
}

ProgressFlagsRecord* SaveManager::LoadProgressFlags()
{
    // A game without its cipher setting fails here, not as a damaged record.
    ManagedString* passPhrase = PassPhrase();
    // The lambda may hold the phrase by reference, since LoadCreated runs it before returning.
    // Deciphering happens inside the reader, so a managed exception from it counts as a damaged
    // record.
    return LoadCreated<ProgressFlagsRecord>(Text(Key::ProgressFlags), &CreateProgressFlags, [&](ProgressFlagsRecord* record, ManagedString* stored) {
        ManagedString* text = SaveCipher::Decrypt(stored, passPhrase);
        if (!IsEmpty(text))
            ReadProgressFlags(record, text);
    });
}

namespace
{
void ReadProgressFlags(ProgressFlagsRecord* record, ManagedString* text)
{
    StringObjectDictionary* object = Parse(text);
    ManagedObject* value = nullptr;
    // The three numbers are optional and keep what NewRecord gave them when absent; only the flag
    // map is required.
    if (Optional(object, Key::Credits, value))
        record->Balance = ToInt32(value);
    if (Optional(object, Key::StockA, value))
        record->StockA = ToInt32(value);
    if (Optional(object, Key::StockB, value))
        record->StockB = ToInt32(value);
    record->Flags = ReadIndexedFlags(Required(object, Key::ProgressFlagsMap), Key::ProgressFlagPrefix);
    // Records stored before the item arrays were kept load with none owned; shorter ones grow.
    record->WorldItemsA = ItemFlags(object, Key::WorldItemsAMap, nullptr, SaveManager::WorldCount);
    record->WorldItemsB = ItemFlags(object, Key::WorldItemsBMap, nullptr, SaveManager::WorldCount);
    // Sized by the theme enumeration rather than by worlds, and looked up by member name because
    // an enumeration is given.
    record->NamedItems = ItemFlags(object, Key::NamedItemsMap, ManagedClassOf<NamedFlagId>::Get(), ThemeList::EnumCount());
}
}

void SaveManager::CreateProgressFlags()
{
    ProgressFlagsRecord* record = NewRecord<ProgressFlagsRecord>();
    // A new player starts with 10 of each stock. Loading a record that lacks these members does
    // not give them, as the values are set only here.
    record->StockA = 10;
    record->StockB = 10;
    record->WorldItemsA = static_cast<ManagedArrayOf<bool>*>(NewFlags(WorldCount));
    record->WorldItemsB = static_cast<ManagedArrayOf<bool>*>(NewFlags(WorldCount));
    record->NamedItems = static_cast<ManagedArrayOf<bool>*>(NewFlags(ThemeList::EnumCount()));
    record->Flags = static_cast<ManagedArrayOf<bool>*>(NewFlags(ProgressFlagCount));
    SaveProgressFlags(record);
}

void SaveManager::SaveUnlockFlags(UnlockFlagsRecord* record)
{
    StringObjectDictionary* object = NewObject();
    Put(object, Key::UnlockFlagsMap, IndexedFlags(record->Flags, Key::UnlockFlagPrefix));
    Store(Key::UnlockFlags, object);
}

UnlockFlagsRecord* SaveManager::LoadUnlockFlags()
{
    return LoadCreated<UnlockFlagsRecord>(Text(Key::UnlockFlags), &CreateUnlockFlags, [](UnlockFlagsRecord* record, ManagedString* text) {
        // Keeps the stored length; ExtendUnlockFlags brings an older record up to UnlockFlagCount.
        record->Flags = ReadIndexedFlags(Required(Parse(text), Key::UnlockFlagsMap), Key::UnlockFlagPrefix);
    });
}

void SaveManager::CreateUnlockFlags()
{
    UnlockFlagsRecord* record = NewRecord<UnlockFlagsRecord>();
    // Everything starts locked, since the new flags are false.
    record->Flags = static_cast<ManagedArrayOf<bool>*>(NewFlags(UnlockFlagCount));
    SaveUnlockFlags(record);
}

void SaveManager::ExtendUnlockFlags()
{
    UnlockFlagsRecord* record = LoadUnlockFlags();
    // The old flags keep their indices, so new flags may only be added at the end of the range.
    // Inserting one in the middle would shift what players have already unlocked.
    if (ManagedArrayOf<bool>* extended = Extended(record->Flags, UnlockFlagCount))
    {
        record->Flags = extended;
        SaveUnlockFlags(record);
    }
}

void SaveManager::SaveOptionFlags(OptionFlagsRecord* record)
{
    StringObjectDictionary* object = NewObject();
    // Named by OnceFlagId, a different enumeration from that of the named flags, though both go
    // through the same helper.
    Put(object, Key::OptionFlagsMap, NamedFlags(record->Flags, ManagedClassOf<OnceFlagId>::Get()));
    Store(Key::OptionFlags, object);
}

OptionFlagsRecord* SaveManager::LoadOptionFlags()
{
    return LoadCreated<OptionFlagsRecord>(Text(Key::OptionFlags), &CreateOptionFlags, [](OptionFlagsRecord* record, ManagedString* text) {
        record->Flags = ReadNamedFlags(Required(Parse(text), Key::OptionFlagsMap), ManagedClassOf<OnceFlagId>::Get());
    });
}

void SaveManager::CreateOptionFlags()
{
    OptionFlagsRecord* record = NewRecord<OptionFlagsRecord>();
    // The count must match the members of OnceFlagId, because each index is stored under the name
    // of the member with that value.
    record->Flags = static_cast<ManagedArrayOf<bool>*>(NewFlags(kOnceFlagIdCount));
    SaveOptionFlags(record);
}

void SaveManager::ExtendOptionFlags()
{
    OptionFlagsRecord* record = LoadOptionFlags();
    // Needed after members are added to OnceFlagId; the added ones start false and the stored ones
    // are kept.
    if (ManagedArrayOf<bool>* extended = Extended(record->Flags, kOnceFlagIdCount))
    {
        record->Flags = extended;
        SaveOptionFlags(record);
    }
}

ManagedString* SaveManager::WorldKey(int32_t world)
{
    // The number goes in as it is, not less one: world 3 ends in "03".
    return IndexedKey(Key::WorldPrefix, world);
}

void SaveManager::SaveWorld(WorldRecord* record)
{
    StringObjectDictionary* object = NewObject();
    Put(object, Key::Id, Box(record->Id));
    Put(object, Key::LevelsMap, IndexedRecords<LevelRecord, LevelObject>(record->Levels, Key::LevelPrefix));
    Put(object, Key::StagesMap, IndexedRecords<LevelItemsRecord, StageObject>(record->Stages, Key::StagePrefix));
    // The key comes from the record's own Id, not from the world it was loaded for. Changing Id
    // would therefore write the record over another world.
    Store(WorldKey(record->Id), JsonCodec::Serialize(object));
}

namespace
{
// The array of at least fullLength records holding the old ones at their indices, each missing
// one made by the maker from its index; the old array when it is long enough already.
template<class Record, class Make> ManagedArrayOf<Record*>* Completed(ManagedArrayOf<Record*>* records, int32_t fullLength, Make make)
{
    const int32_t kept = Length(records);
    // An array that is long enough is returned itself, so a caller may assign the result without
    // checking.
    if (kept >= fullLength)
        return records;
    ManagedArray* completed = NewRecords<Record>(fullLength);
    // With 3 stored records and a full length of 5, indices 0 to 2 take over the same objects and
    // 3 and 4 are made. No element is left null, which IndexedRecords relies on.
    for (int32_t i = 0; i < fullLength; ++i)
        completed->At<Record*>(i) = i < kept ? records->template At<Record*>(i) : make(i);
    return static_cast<ManagedArrayOf<Record*>*>(completed);
}

// Fills a world record up to the map's levels, stages and items with the defaults of a new
// world, keeping what it holds: a record stored short (fewer stages than the map has pads) reads
// as a whole one, and the next save of it stores it whole.
void CompleteWorld(WorldRecord* record)
{
    record->Levels = Completed(record->Levels, SaveManager::LevelsPerWorld, [](int32_t i) {
        LevelRecord* level = NewRecord<LevelRecord>();
        // Numbers start at 1 while indices start at 0.
        level->Level = i + 1;
        level->IsDefault = true;
        return level;
    });
    // The stages have to be filled up before the loop below, which indexes StagesPerWorld of them.
    record->Stages = Completed(record->Stages, SaveManager::StagesPerWorld, [](int32_t i) {
        LevelItemsRecord* stage = NewRecord<LevelItemsRecord>();
        stage->Stage = i + 1;
        return stage;
    });
    for (int32_t i = 0; i < SaveManager::StagesPerWorld; ++i)
    {
        LevelItemsRecord* stage = record->Stages->At<LevelItemsRecord*>(i);
        // Covers both short stored stages and stages just made, whose items were not set above:
        // Extended gives those an array of false flags.
        if (ManagedArrayOf<bool>* extended = Extended(stage->Collected, SaveManager::ItemsPerStage))
            stage->Collected = extended;
    }
}
}

WorldRecord* SaveManager::LoadWorld(int32_t world)
{
    // The world number is captured so that a missing or damaged world is created under the same
    // key that is read back.
    return LoadCreated<WorldRecord>(WorldKey(world), [world] { CreateWorld(world); }, [](WorldRecord* record, ManagedString* text) {
        StringObjectDictionary* object = Parse(text);
        record->Id = ToInt32(Required(object, Key::Id));
        record->Levels = ReadIndexedRecords<LevelRecord, ReadLevel>(Required(object, Key::LevelsMap), Key::LevelPrefix);
        record->Stages = ReadIndexedRecords<LevelItemsRecord, ReadStage>(Required(object, Key::StagesMap), Key::StagePrefix);
        // Changes the loaded object only. It runs after both arrays are read, so it sees what was
        // really stored.
        CompleteWorld(record);
    });
}

void SaveManager::CreateWorld(int32_t world)
{
    WorldRecord* record = NewRecord<WorldRecord>();
    record->Id = world;
    // An empty record is completed into a whole new world, so new and filled-up worlds share the
    // same defaults.
    CompleteWorld(record);
    SaveWorld(record);
}

void SaveManager::SaveEntries(EntryListRecord* record)
{
    StringObjectDictionary* object = NewObject();
    // The array must hold no null entries, as EntryObject reads them directly.
    Put(object, Key::EntriesMap, IndexedRecords<EntryRecord, EntryObject>(record->Entries, Key::EntryPrefix));
    Store(Key::EntryList, object);
}

EntryListRecord* SaveManager::LoadEntries()
{
    return LoadCreated<EntryListRecord>(Text(Key::EntryList), &CreateEntries, [](EntryListRecord* record, ManagedString* text) {
        record->Entries = ReadIndexedRecords<EntryRecord, ReadEntry>(Required(Parse(text), Key::EntriesMap), Key::EntryPrefix);
    });
}

void SaveManager::CreateEntries()
{
    EntryListRecord* record = NewRecord<EntryListRecord>();
    // One entry for each world, found at index world - 1; UnlockWorld relies on this order.
    record->Entries = static_cast<ManagedArrayOf<EntryRecord*>*>(NewRecords<EntryRecord>(WorldCount));
    for (int32_t i = 0; i < WorldCount; ++i)
    {
        EntryRecord* entry = NewRecord<EntryRecord>();
        entry->Id = i + 1;
        // Only the first world starts open; the others wait for UnlockWorld.
        entry->Locked = i != 0;
        record->Entries->At<EntryRecord*>(i) = entry;
    }
    SaveEntries(record);
}

// ---- maintenance and rules ------------------------------------------------------------------

void SaveManager::DeleteKey(ManagedString* key)
{
    // Takes the whole key as stored; for a world that is the one WorldKey gives.
    PlayerPrefs::DeleteKey(key);
}

void SaveManager::DeleteAll()
{
    // Removes everything in PlayerPrefs, not only the records of this class. Objects already
    // loaded keep their contents and would be stored again if saved.
    PlayerPrefs::DeleteAll();
}

void SaveManager::UnlockWorld(int32_t world)
{
    // Loads its own copy, so an entry list that a caller already holds does not show the change
    // until it is loaded again.
    EntryListRecord* list = LoadEntries();
    const int32_t index = world - 1;
    // World 1 is skipped because CreateEntries opens it, and numbers outside the list are ignored
    // without an error. World 3 changes index 2.
    if (index < 1 || index >= Length(list->Entries))
        return;
    list->Entries->At<EntryRecord*>(index)->Locked = false;
    SaveEntries(list);
}

bool SaveManager::IsWin(LevelRecord* result)
{
    // A draw is not a win: 2 goals to 2 gives false. Null stands for no result and gives false as
    // well, which BetterResult relies on.
    return result != nullptr && result->OpponentGoals < result->PlayerGoals;
}

int32_t SaveManager::Stars(int32_t points, int32_t playerGoals, int32_t opponentGoals)
{
    // Stored counts may be anything a tampered store holds: the sums are taken wide.
    const int64_t total = int64_t(playerGoals) + opponentGoals;
    // Without goals on either side there is no share to rate. Any other result gives at least 1
    // star, even a lost one.
    if (total <= 0)
        return 0;
    // The points beyond the goals' share, counted in whole goals (truncating toward zero).
    // One goal is worth the goal counter's points per goal.
    constexpr int64_t perGoal = GoalCounter::PointsPerGoal;
    // Negative when the points fall short of the goals. For 3 goals to 2 with exactly the points
    // of 3 goals, extra is 0; with one goal's points more it is 1; with the points of a single
    // goal it is -2.
    const int64_t extra = (int64_t(points) - perGoal * playerGoals) / perGoal;
    const float x = float(int64_t(playerGoals) + extra);
    // In the same example total is 5, so 3 stars need 3.75 and 2 stars need 2. An x of 4 gives 3
    // stars, 3 gives 2 stars and 1 gives 1 star.
    if (x >= 0.75f * float(total))
        return 3;
    if (x >= 0.4f * float(total))
        return 2;
    return 1;
}

LevelRecord* SaveManager::BetterResult(LevelRecord* kept, LevelRecord* result)
{
    // Returns one of its two arguments and not a copy, or null when neither is a win. Either may
    // be null.
    if (IsWin(kept))
    {
        if (!IsWin(result))
            return kept;
        // Between two wins the kept one stays only if it has at least as many stars and strictly
        // more points. With equal points the new result is taken.
        if (Stars(kept->Points, kept->PlayerGoals, kept->OpponentGoals) >= Stars(result->Points, result->PlayerGoals, result->OpponentGoals) &&
            result->Points < kept->Points)
            return kept;
        return result;
    }
    return IsWin(result) ? result : nullptr;
}

int32_t SaveManager::CountCollected(LevelItemsRecord* stage)
{
    if (stage == nullptr)
        RaiseManagedNullReference();
    int32_t count = 0;
    // A stage without an item array counts as 0, while a null stage raises above.
    for (int32_t i = 0; i < Length(stage->Collected); ++i)
        count += stage->Collected->At<bool>(i) ? 1 : 0;
    return count;
}

bool SaveManager::IsNotLevelScene(ManagedString* sceneName)
{
    ManagedArray* parts = SplitSceneName(sceneName);
    // Splitting gives at least one part, so index 0 exists even for a name without a dash. The
    // comparison is exact, including case.
    return !System::StringOperations::Equals(parts->At<ManagedString*>(0), SceneNameTable::Get(SceneNameTable::kLevelScenePrefix));
}

int32_t SaveManager::WorldOfScene(ManagedString* sceneName)
{
    // The second part of the name. Check the scene with IsNotLevelScene first, since a name
    // without a number there raises.
    return SceneNumber(sceneName, 1);
}

int32_t SaveManager::LevelOfActiveScene()
{
    // Reads the scene active at the time of the call, so the result changes with a scene switch.
    // It raises in scenes whose name has no third part.
    return SceneNumber(ZelkoEngine::Application::get_activeSceneName(), 2);
}

int32_t SaveManager::SaturatedAdd(int32_t count, int32_t added)
{
    // Added in 64 bits, where two 32-bit values cannot overflow. INT32_MAX plus 1 stays INT32_MAX,
    // so a counter stops at its limit and does not turn negative.
    const int64_t sum = int64_t(count) + added;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : int32_t(sum);
}

int32_t SaveManager::WorldBonusFlag(int32_t world)
{
    // World 2 gives 4 and world 3 gives 5, up to WorldCount + 2. World 1 and numbers out of range
    // share 3.
    return world >= 2 && world <= WorldCount ? world + 2 : 3;
}

void SaveManager::Start()
{
    ZelkoEngine::Transform* transform = get_transform();
    // The scale has to be remembered before it is shrunk, because it is the target the tween grows
    // back to.
    RememberedScale = transform->get_localScale();
    transform->set_localScale(ZelkoEngine::Vector3{0.1f, 0.1f, 0.1f});
    // Runs once over 2 seconds from the 0.1 scale set above, and bounces as it reaches the
    // remembered size.
    Tween::ScaleTo(get_gameObject(), Tween::Hash({{TweenKeys::X, RememberedScale.x},
                                                  {TweenKeys::Y, RememberedScale.y},
                                                  {TweenKeys::Z, RememberedScale.z},
                                                  {TweenKeys::Time, 2.0f},
                                                  {TweenKeys::Loop, int32_t(TweenLoop::None)},
                                                  {TweenKeys::Easing, int32_t(TweenEasing::OutBounce)}}));
}

// Lists the members by name for the managed class, so renaming one means changing its entry too.
// WorldKey, SaturatedAdd and ValueToInt32 have no entry here.
ZELKO_BEGIN_MANAGED_CLASS(SaveManager, GAME_ASSEMBLY, "", "SaveManager", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(RememberedScale, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(SaveSettings, kManagedMethodPublic)
    ZELKO_METHOD(LoadSettings, kManagedMethodPublic)
    ZELKO_METHOD(RateLevel, kManagedMethodPublic)
    ZELKO_METHOD(SaveCounters, kManagedMethodPublic)
    ZELKO_METHOD(LoadCounters, kManagedMethodPublic)
    ZELKO_METHOD(SaveNamedFlags, kManagedMethodPublic)
    ZELKO_METHOD(LoadNamedFlags, kManagedMethodPublic)
    ZELKO_METHOD(CreateNamedFlags, kManagedMethodPublic)
    ZELKO_METHOD(ExtendNamedFlags, kManagedMethodPublic)
    ZELKO_METHOD(SaveProgressFlags, kManagedMethodPublic)
    ZELKO_METHOD(LoadProgressFlags, kManagedMethodPublic)
    ZELKO_METHOD(CreateProgressFlags, kManagedMethodPublic)
    ZELKO_METHOD(SaveUnlockFlags, kManagedMethodPublic)
    ZELKO_METHOD(LoadUnlockFlags, kManagedMethodPublic)
    ZELKO_METHOD(CreateUnlockFlags, kManagedMethodPublic)
    ZELKO_METHOD(ExtendUnlockFlags, kManagedMethodPublic)
    ZELKO_METHOD(SaveOptionFlags, kManagedMethodPublic)
    ZELKO_METHOD(LoadOptionFlags, kManagedMethodPublic)
    ZELKO_METHOD(CreateOptionFlags, kManagedMethodPublic)
    ZELKO_METHOD(ExtendOptionFlags, kManagedMethodPublic)
    ZELKO_METHOD(SaveWorld, kManagedMethodPublic)
    ZELKO_METHOD(LoadWorld, kManagedMethodPublic)
    ZELKO_METHOD(CreateWorld, kManagedMethodPublic)
    ZELKO_METHOD(SaveEntries, kManagedMethodPublic)
    ZELKO_METHOD(LoadEntries, kManagedMethodPublic)
    ZELKO_METHOD(CreateEntries, kManagedMethodPublic)
    ZELKO_METHOD(SaveProfiles, kManagedMethodPublic)
    ZELKO_METHOD(LoadProfiles, kManagedMethodPublic)
    ZELKO_METHOD(SaveTextSlots, kManagedMethodPublic)
    ZELKO_METHOD(LoadTextSlots, kManagedMethodPublic)
    ZELKO_METHOD(DeleteKey, kManagedMethodPublic)
    ZELKO_METHOD(DeleteAll, kManagedMethodPublic)
    ZELKO_METHOD(UnlockWorld, kManagedMethodPublic)
    ZELKO_METHOD(IsWin, kManagedMethodPublic)
    ZELKO_METHOD(Stars, kManagedMethodPublic)
    ZELKO_METHOD(BetterResult, kManagedMethodPublic)
    ZELKO_METHOD(CountCollected, kManagedMethodPublic)
    ZELKO_METHOD(IsNotLevelScene, kManagedMethodPublic)
    ZELKO_METHOD(WorldOfScene, kManagedMethodPublic)
    ZELKO_METHOD(LevelOfActiveScene, kManagedMethodPublic)
    ZELKO_METHOD(WorldBonusFlag, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
