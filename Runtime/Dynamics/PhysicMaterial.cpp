#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsWorld.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

#include <cmath>

RTTI PhysicMaterial::s_TypeRecord;

namespace
{
constexpr float kMaxFriction = 3.4028233e38f;
}

PhysicMaterial::PhysicMaterial(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode),
      m_FrictionCombine(0),
      m_BounceCombine(0),
      m_DynamicFriction(0.6f),
      m_StaticFriction(0.6f),
      m_Bounciness(0.0f),
      m_KitMaterial(nullptr)
{
}

float PhysicMaterial::ClampFriction(float value)
{
    if (std::isnan(value) || value < 0.0f)
        return 0.0f;
    return value > kMaxFriction ? kMaxFriction : value;
}

float PhysicMaterial::ClampBounciness(float value)
{
    if (std::isnan(value) || value < 0.0f)
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

void PhysicMaterial::Reset()
{
    Super::Reset();
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
    m_DynamicFriction = 0.6f;
    m_StaticFriction = 0.6f;
    m_Bounciness = 0.0f;
}

void PhysicMaterial::CleanupBeforeDestroy()
{
    ReleaseKitMaterial();
    Super::CleanupBeforeDestroy();
}

void PhysicMaterial::ReleaseKitMaterial()
{
    if (m_KitMaterial != nullptr)
        m_KitMaterial->release();
    m_KitMaterial = nullptr;
}

void PhysicMaterial::OnAfterLoad(AwakeFromLoadMode mode)
{
    Super::OnAfterLoad(mode);
    physkit::PxPhysics* physics = GetKitPhysics();
    if (m_KitMaterial == nullptr && physics != nullptr && IsPhysicsKitStarted())
    {
        m_KitMaterial = physics->createMaterial(ClampFriction(m_StaticFriction), ClampFriction(m_DynamicFriction),
                                                ClampBounciness(m_Bounciness));
        if (m_KitMaterial == nullptr)
            ErrorStringObject("Could not create Material. Maybe you have too many materials in your scene. Only 65535 are allowed.",
                              GetInstanceID());
    }
    ApplyToKitMaterial(nullptr);
    PhysicsManager* manager = GetPhysicsManager();
    if (manager != nullptr && manager->GetDefaultMaterialObject() == this)
        ApplyToKitMaterial(GetDefaultKitMaterial());
}

void PhysicMaterial::ApplyToKitMaterial(physkit::PxMaterial* target) const
{
    physkit::PxMaterial* material = target != nullptr ? target : m_KitMaterial;
    if (material == nullptr)
        return;
    material->setDynamicFriction(ClampFriction(m_DynamicFriction));
    material->setStaticFriction(ClampFriction(m_StaticFriction));
    material->setRestitution(ClampBounciness(m_Bounciness));
    material->setFrictionCombineMode(physkit::PxCombineMode(m_FrictionCombine));
    material->setRestitutionCombineMode(physkit::PxCombineMode(m_BounceCombine));
}

template<class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DynamicFriction, "dynamicFriction");
    transfer.Transfer(m_StaticFriction, "staticFriction");
    transfer.Transfer(m_Bounciness, "bounciness");
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(PhysicMaterial)

void PhysicMaterial::InitializeClass()
{
    RegisterAllowedFieldRename("PhysicMaterial", "bouncyness", "bounciness");
}

void PhysicMaterial::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = &PhysicMaterial::InitializeClass;
    RegisterObjectClassOf<PhysicMaterial>("PhysicMaterial", "", "Physics", 134, kClassFlagNone, callbacks);
}
