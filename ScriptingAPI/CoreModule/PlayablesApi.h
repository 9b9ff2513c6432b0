#pragma once
// Value handles onto the nodes and outputs of the engine's playable graphs, the generic wrappers
// with their null values, and the asset and behaviour bases of script-defined playables. A
// handle is a plain value: once its node is gone or recycled it keeps its pointer and version
// and only stops being valid. Managed equality compares the full versions; validity is the
// engine's test. Main thread.
#include "ScriptingAPI/CoreModule/CoreModuleClasses.h"
#include "Platform/ManagedRuntime/ManagedClassLibrary.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

namespace ZelkoEngine
{
namespace Playables
{
    struct PlayableHandle
    {
        void* m_Handle;
        int32_t m_Version;

        static PlayableHandle get_Null() { return PlayableHandle{nullptr, -1}; }
        static bool CompareVersion(PlayableHandle a, PlayableHandle b) { return a.m_Handle == b.m_Handle && a.m_Version == b.m_Version; }
        static bool op_Equality(PlayableHandle a, PlayableHandle b) { return CompareVersion(a, b); }
        bool Equals(ManagedObject* other);
        int32_t GetHashCode();
        bool IsValid();
        System::Type* GetPlayableType();
        ZELKO_MANAGED_CLASS();
    };
    static_assert(sizeof(PlayableHandle) == 16 && offsetof(PlayableHandle, m_Version) == 8, "a handle is a pointer and a version");

    struct PlayableOutputHandle
    {
        void* m_Handle;
        int32_t m_Version;

        static PlayableOutputHandle get_Null() { return PlayableOutputHandle{nullptr, -1}; }
        static bool CompareVersion(PlayableOutputHandle a, PlayableOutputHandle b)
        {
            return a.m_Handle == b.m_Handle && a.m_Version == b.m_Version;
        }
        static bool op_Equality(PlayableOutputHandle a, PlayableOutputHandle b) { return CompareVersion(a, b); }
        bool Equals(ManagedObject* other);
        int32_t GetHashCode();
        ZELKO_MANAGED_CLASS();
    };

    // The engine's graph value: the same pointer-and-version layout as a node handle.
    struct PlayableGraph
    {
        void* m_Handle;
        uint32_t m_Version;
        ZELKO_MANAGED_CLASS();
    };

    struct Playable
    {
        PlayableHandle m_Handle;
        static Playable s_NullPlayable;

        void Ctor(PlayableHandle handle) { m_Handle = handle; }
        static Playable get_Null();
        PlayableHandle GetHandle() const { return m_Handle; }
        bool Equals(Playable other) const { return PlayableHandle::CompareVersion(m_Handle, other.m_Handle); }
        static void StaticInitialize();
        ZELKO_MANAGED_CLASS();
    };

    struct PlayableOutput
    {
        PlayableOutputHandle m_Handle;
        static PlayableOutput s_NullPlayableOutput;

        void Ctor(PlayableOutputHandle handle) { m_Handle = handle; }
        static PlayableOutput get_Null();
        PlayableOutputHandle GetHandle() const { return m_Handle; }
        bool Equals(PlayableOutput other) const { return PlayableOutputHandle::CompareVersion(m_Handle, other.m_Handle); }
        static void StaticInitialize();
        ZELKO_MANAGED_CLASS();
    };

    // One output of an asset; only the statics and the output factory are used here.
    struct PlayableBinding
    {
        ManagedString* m_StreamName;
        Object* m_SourceObject;
        System::Type* m_SourceBindingType;
        ManagedObject* m_CreateOutputMethod;

        static ManagedArray* s_None;
        static double s_DefaultDuration;
        static void StaticInitialize();

        // (graph, stream name) -> the output made for the binding.
        struct CreateOutputMethod : System::MulticastDelegate
        {
            PlayableOutput Invoke(PlayableGraph graph, ManagedString* name)
            {
                return System::InvokeManagedDelegate<PlayableOutput>(this, graph, name);
            }
            ZELKO_MANAGED_CLASS();
        };
        ZELKO_MANAGED_CLASS();
    };

    struct PlayableAsset : ScriptableObject
    {
        void Ctor() { ScriptableObject::Ctor(); }
        // Both virtual, overridable by script assets.
        double get_duration();
        ManagedArray* get_outputBindings();
        // Engine-called. A null or destroyed asset gives the null playable, written as pointer
        // and version at the result address.
        static void Internal_CreatePlayable(PlayableAsset* asset, PlayableGraph graph, GameObject* owner, void* result);
        static void Internal_GetPlayableAssetDuration(PlayableAsset* asset, void* result);
        ZELKO_MANAGED_CLASS();
    };

    struct PlayableBehaviour : ManagedObject
    {
        ManagedObject* ShallowCopy();
        ZELKO_MANAGED_CLASS();
    };
}
}

namespace ZelkoEngine
{
namespace Playables
{
    // Raises InvalidCastException when the handle designates a live node whose playable is not
    // of the class; a null or invalid handle passes without the type test.
    void RequirePlayableOfClass(PlayableHandle handle, ManagedClass* klass);

    // The typed playables of the modules: one node handle each, the kind test at construction,
    // equality by handle and a static null value made from the null handle on first use.
    template<class Self> struct PlayableKind
    {
        PlayableHandle m_Handle;
        static Self s_NullValue;

        void Ctor(PlayableHandle handle)
        {
            RequirePlayableOfClass(handle, &Self::s_ManagedClass);
            m_Handle = handle;
        }
        PlayableHandle GetHandle() const { return m_Handle; }
        bool Equals(Self other) const { return PlayableHandle::CompareVersion(m_Handle, other.m_Handle); }
        static Self get_Null()
        {
            EnsureManagedClassInitialized(&Self::s_ManagedClass);
            return s_NullValue;
        }
        static void StaticInitialize() { s_NullValue.m_Handle = PlayableHandle::get_Null(); }
    };
    template<class Self> Self PlayableKind<Self>::s_NullValue;

    // The typed outputs: one output handle each, equality by handle, a static null value.
    template<class Self> struct PlayableOutputKind
    {
        PlayableOutputHandle m_Handle;
        static Self s_NullValue;

        void Ctor(PlayableOutputHandle handle) { m_Handle = handle; }
        PlayableOutputHandle GetHandle() const { return m_Handle; }
        bool Equals(Self other) const { return PlayableOutputHandle::CompareVersion(m_Handle, other.m_Handle); }
        static Self get_Null()
        {
            EnsureManagedClassInitialized(&Self::s_ManagedClass);
            return s_NullValue;
        }
        static void StaticInitialize() { s_NullValue.m_Handle = PlayableOutputHandle::get_Null(); }
    };
    template<class Self> Self PlayableOutputKind<Self>::s_NullValue;
}
}

// The registration lines every typed playable and output shares.
#define ZELKO_PLAYABLE_KIND_MEMBERS()                                                                                 \
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSealed)                                            \
    ZELKO_FIELD(m_Handle, kManagedFieldPrivate)                                                                       \
    ZELKO_STATIC_FIELD(Self::s_NullValue, "m_NullPlayable", kManagedFieldPrivate)                                     \
    ZELKO_STATIC_INITIALIZER(&Self::StaticInitialize)                                                                 \
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPrivate | kManagedMethodSpecialName)                      \
    ZELKO_METHOD(get_Null, kManagedMethodPublic | kManagedMethodSpecialName)                                          \
    ZELKO_METHOD_NAMED(&Self::GetHandle, "GetHandle", kManagedMethodPublic)                                           \
    ZELKO_METHOD_NAMED(&Self::Equals, "Equals", kManagedMethodPublic)
