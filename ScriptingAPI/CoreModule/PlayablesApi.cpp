/*
 * Implements the handle tests, the shared null values and the calls through which the engine
 * reaches script-defined playable assets. Equality and hashing work on the pointer and version
 * held in the handle, while validity and playable type are asked of the engine by internal calls.
 * The null values and binding defaults are statics filled by class initializers, so their getters
 * make sure the owning class is initialized before reading. Engine entry points dispatch virtually
 * to the asset, then copy the plain result to the address given. The tables at the end tie these
 * members to their managed names.
 */
#include "ScriptingAPI/CoreModule/PlayablesApi.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedClassRegistration.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <cmath>
#include <cstring>

#define CORE_MODULE "ZelkoEngine.CoreModule.dll"

namespace ZelkoEngine
{
namespace Playables
{
    namespace
    {
        // The handle goes by address to match the reference parameter in the signature text, so
        // the engine sees both pointer and version.
        ManagedInternalCall<bool(PlayableHandle*)> s_IsValid(
            "ZelkoEngine.Playables.PlayableHandle::IsValid_Injected(ZelkoEngine.Playables.PlayableHandle&)");
        ManagedInternalCall<ManagedObject*(PlayableHandle*)> s_GetPlayableType(
            "ZelkoEngine.Playables.PlayableHandle::GetPlayableType_Injected(ZelkoEngine.Playables.PlayableHandle&)");

        // The runtime's hashes: a pointer-sized integer folds its halves, a 32-bit one is itself.
        int32_t HandleHash(const void* pointer, int32_t version)
        {
            const uint64_t bits = uint64_t(reinterpret_cast<uintptr_t>(pointer));
            // For pointer bits 0x0000000100000002 and version 5, the halves 2 and 1 fold to 3, and
            // 3 ^ 5 gives 6. The null handle, with pointer 0 and version -1, hashes to -1.
            return int32_t(uint32_t(bits) ^ uint32_t(bits >> 32)) ^ version;
        }

        // The exact class test comes before unboxing, so the bytes are read as H only when the box
        // holds an H. Null or a box of another type is unequal, even a node handle against an
        // output handle with the same pointer and version.
        template<class H> bool BoxedEquals(const H& self, ManagedObject* other)
        {
            if (other == nullptr || other->klass != &H::s_ManagedClass)
                return false;
            return H::CompareVersion(self, *static_cast<const H*>(UnboxManagedObject(other)));
        }

    }

    bool PlayableHandle::Equals(ManagedObject* other) { return BoxedEquals(*this, other); }
    // Uses the same two fields as the equality test, so equal handles have equal hashes, as
    // managed hash tables require.
    int32_t PlayableHandle::GetHashCode() { return HandleHash(m_Handle, m_Version); }
    bool PlayableHandle::IsValid() { return s_IsValid(this); }
    System::Type* PlayableHandle::GetPlayableType() { return static_cast<System::Type*>(s_GetPlayableType(this)); }

    void RequirePlayableOfClass(PlayableHandle handle, ManagedClass* klass)
    {
        // The validity test short-circuits, so the playable type is not asked of a null or stale
        // handle. Types are compared by identity: a playable whose type derives from the class
        // does not match it.
        if (handle.IsValid() && handle.GetPlayableType() != GetManagedSystemType(klass))
            RaiseManagedExceptionByName("System", "InvalidCastException", "Incompatible handle: the playable is of another type.");
    }

    bool PlayableOutputHandle::Equals(ManagedObject* other) { return BoxedEquals(*this, other); }
    int32_t PlayableOutputHandle::GetHashCode() { return HandleHash(m_Handle, m_Version); }

    // Zero-filled until the initializer runs, which means version 0. The null handle has version
    // -1, so a copy taken too early would not equal Playable::get_Null().
    Playable Playable::s_NullPlayable;
    void Playable::StaticInitialize() { s_NullPlayable.m_Handle = PlayableHandle::get_Null(); }
    Playable Playable::get_Null()
    {
        // Checked on each call, because nothing else in this getter guarantees that the
        // initializer has run.
        EnsureManagedClassInitialized(&s_ManagedClass);
        return s_NullPlayable;
    }

