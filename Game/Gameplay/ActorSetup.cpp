/*
 * Configures actors when a level starts and then reacts to balls moving through the zones around
 * them. The set-up behaviours walk their entry arrays once and write into the actors. ActorSkin
 * and ActorOutfit choose a set of materials in their own ways and share DressActor to put them on
 * the renderers. The chasing and alert zones keep a list of the balls inside them, filled and
 * emptied by trigger messages and cleared of destroyed balls in each Update, and drive their actor
 * from that list.
 */
#include "Game/Gameplay/ActorSetup.h"
#include "Game/Gameplay/ActorController.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/ThemeAssets.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using Gameplay::Text;

namespace
{
// Null raises NullReferenceException, as using it would.
template<class T> T* Required(T* value)
{
    return ManagedNonNull(value);
}

[[noreturn]] void RaiseIndex()
{
    // The type and message match what managed code gets from an array access out of range.
    RaiseManagedExceptionByName("System", "IndexOutOfRangeException", "Index was outside the bounds of the array.");
}

bool IsBall(Collider* other)
{
    return Gameplay::HasTag(other, GameNames::BallTag);
}

// A null array counts as empty and null entries are passed over, so the callback gets an existing
// entry each time.
template<class Entry, class Apply> void ForEachEntry(ManagedArrayOf<Entry*>* entries, const Apply& apply)
{
    if (entries == nullptr)
        return;
    for (int32_t i = 0; i < entries->length; ++i)
        if (Entry* entry = Item(entries, i))
            apply(*entry);
}

// Drops destroyed objects; the index moves on only past live ones. True when one was dropped.
bool RemoveDestroyed(GameObjectList* list)
{
    bool removed = false;
    // The count is read again on each turn because the list shrinks. With live, dead, dead, live,
    // index 1 is removed twice and the last object is then checked at index 1. A null list raises
    // even before the first turn.
    for (int32_t i = 0; i < Required(list)->Count();)
    {
        if (Object::op_Implicit(list->Get(i)))
            ++i;
        else
        {
            list->RemoveAt(i);
            removed = true;
        }
    }
    return removed;
}

void RemoveObject(GameObjectList* list, GameObject* object)
{
    // One call takes out one entry. An object with two ball colliders is added twice and leaves
    // with two exits, so it stays listed until the second. An object not in the list is ignored.
    const int32_t at = Required(list)->IndexOf(object);
    if (at >= 0)
        list->RemoveAt(at);
}

ManagedArrayOf<Material*>* MaterialsOf(GameObject* holder)
{
    if (!Object::op_Implicit(holder))
        RaiseManagedNullReference();
    return Required(holder->GetComponent<Renderer>())->get_materials();
}

// Writes only to the array; the renderer changes when DressActor hands the array back. Callers
// pass constant slots from 0 up, so only the upper bound is tested.
void Put(ManagedArrayOf<Material*>* materials, int32_t slot, Material* material)
{
    if (materials == nullptr)
        RaiseManagedNullReference();
    if (slot >= materials->length)
        RaiseIndex();
    Item(materials, slot) = material;
}
}

// ---- set-up behaviours

void ActorTypeSetup::Start()
{
    // An entry without an actor raises and ends the loop, so the entries after it are not applied.
    ForEachEntry(entries, [](ActorValueEntry& entry) { Required(entry.actor)->SetActorType(entry.value); });
}

void ActorWalkSetup::Start()
{
    // Treats a missing actor as ActorTypeSetup does: it raises.
    ForEachEntry(entries, [](ActorValueEntry& entry) { Required(entry.actor)->SetWalkType(entry.value); });
}

void ActorAimSetup::Start()
{
    registry = Gameplay::RequiredRegistry();
    ForEachEntry(entries, [this](ActorAimEntry& entry) {
        ActorController* actor = entry.actor;
        // Unlike the type and walk set-ups, an entry whose actor is missing or destroyed is
        // skipped and the rest still apply.
        if (!Object::op_Implicit(actor))
            return;
        actor->SetAimType(entry.value);
        // A target named in the entry wins over the search by side.
        if (Object::op_Implicit(entry.aimTarget))
        {
            actor->SetTarget(entry.aimTarget);
            return;
        }
        // Without a named target the actor aims at the first one found for its side, where any
        // side other than 0 counts as side 1. If none is found, the actor keeps the target it had.
        ManagedArrayOf<GameObject*>* targets = actor->GetSide() != 0 ? registry->FindTargetsForSide1() : registry->FindTargetsForSide0();
        if (targets != nullptr && targets->length > 0)
            actor->SetTarget(Required(Item(targets, 0))->get_transform());
    });
}

// ---- outfits

