#include "Game/Gameplay/Balls/SlotPool.h"
#include "Game/Gameplay/GameplaySupport.h"
#include "Game/Gameplay/Balls/BallsHelpers.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/Mathf.h"

using ZelkoEngine::GameObject;
using ZelkoEngine::Random;
using ZelkoEngine::Transform;
using namespace BallsHelpers;

void SlotPool::Init()
{
    if (initialised)
        return;
    Transform* parent = get_transform();
    const int32_t count = parent->get_childCount();
    slots = static_cast<ManagedArrayOf<Transform*>*>(NewManagedArray(&Transform::s_ManagedClass, count));
    free = System::Collections::Generic::Int32List::New();
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
    {
        Transform* child = parent->GetChild(i);
        const int32_t n = System::Int32Operations::Parse(child->get_name());
        At(slots, n);
        Item(slots, n) = child;
        ManagedListAdd<int32_t>(free, i);
    }
    initialised = true;
}

Transform* SlotPool::TakeRandomSlot(int32_t& slot)
{
    Init();
    const int32_t k = Random::Range(0, free->m_Size);
    slot = ManagedListGet<int32_t>(free, k);
    ManagedListRemoveAt<int32_t>(free, k);
    return At(slots, slot);
}

Transform* SlotPool::GetSlot(int32_t slot)
{
    Init();
    return At(slots, slot);
}

// A number handed back twice would be handed out twice, and one outside the slots would stop a
// later take with the index error: both are ignored.
void SlotPool::ReleaseSlot(int32_t slot)
{
    if (free == nullptr || slots == nullptr || slot < 0 || slot >= slots->length)
        return;
    for (int32_t i = 0; i < free->m_Size; ++i)
        if (ManagedListGet<int32_t>(free, i) == slot)
            return;
    ManagedListAdd<int32_t>(free, slot);
}

ZELKO_BEGIN_MANAGED_CLASS(SlotPool, GAME_ASSEMBLY, "", "SlotPool", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(slots, kManagedFieldPrivate)
    ZELKO_FIELD(initialised, kManagedFieldPrivate)
    ZELKO_FIELD(free, kManagedFieldPrivate)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Init, kManagedMethodPublic)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
    ZELKO_METHOD(GetSlot, kManagedMethodPublic)
    ZELKO_METHOD(ReleaseSlot, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