    PlayableOutput PlayableOutput::s_NullPlayableOutput;
    // Follows the same scheme as the null playable, with the output handle's own null: a null
    // pointer and version -1.
    void PlayableOutput::StaticInitialize() { s_NullPlayableOutput.m_Handle = PlayableOutputHandle::get_Null(); }
    PlayableOutput PlayableOutput::get_Null()
    {
        EnsureManagedClassInitialized(&s_ManagedClass);
        return s_NullPlayableOutput;
    }

    ManagedArray* PlayableBinding::s_None = nullptr;
    double PlayableBinding::s_DefaultDuration = 0.0;
    void PlayableBinding::StaticInitialize()
    {
        // One empty array serves every asset that keeps the default bindings. Having no elements,
        // it offers nothing a holder could change for the others.
        s_None = NewManagedArray(&PlayableBinding::s_ManagedClass, 0);
        // An asset that does not override its duration is therefore reported as endless.
        s_DefaultDuration = INFINITY;
    }

    double PlayableAsset::get_duration()
    {
        // The default lives in PlayableBinding, so that class is initialized rather than
        // PlayableAsset. Without this the first caller could get 0 instead of infinity.
        EnsureManagedClassInitialized(&PlayableBinding::s_ManagedClass);
        return PlayableBinding::s_DefaultDuration;
    }
    ManagedArray* PlayableAsset::get_outputBindings()
    {
        // Without this the result could be a null array rather than an empty one.
        EnsureManagedClassInitialized(&PlayableBinding::s_ManagedClass);
        return PlayableBinding::s_None;
    }

    void PlayableAsset::Internal_CreatePlayable(PlayableAsset* asset, PlayableGraph graph, GameObject* owner, void* result)
    {
        // The lookup by name runs once, on the first call, and the result is kept for later calls.
        // It yields the abstract base declaration; the virtual call then selects the override of
        // the asset's own class.
        static const ManagedMethod* const create = FindManagedMethod(&PlayableAsset::s_ManagedClass, "CreatePlayable");
        // The engine object comparison also treats a destroyed asset as null, which a plain
        // pointer test would miss. It has to come first, because the virtual call dispatches on
        // the asset.
        Playable playable = Object::op_Equality(asset, nullptr) ? Playable::get_Null()
                                                                : CallManagedVirtual<Playable>(asset, create, graph, owner);
        // Copies the whole 16-byte handle, with the pointer at offset 0 and the version at offset
        // 8, so the receiving storage must hold that much.
        std::memcpy(result, &playable.m_Handle, sizeof(playable.m_Handle));
    }

    void PlayableAsset::Internal_GetPlayableAssetDuration(PlayableAsset* asset, void* result)
    {
        static const ManagedMethod* const duration = FindManagedMethod(&PlayableAsset::s_ManagedClass, "get_duration");
        // Runs the script's override if there is one; otherwise the base getter supplies the
        // infinite default. The result is written as one double.
        const double value = CallManagedVirtual<double>(asset, duration);
        std::memcpy(result, &value, sizeof(value));
    }

    // Makes a field-by-field copy: references are copied as references, so the original and the
    // copy share the objects they point to.
    ManagedObject* PlayableBehaviour::ShallowCopy()
    {
        // Uses the object's own class rather than PlayableBehaviour, so a script-derived behaviour
        // gets a copy of its full type and size.
        ManagedObject* copy = AllocateManagedObject(klass);
        // The header is skipped, so the copy keeps the one its allocation gave it. The instance
        // size counts the header: with a size of 40 and a header of 16, 24 bytes of fields are
        // copied. A failed allocation returns null without copying.
        if (copy != nullptr)
            std::memcpy(reinterpret_cast<char*>(copy) + sizeof(ManagedObject), reinterpret_cast<char*>(this) + sizeof(ManagedObject),
                        size_t(klass->instanceSize) - sizeof(ManagedObject));
        return copy;
    }
}
}

using namespace ZelkoEngine::Playables;
using ZelkoEngine::GameObject;
using ZelkoEngine::ScriptableObject;

