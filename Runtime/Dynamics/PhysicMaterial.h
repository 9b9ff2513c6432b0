#pragma once
// The asset that gives colliders their friction and bounciness. While the physics kit runs, a
// loaded material owns one kit material with its values, clamped into the kit's ranges (the
// members keep what was stored); the project's default material also gives its values to the
// kit's default material. Main thread only.
#include "Runtime/BaseClasses/NamedObject.h"

namespace physkit { class PxMaterial; }

class PhysicMaterial : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject)
    ZELKO_DECLARE_OBJECT_TRANSFER
public:
    PhysicMaterial(MemLabelId label, ObjectCreationMode mode);

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Copies the clamped values and the combine modes into the target, or into the own kit
    // material when no target is given; nothing when neither exists.
    void ApplyToKitMaterial(physkit::PxMaterial* target = nullptr) const;
    physkit::PxMaterial* GetKitMaterial() const { return m_KitMaterial; }
    // Releases the kit material (the scene rebuild makes it again through OnAfterLoad).
    void ReleaseKitMaterial();

    float GetDynamicFriction() const { return m_DynamicFriction; }
    void SetDynamicFriction(float value) { m_DynamicFriction = value; }
    float GetStaticFriction() const { return m_StaticFriction; }
    void SetStaticFriction(float value) { m_StaticFriction = value; }
    float GetBounciness() const { return m_Bounciness; }
    void SetBounciness(float value) { m_Bounciness = value; }
    int32_t GetFrictionCombine() const { return m_FrictionCombine; }
    void SetFrictionCombine(int32_t mode) { m_FrictionCombine = mode; }
    int32_t GetBounceCombine() const { return m_BounceCombine; }
    void SetBounceCombine(int32_t mode) { m_BounceCombine = mode; }

    // The kit's ranges: friction in [0, just below the largest float], bounciness in [0, 1]; a
    // value that is not a number goes to the kit as 0.
    static float ClampFriction(float value);
    static float ClampBounciness(float value);

private:
    static void InitializeClass();

    int32_t m_FrictionCombine;
    int32_t m_BounceCombine;
    float m_DynamicFriction;
    float m_StaticFriction;
    float m_Bounciness;
    physkit::PxMaterial* m_KitMaterial;
};