void DressActor(Transform* owner, GameObject*& body, GameObject*& trim, bool secondLayout, const OutfitMaterials& materials)
{
    // A destroyed object counts as not given. The owner is used only for this search, so it may be
    // null when the body is supplied. What is found is stored in the caller's variable.
    if (!Object::op_Implicit(body))
        body = Required(Required(owner)->Find(Text(GameNames::ActorBodyChildName)))->get_gameObject();
    // The trim is looked up below the body, so the body has to be settled first.
    if (!Object::op_Implicit(trim))
        trim = Required(body->get_transform()->Find(Text(GameNames::ActorTrimChildName)))->get_gameObject();
    ManagedArrayOf<Material*>* bodyMaterials = MaterialsOf(body);
    ManagedArrayOf<Material*>* trimMaterials = MaterialsOf(trim);
    if (secondLayout)
    {
        // This layout leaves material 1 unused, and the slots not written keep their materials.
        Put(bodyMaterials, 0, materials.material2);
        Put(trimMaterials, 0, materials.variant);
        Put(bodyMaterials, 4, materials.material3);
    }
    else
    {
        // This layout leaves material 2 unused and does not touch body slot 0.
        Put(bodyMaterials, 4, materials.material1);
        Put(trimMaterials, 0, materials.variant);
        Put(bodyMaterials, 1, materials.material3);
    }
    // Both arrays are complete by now, so an error in a lookup or a slot cannot leave the figure
    // half dressed.
    body->GetComponent<Renderer>()->set_materials(bodyMaterials);
    trim->GetComponent<Renderer>()->set_materials(trimMaterials);
}

// Settles side and layout first, then the size class, then the material set that depends on them,
// and dresses the actor last.
void ActorSkin::Start()
{
    registry = Gameplay::RequiredRegistry();
    theme = Gameplay::RequiredComponentOf<ThemeAssets>(registry->GetThemeObject());
    // An actor on the same object decides side and layout; a figure without one uses the defaults
    // set on this behaviour.
    if (ActorController* actor = GetComponent<ActorController>())
    {
        side = actor->side;
        variant = actor->outfitVariant;
    }
    else
    {
        side = defaultSide;
        variant = defaultVariant;
    }
    // The size is read from the parent, so an object without a parent raises here.
    Transform* parent = Required(get_transform()->get_parent());
    const float height = parent->get_localScale().y;
    // Height 1.2 gives class 2, exactly 1 gives class 1 and 0.8 gives class 0. The comparison is
    // exact, so 0.999 is already class 0.
    const int32_t sizeClass = height > 1.0f ? 2 : height == 1.0f ? 1 : 0;
    OutfitMaterials materials{};
    // A fixed theme overrides the side: the entry with themeId is used for both sides, and an
    // unknown id that yields no entry raises.
    if (useFixedTheme)
    {
        ThemeEntry* entry = Required(theme->GetEntryById(themeId));
        materials = OutfitMaterials{entry->Material1, entry->Material2, entry->Material3,
                                    sizeClass == 0 ? entry->VariantMaterial0 : sizeClass == 2 ? entry->VariantMaterial2 : entry->VariantMaterial1};
    }
    else if (side != 0)
        materials = OutfitMaterials{theme->GetWorldMaterial1(), theme->GetWorldMaterial2(), theme->GetWorldMaterial3(),
                                    theme->GetWorldVariantMaterial(sizeClass)};
    else
        materials = OutfitMaterials{theme->GetMaterial1(), theme->GetMaterial2(), theme->GetMaterial3(), theme->GetVariantMaterial(sizeClass)};
    // Any variant other than 0 selects the second layout.
    DressActor(get_transform(), bodyObject, trimObject, variant != 0, materials);
}

void ActorOutfit::Apply(ThemeEntry* entry)
{
    Required(entry);
    // No parent scale is read here, so the figure's size does not affect the variant it gets.
    DressActor(get_transform(), bodyObject, trimObject, useSecondLayout,
               OutfitMaterials{entry->Material1, entry->Material2, entry->Material3, entry->VariantMaterial1});
}

// ---- chasing, home and alert zones

void BallChaser::Start()
{
    // Gives the home zone the same actor that this behaviour steers, so the zone sends back the
    // one that was chasing.
    Required(homeZone)->SetActor(actor);
    // Update and the trigger handlers raise on a null list, so it has to exist before they use it.
    balls = GameObjectList::New();
}

void BallChaser::OnTriggerEnter(Collider* other)
{
    if (IsBall(other))
        Required(balls)->Add(other->get_gameObject());
}

void BallChaser::OnTriggerExit(Collider* other)
{
    if (IsBall(other))
        RemoveObject(balls, other->get_gameObject());
}

