/*
 * Small inline functions for reading entries, building popup texts, and placing and destroying
 * displays. They keep no state, and being inline they can be included by several sources without
 * clashing definitions. The using directives below reach every file that includes this one.
 */
#pragma once
// What the classes of this family share in their sources; include it only from them.
#include <string>
#include "Game/Gameplay/Balls/EntryFigure.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/EntryList/SlotContent.h"
#include "Game/Services/ScreenClasses.h"
#include "Game/Services/StringList.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/ProfileRecordList.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::Text;

namespace EntryListHelpers
{
// The null check covers the list only; callers keep the index within m_Size.
inline ProfileRecord* EntryAt(ProfileRecordList* list, int32_t index)
{
    if (list == nullptr)
        RaiseManagedNullReference();
    return ManagedListGet<ProfileRecord*>(list, index);
}

// The text is converted while the temporary std::string still exists; its pointer must not be
// kept.
inline ManagedString* Decimal(int32_t value)
{
    return Text(std::to_string(value).c_str());
}

// Builds a new list per call and keeps the given order.
inline StringList* TextsOf(std::initializer_list<ManagedString*> texts)
{
    auto* list = static_cast<StringList*>(AllocateManagedObject(&StringList::s_ManagedClass));
    for (ManagedString* text : texts)
        ManagedListAdd<ManagedString*>(list, text);
    return list;
}

// The prop of the entry at the pose: its figure enabled with the entry's kind.
inline GameObject* PlaceProp(GameObject* prefabA, GameObject* prefabB, ProfileRecord* entry, Vector3 position, Quaternion rotation)
{
    // Value2 of 0 chooses prefab A, any other value B.
    GameObject* prop = Object::Instantiate<GameObject>(entry->Value2 != 0 ? prefabB : prefabA, position, rotation);
    EntryFigure* figure = prop->GetComponentInChildren<EntryFigure>();
    if (figure == nullptr)
        RaiseManagedNullReference();
    figure->figureEnabled = true;
    figure->kind = entry->Value1;
    return prop;
}

// The prefab must carry a HintPopup, as callers do not check for null.
inline HintPopup* LabelPopup(GameObject* label)
{
    return Gameplay::RequiredComponentOf<HintPopup>(label);
}

inline bool SameTexts(ManagedString* a, ManagedString* b)
{
    return System::StringOperations::Equals(a, b);
}

// Leaves the SlotContent readable, so its slot can still be released or reused.
inline void DestroyContent(SlotContent* content)
{
    Object::Destroy(content->prop, 0.0f);
    Object::Destroy(content->label, 0.0f);
}
}
