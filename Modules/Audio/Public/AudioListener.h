#pragma once
// The ears of the mix: while active and enabled the listener is in the audio manager's list and
// sends its object's position, velocity and orientation to the kit as 3D listener 0 in every
// update (the fixed step under a rigid body, else every frame, decided once); the last active
// listener is the manager's active one and supplies the default spatializer data's listener
// matrix. It hosts its object's script filters on the "FX_IgnoreVol" group and keeps extension
// properties for scripts. It stores only the behaviour's part. Main thread only.
#include <cstdint>
#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/ListNode.h"

class AudioListener : public AudioBehaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    AudioListener(MemLabelId label, ObjectCreationMode mode);
    ~AudioListener() override;

    void Reset() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void UpdateAttributes();
    void ApplyFilters();
    void ReleaseFilters();

    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Vector3f& GetPosition() const { return m_PreviousPosition; }
    const Matrix4x4f& GetWorldToLocal() const { return m_WorldToLocal; }
    int GetUpdateMode() const { return int(m_UpdateMode); }
    // The up and forward axes last sent to the kit.
    const Vector3f& GetUp() const { return m_Up; }
    const Vector3f& GetForward() const { return m_Forward; }
    dynamic_array<AudioExtensionProperty>& GetExtensionProperties() { return m_ExtensionProperties; }

    ListNode<AudioListener> m_ListenerNode{this};

    static void InitializeClass();

private:
    void DecideUpdateMode();

    Vector3f m_PreviousPosition{0, 0, 0};
    Vector3f m_Velocity{0, 0, 0};
    Vector3f m_Up{0, 0, 0};
    Vector3f m_Forward{0, 0, 0};
    uint32_t m_UpdateMode = 0;
    Matrix4x4f m_WorldToLocal;
    dynamic_array<AudioExtensionProperty> m_ExtensionProperties;
};

// The step's inverse delta time for velocities: 0 for a step of no length, so a velocity is then
// zero instead of infinite or NaN.
float AudioVelocityInverseDeltaTime();
