/*
 * Walks the object graph with a work list instead of recursing from object to object, so long
 * reference chains do not deepen the native stack. Begin stops the world and creates the state,
 * the root and statics calls push starting objects and drain the list, and End reports the
 * remainder, deletes the state and restarts the world. The visited set lives as long as the state,
 * so several roots and the statics can share one walk without an object being reported twice.
 */
#include "Platform/ManagedRuntime/ManagedLiveness.h"
#include "Platform/ManagedRuntime/ManagedClass.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <unordered_set>
#include <vector>

struct ManagedLivenessState
{
    ManagedClass* filter;
    int maxCount;
    ManagedLivenessReport report;
    void* userData;
    ManagedLivenessWorldCallback startWorld;
    std::unordered_set<ManagedObject*> visited;
    std::vector<ManagedObject*> pending;
    std::vector<ManagedObject*> batch;
};

namespace
{
    bool IsReferenceField(const ManagedField& field)
    {
        const ManagedType* type = field.type;
        return !type->byReference && type->klass != nullptr && !type->klass->isValueType;
    }

    // The report gets a pointer into the batch vector, which is cleared right after, so the array
    // is valid only during the callback.
    void Flush(ManagedLivenessState* state)
    {
        if (!state->batch.empty() && state->report != nullptr)
            state->report(state->batch.data(), static_cast<int>(state->batch.size()), state->userData);
        state->batch.clear();
    }

    // An object is marked visited when it is queued, not when it is scanned, so a cycle such as A
    // to B to A ends. Null references and objects without a class are dropped here, which spares
    // the callers the check.
    void Push(ManagedLivenessState* state, ManagedObject* object)
    {
        if (object != nullptr && object->klass != nullptr && state->visited.insert(object).second)
            state->pending.push_back(object);
    }

    // Declared ahead because ScanFields and ScanValue call each other for value types nested in
    // value types.
    void ScanValue(ManagedLivenessState* state, const ManagedClass* valueClass, const char* data);

    // Each record lists just its own fields, hence the walk up the parents. Both callers pass 0
    // for headerAdjust: offsets count from the start of the object, or of the value's data.
    void ScanFields(ManagedLivenessState* state, const ManagedClass* klass, const char* base, int32_t headerAdjust)
    {
        for (const ManagedClass* c = klass; c != nullptr; c = c->parent)
            for (const ManagedField& field : c->fields)
            {
                if (field.flags & kManagedFieldStatic)
                    continue;
                const char* at = base + field.offset - headerAdjust;
                if (IsReferenceField(field))
                    Push(state, *reinterpret_cast<ManagedObject* const*>(at));
                else if (!field.type->byReference && field.type->klass->isValueType && field.type->klass->hasReferences)
                    ScanValue(state, field.type->klass, at);
            }
    }

    // Fields of a value type are offsets within its unboxed data.
    void ScanValue(ManagedLivenessState* state, const ManagedClass* valueClass, const char* data)
    {
        ScanFields(state, valueClass, data, 0);
    }

    void Drain(ManagedLivenessState* state)
    {
        while (!state->pending.empty())
        {
            ManagedObject* object = state->pending.back();
            state->pending.pop_back();
            const ManagedClass* klass = object->klass;
            // An object that fails the filter is still scanned below, since a match may be
            // reachable only through it. A null filter matches nothing.
            if (ManagedClassIsSubclassOf(klass, state->filter))
            {
                // With maxCount 3 and 7 matches, the report gets 3, 3 and, from
                // EndManagedLiveness, 1.
                state->batch.push_back(object);
                if (static_cast<int>(state->batch.size()) >= state->maxCount)
                    Flush(state);
            }
            if (klass->elementClass != nullptr)
            {
                ManagedArray* array = static_cast<ManagedArray*>(object);
                const ManagedClass* element = klass->elementClass;
                char* elements = static_cast<char*>(array->Elements());
                // The elementSize of the array's record is the stride: element 5 of an array of
                // 12-byte structs starts at byte 60. Arrays of plain values such as integers match
                // neither branch and are not read.
                if (!element->isValueType)
                    for (int32_t i = 0; i < array->length; ++i)
                        Push(state, reinterpret_cast<ManagedObject**>(elements)[i]);
                else if (element->hasReferences)
                    for (int32_t i = 0; i < array->length; ++i)
                        ScanValue(state, element, elements + static_cast<size_t>(i) * klass->elementSize);
                continue;
            }
            ScanFields(state, klass, reinterpret_cast<const char*>(object), 0);
        }
    }

    // Looks at the class's own fields only; a registered parent gets its own visit.
    void VisitStatics(ManagedClass* klass, void* userData)
    {
        ManagedLivenessState* state = static_cast<ManagedLivenessState*>(userData);
        for (const ManagedField& field : klass->fields)
        {
            if (!(field.flags & kManagedFieldStatic) || field.staticAddress == nullptr)
                continue;
            if (IsReferenceField(field))
                Push(state, *static_cast<ManagedObject**>(field.staticAddress));
            else if (!field.type->byReference && field.type->klass->isValueType && field.type->klass->hasReferences)
                ScanValue(state, field.type->klass, static_cast<const char*>(field.staticAddress));
        }
    }
}

ManagedLivenessState* BeginManagedLiveness(ManagedClass* filter, int maxCount, ManagedLivenessReport report, void* userData,
                                           ManagedLivenessWorldCallback stopWorld, ManagedLivenessWorldCallback startWorld)
{
    if (stopWorld != nullptr)
        stopWorld();
    ManagedLivenessState* state = ZELKO_NEW(ManagedLivenessState, kMemMono)();
    state->filter = filter;
    // Zero or less means one object per report.
    state->maxCount = maxCount > 0 ? maxCount : 1;
    state->report = report;
    state->userData = userData;
    state->startWorld = startWorld;
    return state;
}

void ManagedLivenessFromRoot(ManagedObject* root, ManagedLivenessState* state)
{
    if (state == nullptr)
        return;
    Push(state, root);
    Drain(state);
}

void ManagedLivenessFromStatics(ManagedLivenessState* state)
{
    if (state == nullptr)
        return;
    ForEachManagedClass(&VisitStatics, state);
    Drain(state);
}

void EndManagedLiveness(ManagedLivenessState* state)
{
    if (state == nullptr)
        return;
    Flush(state);
    // Copied out first, because the state is gone by the time the world restarts.
    ManagedLivenessWorldCallback startWorld = state->startWorld;
    ZELKO_DELETE(state, kMemMono);
    if (startWorld != nullptr)
        startWorld();
}