// The names registered from here on are part of the contract. CreatePlayable and get_duration are
// looked up by exactly these strings, and the C++ null statics appear under the managed names
// m_NullPlayable and m_NullPlayableOutput. The static initializer entries connect the filling
// functions to the class checks in the getters; without them the null values would keep version 0
// and the binding defaults would stay null and 0. CreatePlayable is registered as abstract, with a
// signature only, so concrete assets must supply it.
ZELKO_BEGIN_MANAGED_VALUE_TYPE(PlayableHandle, CORE_MODULE, "ZelkoEngine.Playables", "PlayableHandle")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Handle, kManagedFieldPrivate)
    ZELKO_FIELD(m_Version, kManagedFieldPrivate)
    ZELKO_METHOD(get_Null, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(CompareVersion, kManagedMethodPrivate)
    ZELKO_METHOD(op_Equality, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Equals, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(GetHashCode, kManagedMethodPublic)
    ZELKO_METHOD(IsValid, kManagedMethodPrivate)
    ZELKO_METHOD(GetPlayableType, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(PlayableOutputHandle, CORE_MODULE, "ZelkoEngine.Playables", "PlayableOutputHandle")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Handle, kManagedFieldPrivate)
    ZELKO_FIELD(m_Version, kManagedFieldPrivate)
    ZELKO_METHOD(get_Null, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(CompareVersion, kManagedMethodPrivate)
    ZELKO_METHOD(op_Equality, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(Equals, kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(GetHashCode, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(PlayableGraph, CORE_MODULE, "ZelkoEngine.Playables", "PlayableGraph")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Handle, kManagedFieldPrivate)
    ZELKO_FIELD(m_Version, kManagedFieldPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(Playable, CORE_MODULE, "ZelkoEngine.Playables", "Playable")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Handle, kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(Playable::s_NullPlayable, "m_NullPlayable", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&Playable::StaticInitialize)
    ZELKO_METHOD_NAMED(&Playable::Ctor, ".ctor", kManagedMethodPrivate | kManagedMethodSpecialName)
    ZELKO_METHOD(get_Null, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(GetHandle, kManagedMethodPublic)
    ZELKO_METHOD(Equals, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(PlayableOutput, CORE_MODULE, "ZelkoEngine.Playables", "PlayableOutput")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_Handle, kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(PlayableOutput::s_NullPlayableOutput, "m_NullPlayableOutput", kManagedFieldPrivate)
    ZELKO_STATIC_INITIALIZER(&PlayableOutput::StaticInitialize)
    ZELKO_METHOD_NAMED(&PlayableOutput::Ctor, ".ctor", kManagedMethodPrivate | kManagedMethodSpecialName)
    ZELKO_METHOD(get_Null, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(GetHandle, kManagedMethodPublic)
    ZELKO_METHOD(Equals, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_NESTED_CLASS(PlayableBinding::CreateOutputMethod, PlayableBinding, "CreateOutputMethod", System::MulticastDelegate)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrSealed)
    ZELKO_VIRTUAL_METHOD(Invoke, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(PlayableBinding, CORE_MODULE, "ZelkoEngine.Playables", "PlayableBinding")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)
    ZELKO_FIELD(m_StreamName, kManagedFieldPrivate)
    ZELKO_FIELD(m_SourceObject, kManagedFieldPrivate)
    ZELKO_FIELD(m_SourceBindingType, kManagedFieldPrivate)
    ZELKO_FIELD(m_CreateOutputMethod, kManagedFieldPrivate)
    ZELKO_STATIC_FIELD(PlayableBinding::s_None, "None", kManagedFieldPublic)
    ZELKO_STATIC_FIELD(PlayableBinding::s_DefaultDuration, "DefaultDuration", kManagedFieldPublic)
    ZELKO_STATIC_INITIALIZER(&PlayableBinding::StaticInitialize)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PlayableAsset, CORE_MODULE, "ZelkoEngine.Playables", "PlayableAsset", ScriptableObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract)
    ZELKO_METHOD_NAMED(&PlayableAsset::Ctor, ".ctor", kManagedMethodFamily | kManagedMethodSpecialName)
    ZELKO_ABSTRACT_METHOD(CreatePlayable, Playable(PlayableGraph, GameObject*), kManagedMethodPublic)
    ZELKO_VIRTUAL_METHOD(get_duration, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_VIRTUAL_METHOD(get_outputBindings, kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Internal_CreatePlayable, kManagedMethodPrivate)
    ZELKO_METHOD(Internal_GetPlayableAssetDuration, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(PlayableBehaviour, CORE_MODULE, "ZelkoEngine.Playables", "PlayableBehaviour", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrAbstract)
    ZELKO_METHOD(ShallowCopy, kManagedMethodPublic)
ZELKO_END_MANAGED_CLASS()
