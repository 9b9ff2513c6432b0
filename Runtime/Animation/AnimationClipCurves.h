#pragma once
// The stored element records of an animation clip: its vector and float curves, object-reference
// curves, binding table and events, each with the one transfer every transfer kind runs. Plain
// data; a clip owns them and changes them on the main thread.
#include <cstdint>
#include <type_traits>
#include "Runtime/Animation/QuaternionCurve.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializeMathTypes.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/DynamicArray.h"

// The tolerant reader's form: a stored "Type*" or any stored integer; missing keeps the class.
inline void TransferClassIDSafeRead(const RTTI*& type, const char* name, SafeReadTransfer& transfer)
{
    SafeReadConverter converter = nullptr;
    const SafeReadFieldResult r = transfer.BeginTransfer(name, "Type*", &converter, kMatchNone);
    if (r >= kSafeReadMatch)
    {
        int32_t id = -1;
        transfer.ReadStoredBytes(&id, 4);
        type = SerializedFile::FindTypeByClassID(id);
    }
    else if (r == kSafeReadConvert && converter != nullptr)
        converter(&type, transfer);
    if (r != kSafeReadNotStored)
        transfer.EndTransfer();
}

// A class reference stored as its persistent class ID in 32 bits: -1 is no class, and a number no
// registered class has reads as the registry's placeholder record for that number.
template<class TransferFunction>
void TransferClassID(const RTTI*& type, const char* name, TransferFunction& transfer)
{
    if constexpr (TransferFunction::kTransferKind == kTransferKindTypeTree)
        transfer.TransferBasic(name, "Type*", &type, 4, 0);
    else if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
        TransferClassIDSafeRead(type, name, transfer);
    else if constexpr (TransferFunction::kTransferKind == kTransferKindPPtrRemap)
        (void)type, (void)name;
    else
    {
        int32_t id = type != nullptr ? type->persistentTypeID : -1;
        transfer.Transfer(id, name);
        if constexpr (TransferFunction::kIsReading)
            type = SerializedFile::FindTypeByClassID(id);
    }
}

// The keyed local position or scale of the transform at `path`.
struct Vector3Curve
{
    AnimationCurveVec3 curve;
    core::string path;

    static const char* GetTypeString() { return "Vector3Curve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
        transfer.Align();
    }
};

// What a float or object-reference curve drives: the property `attribute` of the component of
// class `classID` (and `script`, for script properties) on the object at `path`.
struct CurveTarget
{
    core::string attribute;
    core::string path;
    const RTTI* classID = nullptr;
    PPtr<MonoScript> script;

    template<class TransferFunction>
    void TransferTarget(TransferFunction& transfer)
    {
        transfer.Transfer(attribute, "attribute");
        transfer.Align();
        transfer.Transfer(path, "path");
        transfer.Align();
        TransferClassID(classID, "classID", transfer);
        transfer.Transfer(script, "script");
    }
};

// A keyed float property.
struct FloatCurve : CurveTarget
{
    AnimationCurve curve;

    static const char* GetTypeString() { return "FloatCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        TransferTarget(transfer);
    }
};

// One key of an object-reference curve: from `time` on the property holds `value`.
struct PPtrKeyframe
{
    float time = 0.0f;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
    }
};

// An object-reference property stepped from key to key.
struct PPtrCurve : CurveTarget
{
    dynamic_array<PPtrKeyframe> curve{kMemAnimation};

    static const char* GetTypeString() { return "PPtrCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Align();
        TransferTarget(transfer);
    }
};

// The stored form of one binding. Version 1 named the component's class in "classID"; its
// persistent ID becomes "typeID" (-1 when it names none).
template<>
struct SerializeTraits<GenericBinding>
{
    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TransferFunction>
    static void Transfer(GenericBinding& binding, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(binding.path, "path");
        transfer.Transfer(binding.attribute, "attribute");
        transfer.Transfer(binding.script, "script");
        bool oldClass = false;
        if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
            oldClass = transfer.IsStoredVersion(1);
        if (oldClass)
        {
            const RTTI* type = nullptr;
            TransferClassID(type, "classID", transfer);
            binding.typeID = type != nullptr ? type->persistentTypeID : -1;
        }
        else
            transfer.Transfer(binding.typeID, "typeID");
        transfer.Transfer(binding.customType, "customType");
        uint8_t isPPtrCurve = binding.isPPtrCurve ? 1 : 0;
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
        if constexpr (TransferFunction::kIsReading)
            binding.isPPtrCurve = isPPtrCurve != 0;
        transfer.Align();
    }
};

// A clip's bindings, one per curve, and the objects its object-reference curves refer to, in
// the order the binding code assigned them.
struct AnimationClipBindingConstant
{
    dynamic_array<GenericBinding> genericBindings{kMemAnimation};
    dynamic_array<PPtr<Object>> pptrCurveMapping{kMemAnimation};

    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
        transfer.Align();
        transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
        transfer.Align();
    }
};

// A call a clip asks for at `time` seconds: the script function and its argument of each kind.
struct AnimationEvent
{
    float time = 0.0f;
    core::string functionName;
    core::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Align();
        transfer.Transfer(data, "data");
        transfer.Align();
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};
