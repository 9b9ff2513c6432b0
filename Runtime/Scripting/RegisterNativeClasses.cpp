/*
 * Walks one ordered table of class IDs to register the engine's native classes, and looks up type
 * records through the same table. A row without a name is handed to the entry that
 * NativeClassTable holds for its ID, if there is one; a row with a name is registered here, into a
 * record at the same index in a static array. Lookup follows the same split, so both functions
 * must keep agreeing on what a null name means.
 */
#include "Runtime/Scripting/RegisterNativeClasses.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/SimpleTypes.h"
#include "Runtime/BaseClasses/NativeClassTable.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/BaseClasses/TrackedAssetAttribute.h"

namespace
{
const int A = kClassFlagAbstract;
const int S = kClassFlagSealed;

// One row per native class in registration order. A class whose code is part of the program has
// no name here: its folder's table (NativeClassTable) registers it, and a program that does not
// link that folder's layer leaves it out. The others get a record without a factory, so their
// class IDs and their place in the hierarchy stay known until their code arrives.
struct NativeClass
{
    // For a row without a name only classID is read: the entry's own registerClass does the rest,
    // and changing the base, module, flags or trackedAsset column has no effect. With a name, all
    // columns are used, and a baseID of 0 stands for Object.
    int32_t classID;
    const char* name;
    const char* classNamespace;
    int32_t baseID;
    const char* module;
    int flags;
    bool trackedAsset;
};

// Rows are registered from top to bottom, so moving one changes the registration order. An ID may
// appear only once, because the lookup stops at the first match. ID 0 must not be used, since
// GetNativeClassRecord answers it with Object before it reads the table.
const NativeClass kNativeClasses[] = {
    {20, nullptr, "", 0, "Core", 0, false},
    {8, nullptr, "", 0, "Core", 0, false},
    {2, nullptr, "", 0, "Core", 0, false},
    {18, nullptr, "", 0, "Core", 0, false},
    {108, nullptr, "", 0, "Core", 0, false},
    {21, nullptr, "", 0, "Core", 0, false},
    {130, nullptr, "", 0, "Core", 0, false},
    {28, nullptr, "", 0, "Core", 0, true},
    {27, nullptr, "", 0, "Core", 0, true},
    {89, nullptr, "", 0, "Core", 0, true},
    {117, nullptr, "", 0, "Core", 0, true},
    {187, nullptr, "", 0, "Core", 0, true},
    {84, nullptr, "", 0, "Core", 0, true},
    {1480428607, nullptr, "", 0, "Core", 0, true},
    {150, nullptr, "", 0, "Core", 0, false},
    {1, nullptr, "", 0, "Core", 0, false},
    {47, nullptr, "", 0, "Core", 0, false},
    {6, nullptr, "", 0, "Core", 0, false},
    {9, nullptr, "", 0, "Core", 0, false},
    {25, nullptr, "", 0, "Core", 0, false},
    {48, nullptr, "", 0, "Core", 0, false},
    {33, nullptr, "", 0, "Core", 0, false},
    {23, nullptr, "", 0, "Core", 0, false},
    {133, nullptr, "", 0, "Core", 0, false},
    {131, nullptr, "", 0, "Core", 0, false},
    {92, nullptr, "", 0, "Core", 0, false},
    {43, nullptr, "", 0, "Core", 0, true},
    {114, nullptr, "", 0, "Core", 0, false},
    {215, nullptr, "", 0, "Core", 0, false},
    {49, nullptr, "", 0, "Core", 0, false},
    {224, nullptr, "", 0, "Core", 0, false},
    {4, nullptr, "", 0, "Core", 0, false},
    {213, nullptr, "", 0, "Core", 0, false},
    {132, nullptr, "", 0, "TextRendering", 0, false},
    {128, nullptr, "", 0, "TextRendering", 0, false},
    {83, nullptr, "", 0, "Audio", 0, false},
    {271, nullptr, "", 0, "Audio", 0, false},
    {81, nullptr, "", 0, "Audio", 0, false},
    {180, nullptr, "", 0, "Audio", A, false},
    {82, nullptr, "", 0, "Audio", 0, false},
    {198, nullptr, "", 0, "ParticleSystem", 0, false},
    {199, nullptr, "", 0, "ParticleSystem", 0, false},
    {54, nullptr, "", 0, "Physics", 0, false},
    {56, nullptr, "", 0, "Physics", 0, false},
    {143, nullptr, "", 0, "Physics", 0, false},
    {111, nullptr, "", 0, "Animation", 0, false},
    {221, nullptr, "", 0, "Animation", 0, false},
    {93, nullptr, "", 0, "Animation", 0, false},
    {96, nullptr, "", 0, "Core", 0, false},
    {78, nullptr, "", 0, "Core", 0, false},
    {30, nullptr, "", 0, "Core", 0, false},
    {98, nullptr, "", 0, "Core", 0, false},
    {13, nullptr, "", 0, "Core", 0, false},
    {5, nullptr, "", 0, "Core", 0, false},
    {141, nullptr, "", 0, "Core", 0, false},
    {129, nullptr, "", 0, "Core", 0, false},
    {147, nullptr, "", 0, "Core", 0, false},
    {300, nullptr, "", 0, "Core", 0, false},
    {94, nullptr, "", 0, "Core", 0, false},
    {55, nullptr, "", 0, "Physics", 0, false},
    {116, nullptr, "", 0, "Core", 0, false},
    {115, nullptr, "", 0, "Core", 0, false},
    {11, nullptr, "", 0, "Audio", 0, false},
    {310, nullptr, "", 0, "ZelkoConnect", 0, false},
    {301, nullptr, "", 0, "CloudWebServices", 0, false},
    {303, nullptr, "", 0, "ZelkoAnalytics", 0, false},
    {124, nullptr, "", 0, "Core", 0, false},
    {3, nullptr, "", 0, "Core", 0, false},
    {157, nullptr, "", 0, "Core", 0, false},
    {104, nullptr, "", 0, "Core", 0, false},
    {207, nullptr, "", 0, "Animation", 0, false},
    {74, nullptr, "", 0, "Animation", 0, false},
    {95, nullptr, "", 0, "Animation", 0, false},
    {65, nullptr, "", 0, "Physics", 0, false},
    {137, nullptr, "", 0, "Core", 0, false},
    {64, nullptr, "", 0, "Physics", 0, false},
    {136, nullptr, "", 0, "Physics", 0, false},
    {90, nullptr, "", 0, "Animation", 0, false},
    {135, nullptr, "", 0, "Physics", 0, false},
    {134, nullptr, "", 0, "Physics", 0, false},
    {258, nullptr, "", 0, "Core", 0, false},
    {200, nullptr, "", 0, "Core", 0, false},
    {72, nullptr, "", 0, "Core", 0, false},
    // The animation constraints, registered by the animation module: their class IDs are the
    // project's own (1100 to 1105, held by no other class).
    {1100, nullptr, "", 0, "Animation", 0, false},
    {1101, nullptr, "", 0, "Animation", 0, false},
    {1102, nullptr, "", 0, "Animation", 0, false},
    {1103, nullptr, "", 0, "Animation", 0, false},
    {1104, nullptr, "", 0, "Animation", 0, false},
    {1105, nullptr, "", 0, "Animation", 0, false},
    // The project's animator controller asset (1106, held by no other class).
    {1106, nullptr, "", 0, "Animation", 0, false},
};
constexpr size_t kNativeClassCount = sizeof(kNativeClasses) / sizeof(kNativeClasses[0]);
// Adding or removing a row stops the build until this number is changed too: one more row makes
// the count 91.
static_assert(kNativeClassCount == 90);
// The type table numbers at most this many types and does not check it itself.
static_assert(1 + kSimpleTypeCount + kNativeClassCount <= size_t(RuntimeTypeTable::kMaxTypes));
// Parallel to kNativeClasses: row i with a name owns record i. Static storage keeps the addresses
// valid for the whole run, so a record can be pointed to before it is registered.
RTTI s_PendingClassRecords[kNativeClassCount];
}

