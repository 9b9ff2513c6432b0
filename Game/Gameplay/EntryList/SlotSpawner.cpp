/*
 * Picks one profile at random when the component starts and stands it at the component's own
 * place, as a prop with labels. Start walks from the registry to the progress facade to the
 * profile list and hands one record to Show. Show parents what it builds to this component's
 * transform, so the prop and the labels move with it.
 */
#include "Game/Gameplay/EntryList/SlotSpawner.h"
#include <string>
#include "Game/Gameplay/EntryList/EntryListHelpers.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Menus/HintPopup/HintPopup.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Services/ProfileRecord.h"
#include "Game/Services/ProfileRecordList.h"
#include "Game/Services/ProgressFacade.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using namespace ZelkoEngine;
using Gameplay::ComponentOf;
using Gameplay::Text;
using namespace EntryListHelpers;

void SlotSpawner::Start()
{
    registry = Gameplay::RequiredRegistry();
    progress = ComponentOf<ProgressFacade>(registry->GetProgressObject());
    if (progress == nullptr)
        RaiseManagedNullReference();
    entries = progress->GetProfiles();
    // Having no profiles is accepted: nothing is shown, and as Update is empty, the choice is not
    // tried again later.
    if (entries == nullptr || entries->m_Size == 0)
        return;
    // The integer Range leaves out its upper bound, so 4 profiles give an index from 0 to 3. An
    // empty list has no valid index and must have been turned away before this.
    Show(EntryAt(entries, Random::Range(0, entries->m_Size)));
}

// Nothing shown earlier is removed, so a second call adds another prop and another set of labels
// at the same place.
void SlotSpawner::Show(ProfileRecord* entry)
{
    Transform* self = get_transform();
    const Vector3 position = self->get_position();
    const Quaternion rotation = self->get_rotation();
    GameObject* prop = PlaceProp(propPrefabA, propPrefabB, entry, position, rotation);
    prop->get_transform()->set_parent(self);
    // A null prefab array simply means no labels.
    for (int32_t i = 0; labelPrefabs != nullptr && i < labelPrefabs->length; ++i)
    {
        GameObject* label = Object::Instantiate<GameObject>(Item(labelPrefabs, i), position, rotation);
        HintPopup* popup = LabelPopup(label);
        popup->SetStyle(entry->Value1);
        popup->replacementList = TextsOf({entry->Text2});
        label->get_transform()->set_parent(self);
    }
}

ZELKO_BEGIN_MANAGED_CLASS(SlotSpawner, GAME_ASSEMBLY, "", "SlotSpawner", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(propPrefabA, kManagedFieldPublic)
    ZELKO_FIELD(propPrefabB, kManagedFieldPublic)
    ZELKO_FIELD(labelPrefabs, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(progress, kManagedFieldPrivate)
    ZELKO_FIELD(entries, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(Show, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
