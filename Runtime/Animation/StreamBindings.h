#pragma once
// An Animator's registry of the handles animation jobs address values through: stream property
// handles (values of the Animator's animation stream, resolved against its bindings), scene
// transforms (read and written through their transform access) and scene properties (read and
// written as floats through a bound curve). It builds, on demand, a hidden clip with one curve per
// stream property handle, so that the Animator's animation set binds those properties even when
// no clip animates them. Destroyed scene objects and bound targets are dropped from the records
// through their event lists. The records are added by the animation-job interface, which also
// marks the clip dirty and registers OnSceneObjectDestroyed on the scene objects it stores. Main
// thread; jobs read only the cached values and transform accesses refreshed beforehand.
#include <cstdint>
#include "Runtime/Animation/StreamHandleResolution.h"
#include "Runtime/Interfaces/AnimationBinding.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/DynamicArray.h"

class AnimationClip;
class Object;
class Transform;

struct SceneTransformHandle
{
    Transform* transform = nullptr;
    TransformAccess access = {};
};

struct ScenePropertyHandle
{
    GenericBinding binding;
    BoundCurve bound;
    Object* sceneObject = nullptr;
    float value = 0;
    uint8_t dirty = 0;
};

class StreamBindings
{
public:
    StreamBindings();
    ~StreamBindings();
    StreamBindings(const StreamBindings&) = delete;
    StreamBindings& operator=(const StreamBindings&) = delete;

    // Destroys the generated clip and drops every event registration.
    void Reset();
    void UnregisterCallbacks();
    // The generated clip, rebuilt first when the property handles changed; null while there are no
    // property handles and none was built.
    AnimationClip* GetBindingClip();
    // After the Animator's bindings were rebuilt: every handle resolves again, transform accesses
    // are refreshed and scene properties are bound to their objects.
    void Rebind(const StreamHandleBindings& bindings);
    void RefreshTransformAccess();
    // Bracket a frame's animation jobs: scene property values in, changed ones back out.
    void ReadSceneValues();
    void WriteSceneValues();

    // For the interface that adds the records.
    dynamic_array<StreamPropertyHandle>& GetPropertyHandles() { return m_PropertyHandles; }
    dynamic_array<SceneTransformHandle>& GetSceneTransforms() { return m_SceneTransforms; }
    dynamic_array<ScenePropertyHandle>& GetSceneProperties() { return m_SceneProperties; }
    void SetBindingClipDirty() { m_BindingClipDirty = 1; }
    bool IsBindingClipDirty() const { return m_BindingClipDirty != 0; }

    // Event callbacks (event 2: the object is being destroyed), with the registry as user data.
    static void OnSceneObjectDestroyed(void* userData, Object* object, int eventCode);
    static void OnBoundTargetDestroyed(void* userData, Object* object, int eventCode);

private:
    void EnsureBindingClip();

    dynamic_array<StreamPropertyHandle> m_PropertyHandles;
    dynamic_array<SceneTransformHandle> m_SceneTransforms;
    dynamic_array<ScenePropertyHandle> m_SceneProperties;
    AnimationClip* m_BindingClip = nullptr;
    uint8_t m_BindingClipDirty = 0;
};