void BallChaser::Update()
{
    // A ball destroyed inside the volume may never report an exit. Dropping it here also lets the
    // loop below use each ball's transform without testing it.
    RemoveDestroyed(balls);
    if (balls->Count() == 0)
    {
        // Repeated in each frame without balls, so following stays off until one enters.
        Required(actor)->SetFollowTarget(false);
        return;
    }
    const Vector3 here = get_transform()->get_position();
    GameObject* nearest = nullptr;
    float best = 0.0f;
    for (int32_t i = 0; i < balls->Count(); ++i)
    {
        GameObject* ball = balls->Get(i);
        const float distance = Vector3::Distance(here, ball->get_transform()->get_position());
        // The null test makes the first ball the starting candidate whatever its distance, since
        // best begins at 0. On a tie the earlier ball stays: distances 5, 3, 3 choose the second.
        if (nearest == nullptr || distance < best)
        {
            nearest = ball;
            best = distance;
        }
    }
    // The object is set before following is switched on, so the actor does not start toward an
    // earlier ball.
    Required(actor)->SetFollowObject(nearest);
    actor->SetFollowTarget(true);
}

void HomeZone::OnTriggerEnter(Collider* other)
{
    // The entering collider only has to carry the actor tag; the actor sent home is the one held
    // in the field.
    if (Gameplay::HasTag(other, GameNames::ActorTag))
        Required(actor)->ReturnHome();
}

namespace
{
// Looks only at the direct parent: a zone without a parent, or whose parent has no
// ActorController, raises.
ActorController* ParentActor(Component* zone)
{
    Transform* parent = Required(zone->get_transform()->get_parent());
    return Required(parent->GetComponent<ActorController>());
}
}

void AlertZone::Start()
{
    balls = GameObjectList::New();
}

void AlertZone::OnTriggerEnter(Collider* other)
{
    if (!IsBall(other))
        return;
    // Tested before the ball is added, so only the step from 0 to 1 starts the alert; a second
    // ball just raises the count to 2.
    if (Required(balls)->Count() == 0)
        ParentActor(this)->EnterAlert();
    balls->Add(other->get_gameObject());
}

void AlertZone::OnTriggerExit(Collider* other)
{
    if (!IsBall(other))
        return;
    RemoveObject(balls, other->get_gameObject());
    // With two balls inside, the first exit leaves one and the alert goes on; the second exit ends
    // it.
    if (balls->Count() == 0)
        ParentActor(this)->LeaveAlert();
}

void AlertZone::Update()
{
    // Covers balls destroyed inside the zone. Requiring a removal in this very frame keeps an
    // empty zone from ending the alert again in each Update.
    if (RemoveDestroyed(balls) && balls->Count() == 0)
        ParentActor(this)->LeaveAlert();
}

// This entry type serves both ActorTypeSetup and ActorWalkSetup: value is an actor type in the
// first and a walk type in the second.
ZELKO_BEGIN_MANAGED_CLASS(ActorValueEntry, GAME_ASSEMBLY, "", "ActorValueEntry", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(actor, kManagedFieldPublic)
    ZELKO_FIELD(value, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ActorAimEntry, GAME_ASSEMBLY, "", "ActorAimEntry", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(actor, kManagedFieldPublic)
    ZELKO_FIELD(value, kManagedFieldPublic)
    ZELKO_FIELD(aimTarget, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ActorTypeSetup, GAME_ASSEMBLY, "", "ActorTypeSetup", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(entries, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ActorAimSetup, GAME_ASSEMBLY, "", "ActorAimSetup", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(entries, kManagedFieldPublic)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ActorWalkSetup, GAME_ASSEMBLY, "", "ActorWalkSetup", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(entries, kManagedFieldPublic)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ActorSkin, GAME_ASSEMBLY, "", "ActorSkin", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(bodyObject, kManagedFieldPublic)
    ZELKO_FIELD(trimObject, kManagedFieldPublic)
    ZELKO_FIELD(defaultVariant, kManagedFieldPublic)
    ZELKO_FIELD(defaultSide, kManagedFieldPublic)
    ZELKO_FIELD(themeId, kManagedFieldPublic)
    ZELKO_FIELD(useFixedTheme, kManagedFieldPublic)
    ZELKO_FIELD(side, kManagedFieldPrivate)
    ZELKO_FIELD(variant, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(theme, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ActorOutfit, GAME_ASSEMBLY, "", "ActorOutfit", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(bodyObject, kManagedFieldPublic)
    ZELKO_FIELD(trimObject, kManagedFieldPublic)
    ZELKO_FIELD(useSecondLayout, kManagedFieldPublic)
    ZELKO_METHOD(Apply, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(BallChaser, GAME_ASSEMBLY, "", "BallChaser", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(actor, kManagedFieldPublic)
    ZELKO_FIELD(homeZone, kManagedFieldPublic)
    ZELKO_FIELD(balls, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerExit, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(HomeZone, GAME_ASSEMBLY, "", "HomeZone", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(actor, kManagedFieldPublic)
    ZELKO_METHOD(SetActor, kManagedMethodPublic)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(AlertZone, GAME_ASSEMBLY, "", "AlertZone", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(balls, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerExit, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
