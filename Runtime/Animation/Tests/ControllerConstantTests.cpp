/*
 * Checks two sides of the controller records: that their field renames can be looked up by type
 * and current name, and that a controller put together by hand on a heap can be taken apart again.
 * The first test registers the renames itself before it searches, and the second passes one heap
 * through every allocation and both destroy functions.
 */
#include <gtest/gtest.h>
#include <new>
#include "Runtime/Animation/Morvane/ControllerConstant.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"

namespace ControllerConstantTests
{
using namespace Morvane::animation;

TEST(ControllerConstant, TheRenamesOfBothRecordsAreRegistered)
{
    ASSERT_NE(GetFieldRenameRegistry(), nullptr);
    ControllerConstant::RegisterFieldRenames();
    LayerConstant::RegisterFieldRenames();
    struct Case
    {
        const char* type;
        const char* current;
        const char* old;
    };
    const Case cases[] = {
        {"ControllerConstant", "m_LayerCount", "m_HumanLayerCount"},
        {"ControllerConstant", "m_LayerArray", "m_HumanLayerArray"},
        {"LayerConstant", "m_StateMachineSynchronizedLayerIndex", "m_StateMachineMotionSetIndex"},
    };
    for (const Case& c : cases)
    {
        // The lookup goes from the current name to the set of its old names, so for m_LayerCount
        // the set has to contain m_HumanLayerCount.
        const FieldRenameRegistry::OldNames* names = FieldRenameRegistry::Find(GetFieldRenameRegistry(), c.type, c.current);
        ASSERT_NE(names, nullptr) << c.current;
        EXPECT_EQ(names->count(c.old), 1u) << c.current;
    }
}

// A controller assembled at run time frees its pointer arrays and records through the destroy
// functions (the sanitized build sees every block go back); null is ignored.
TEST(ControllerConstant, RunTimeAssembledConstantsAreDestroyed)
{
    Morvane::memory::HeapAllocator heap(kMemAnimation);
    ControllerConstant* constant = new (heap.Allocate(sizeof(ControllerConstant), 8)) ControllerConstant;
    LayerConstant* layer = new (heap.Allocate(sizeof(LayerConstant), 8)) LayerConstant;
    EXPECT_TRUE(layer->m_BodyMask.Test(0));
    OffsetPtr<LayerConstant>* layers = heap.AllocateArray<OffsetPtr<LayerConstant>>(1, 8);
    // The array slot is constructed in place before Set is called on it.
    new (layers) OffsetPtr<LayerConstant>;
    layers[0].Set(layer);
    constant->m_LayerCount = 1;
    constant->m_LayerArray.Set(layers);
    OffsetPtr<StateMachineConstant>* machines = heap.AllocateArray<OffsetPtr<StateMachineConstant>>(2, 8);
    // Both slots stay unset, so the controller is destroyed with a machine count of 2 and no
    // machine behind either entry.
    new (machines) OffsetPtr<StateMachineConstant>[2];
    constant->m_StateMachineCount = 2;
    constant->m_StateMachineArray.Set(machines);
    // The layer goes first because it is reached through the pointer array, which the controller's
    // destruction frees.
    DestroyLayerConstant(layers[0].Get(), heap);
    DestroyControllerConstant(constant, heap);
    DestroyControllerConstant(nullptr, heap);
    DestroyLayerConstant(nullptr, heap);
}
} // namespace ControllerConstantTests