// ID 0 gives Object's record. ID 20 matches the first row, which has no name, so the answer comes
// from NativeClassTable. ID 7 is in no row and gives null, even if NativeClassTable should hold an
// entry for it.
const RTTI* GetNativeClassRecord(int32_t classID)
{
    if (classID == 0)
        return &Object::s_TypeRecord;
    for (size_t i = 0; i < kNativeClassCount; ++i)
    {
        if (kNativeClasses[i].classID != classID)
            continue;
        if (kNativeClasses[i].name != nullptr)
            return &s_PendingClassRecords[i];
        const NativeClassEntry* entry = NativeClassTable::Find(classID);
        // Null here means that the class is listed but no linked folder supplies it, so callers
        // must expect null even for a listed ID.
        return entry != nullptr ? entry->record : nullptr;
    }
    return nullptr;
}

void RegisterNativeClasses()
{
    RegisterSimpleTypes();
    for (size_t i = 0; i < kNativeClassCount; ++i)
    {
        const NativeClass& c = kNativeClasses[i];
        if (c.name == nullptr)
        {
            // A class without an entry is passed over silently, so a program that leaves out a
            // folder still registers the remaining rows.
            if (const NativeClassEntry* entry = NativeClassTable::Find(c.classID))
                entry->registerClass();
            continue;
        }
        // The base is found by ID and may be a record whose own row comes later, as the lookup
        // returns an address without checking registration. The attribute pointer and its count
        // depend on the same flag, so a count of 1 always goes with the attribute and a count of 0
        // with null.
        RegisterObjectClass(s_PendingClassRecords[i], GetNativeClassRecord(c.baseID), nullptr, c.name, c.classNamespace,
                            c.module, c.classID, 0, c.flags, ObjectClassCallbacks(),
                            c.trackedAsset ? GetTrackedAssetAttribute() : nullptr, c.trackedAsset ? 1 : 0);
    }
}
