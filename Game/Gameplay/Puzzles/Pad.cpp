/*
 * Toggles a pad between two materials when a ball enters its trigger, and lets the group judge the
 * puzzle when the final pad is pressed. OnTriggerEnter leads to Press or TurnOff, and Press on the
 * final pad calls into the PadGroup, which reads the lit flags of its child pads. The group also
 * calls Press and TurnOff itself, so the hit sound and the test for a completed puzzle sit in the
 * trigger callback and not in those two.
 */
#include "Game/Gameplay/Puzzles/Pad.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Puzzles/PadGroup.h"
#include "Game/Gameplay/Puzzles/PuzzlesHelpers.h"
#include "Game/Names/GameAssembly.h"
#include "Game/Names/GameNames.h"
#include "Game/Services/SceneRegistry.h"
#include "Game/Services/SoundEffects.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "ScriptingAPI/CoreModule/GraphicsResourcesApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"
#include "ScriptingAPI/CoreModule/RenderingApi.h"
#include "ScriptingAPI/PhysicsModule/PhysicsModuleClasses.h"

using namespace ZelkoEngine;
using namespace PuzzlesHelpers;

// The new one-element array replaces the renderer's whole material list: a renderer that had three
// materials is left with one. Each call allocates a fresh array.
void ShowOnlyMaterial(Component* holder, Material* material)
{
    Renderer* renderer = Gameplay::RequiredComponentOf<Renderer>(holder);
    auto* materials = static_cast<ManagedArrayOf<Material*>*>(NewManagedArray(&Material::s_ManagedClass, 1));
    materials->At<Material*>(0) = material;
    renderer->set_materials(materials);
}

void Pad::Start()
{
    registry = Gameplay::RequiredRegistry();
    sound = Gameplay::ComponentOf<SoundEffects>(registry->GetSoundObject());
    Transform* parent = get_transform()->get_parent();
    if (!Object::op_Implicit(parent))
        RaiseManagedNullReference();
    // A parent without a PadGroup is not reported here; group is tested where it is used.
    group = parent->GetComponent<PadGroup>();
    // Brings the flag and the visible material into agreement before the first hit.
    TurnOff();
}

void Pad::OnTriggerEnter(Collider* other)
{
    if (!Gameplay::HasTag(other, GameNames::BallTag))
        return;
    if (group == nullptr)
        RaiseManagedNullReference();
    // Once the puzzle is solved its pads are frozen: a ball neither toggles them nor makes a
    // sound.
    if (group->IsCompleted())
        return;
    Required(sound)->PlayPadHit();
    if (lit)
        TurnOff();
    else
        Press();
}

void Pad::Press()
{
    // Must be set before CheckAllLit, because the group reads this pad's flag along with the
    // others. Set later, the final pad would itself count as unlit and the check would fail.
    lit = true;
    if (Gameplay::HasName(get_gameObject(), GameNames::FinalPadName))
    {
        if (group == nullptr)
            RaiseManagedNullReference();
        if (!group->CheckAllLit())
        {
            // The material has not been changed yet, so clearing the flag and returning early
            // leaves the final pad unlit in both state and look.
            lit = false;
            group->Fail();
            return;
        }
    }
    ShowOnlyMaterial(this, litMaterial);
}

void Pad::TurnOff()
{
    lit = false;
    ShowOnlyMaterial(this, unlitMaterial);
}

ZELKO_BEGIN_MANAGED_CLASS(Pad, GAME_ASSEMBLY, "", "Pad", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(litMaterial, kManagedFieldPublic)
    ZELKO_FIELD(unlitMaterial, kManagedFieldPublic)
    ZELKO_FIELD(lit, kManagedFieldPrivate)
    ZELKO_FIELD(group, kManagedFieldPrivate)
    ZELKO_FIELD(registry, kManagedFieldPrivate)
    ZELKO_FIELD(sound, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(OnTriggerEnter, kManagedMethodPrivate)
    ZELKO_METHOD(Press, kManagedMethodPublic)
    ZELKO_METHOD(TurnOff, kManagedMethodPublic)
    ZELKO_METHOD(IsLit, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
