/*
 * Builds a physics shape from a mesh and keeps it in step with the mesh, the scale and the
 * settings. Create is the centre: it cleans up the old shape, lets PrepareKitMesh pick the shared
 * kit mesh or cook a private one, and CreateWithKitMesh then makes the shape or queues an error.
 * The convex, mesh and skin width setters go back through Create, while OnScaleChanged swaps the
 * geometry inside the existing shape. m_UsesSharedKitMesh decides whether the collider has to
 * release the kit mesh, so it must describe the mesh the shape holds at that moment.
 */
#include "Runtime/Dynamics/MeshCollider.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/MessageDefinition.h"
#include "Runtime/BaseClasses/MessageDispatchTable.h"
#include "Runtime/Dynamics/PhysicsKitConversions.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/TextFormatting.h"

#include <cmath>
#include <type_traits>

RTTI MeshCollider::s_TypeRecord;

namespace
{
// 14 is 2 + 4 + 8, so the inflate bit is off by default. Inflating makes it 15, which is not the
// default any more and so rules out the shared kit mesh.
constexpr int32_t kDefaultCookingOptions = 14;
constexpr int32_t kInflateConvexBit = 1;
constexpr float kMinSkinWidth = 1e-20f;
// The float just below the largest finite one.
constexpr float kMaxSkinWidth = 3.4028233e38f;

const char* const kNonKinematicBodyMessage =
    "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Zelko 5.\nIf you want to use a non-convex mesh "
    "either make the Rigidbody kinematic or remove the Rigidbody component.";
const char* const kTriggerMessage =
    "Non-convex MeshCollider cannot be used as a trigger in Zelko 5.\nIf you want to use this mesh as a trigger you have to make the "
    "MeshCollider convex.";
const char* const kConcaveTriggerError = "Triggers on concave MeshColliders are not supported";

void OnDidModifyMeshDeleteHandler(Object* receiver, int32_t, MessageData*)
{
    static_cast<MeshCollider*>(receiver)->Cleanup();
}

// Only sets a mark: the shape stays as built until the next Create, and the mark makes
// SetSharedMesh rebuild even for the same mesh.
void OnDidModifyMeshHandler(Object* receiver, int32_t, MessageData*)
{
    static_cast<MeshCollider*>(receiver)->OnDidModifyMesh();
}
}

MeshCollider::MeshCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode),
      m_Convex(false),
      m_UsesSharedKitMesh(false),
      m_BuiltMesh(0),
      m_MeshUserNode(this),
      m_BodyListNode(this),
      m_MeshModified(true),
      m_CookingOptions(kDefaultCookingOptions),
      m_SkinWidth(0.01f),
      m_AppliedSkinWidth(0.0f),
      m_BuiltCookingOptions(kDefaultCookingOptions)
{
    m_ConcaveWarning.isWarning = 0;
}

MeshCollider::~MeshCollider()
{
    UnlinkNodes();
}

// The nodes are members of the collider, so a list that still held one after destruction would
// point into freed memory. CleanupBeforeDestroy and the destructor both come here, so nodes that
// are already unlinked must be fine.
void MeshCollider::UnlinkNodes()
{
    m_MeshUserNode.RemoveFromList();
    m_BodyListNode.RemoveFromList();
    m_ConcaveWarning.node.RemoveFromList();
}

// Resolves the ID at each call instead of keeping a pointer; an unset mesh, or an object that is
// not a Mesh, gives null.
Mesh* MeshCollider::GetMeshObject() const
{
    const InstanceID id = m_Mesh.GetInstanceID();
    return id != 0 ? dynamic_pptr_cast<Mesh>(Object::IDToPointer(id)) : nullptr;
}

// Zero and negative widths become 1e-20, 0.01 stays as it is, and infinity becomes the upper
// bound.
float MeshCollider::ClampSkinWidth(float width)
{
    // NaN takes the lower bound: it would reach the cooking otherwise.
    if (!(width >= kMinSkinWidth))
        return kMinSkinWidth;
    return width > kMaxSkinWidth ? kMaxSkinWidth : width;
}

// ---- Life cycle ----

void MeshCollider::CleanupBeforeDestroy()
{
    CompletePendingPhysicsWorkIfAny();
    UnlinkNodes();
    Super::CleanupBeforeDestroy();
}

void MeshCollider::Cleanup()
{
    CompletePendingPhysicsWorkIfAny();
    UnlinkNodes();
    // Fetched before the base cleanup, because GetUnsharedKitMesh finds the mesh through the
    // shape. It is released only afterwards, once the base class has dealt with the shape.
    physkit::PxBase* privateMesh = GetUnsharedKitMesh();
    Super::Cleanup();
    if (privateMesh != nullptr)
        privateMesh->release();
    m_MeshModified = false;
}

void MeshCollider::OnAfterLoad(AwakeFromLoadMode mode)
{
    // Loading writes the fields directly, past the setters, so the live shape can be of the wrong
    // kind. A convex flag that disagrees with the geometry type forces a rebuild.
    if (physkit::PxShape* shape = GetShape())
        if (m_Convex != (shape->getGeometryType() == physkit::PxGeometryType::eCONVEXMESH))
            SetConvex(m_Convex);
    // Asked again because SetConvex may have left the collider without a shape, for instance a
    // non-convex one on a non-kinematic body.
    if (GetShape() != nullptr)
    {
        SetSharedMesh(m_Mesh.GetInstanceID());
        SetSkinWidth(m_SkinWidth);
    }
    Super::OnAfterLoad(mode);
}

void MeshCollider::CheckConsistency()
{
    Super::CheckConsistency();
    m_SkinWidth = ClampSkinWidth(m_SkinWidth);
}

void MeshCollider::Reset()
{
    Super::Reset();
    CompletePendingPhysicsWorkIfAny();
    // The filter's mesh is taken only when none is set; a mesh chosen earlier survives the reset.
    if (m_GameObject != nullptr && m_Mesh.GetInstanceID() == 0)
        if (MeshFilter* filter = m_GameObject->QueryComponent<MeshFilter>())
        {
            m_Mesh = PPtr<Mesh>(filter->GetSharedMesh());
            if (m_Mesh.GetInstanceID() != 0 && IsActive())
                Create(nullptr);
        }
    m_Convex = false;
    m_CookingOptions = kDefaultCookingOptions;
    m_BuiltCookingOptions = kDefaultCookingOptions;
    m_SkinWidth = 0.01f;
    m_MeshModified = true;
}

// ---- Shape ----

void MeshCollider::Create(Rigidbody* ignoredBody)
{
    CompletePendingPhysicsWorkIfAny();
    if (GetShape() != nullptr)
        Cleanup();
    // Recorded before any step can fail, so SetSharedMesh compares with the mesh last tried, not
    // the last one that gave a shape.
    m_BuiltMesh = m_Mesh.GetInstanceID();
    m_BuiltCookingOptions = m_CookingOptions;
    Vector3f scale;
    bool usesShared = false;
    physkit::PxBase* kitMesh = PrepareKitMesh(scale, usesShared);
    if (kitMesh == nullptr)
        return;
    m_UsesSharedKitMesh = usesShared;
    // Joins the user list even if no shape comes out of the next step.
    if (Mesh* mesh = GetMeshObject())
        mesh->AddUser(m_MeshUserNode);
    CreateWithKitMesh(kitMesh, ignoredBody, scale);
    // A private mesh lives only as long as a shape that uses it.
    if (GetShape() == nullptr && !usesShared)
        kitMesh->release();
    m_MeshModified = false;
}

physkit::PxBase* MeshCollider::PrepareKitMesh(Vector3f& scale, bool& usesShared)
{
    Mesh* mesh = GetMeshObject();
    Transform* transform = GetTransformOrNull();
    // Without triangles or vertices there is nothing to cook, and without a transform there is no
    // world scale.
    if (mesh == nullptr || transform == nullptr || mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
        return nullptr;
    const uint32_t transformType = transform->GetCombinedScaleKind();
    Matrix3x3f worldScale;
    transform->GetWorldScaleMatrix(worldScale);
    if ((m_CookingOptions & kInflateConvexBit) != 0)
        m_AppliedSkinWidth = m_SkinWidth;
    // Null unless the current shape holds a private mesh, so a shared mesh is never released
    // below.
    physkit::PxBase* old = GetUnsharedKitMesh();
    physkit::PxBase* kitMesh = nullptr;
    // All three must hold: default options, a scale the kit can express, and shared collision
    // meshes that are not stale. Options 15, for example, cook privately even at scale 1.
    if (m_CookingOptions == kDefaultCookingOptions && !NeedsScaleBaking(transformType, worldScale) &&
        mesh->GetSharedCollisionMeshes().stale == 0)
    {
        // The diagonal is the whole scale here. The private branch hands out one instead, since
        // its vertices already carry the scale and would otherwise be scaled twice.
        scale = Vector3f(worldScale.Get(0, 0), worldScale.Get(1, 1), worldScale.Get(2, 2));
        kitMesh = m_Convex ? mesh->GetSharedConvexMesh() : mesh->GetSharedTriangleMesh();
        usesShared = true;
    }
    else
    {
        ZELKO_FAIL_IF_OBJECT(!mesh->GetIsReadable(), nullptr, GetInstanceID(),
                             "This MeshCollider (GameObject: '%s' Mesh: '%s') requires the mesh to be marked as readable in order "
                             "to be usable with the given transform.", m_GameObject != nullptr ? m_GameObject->GetName() : "",
                             mesh->GetName());
        IPhysics* physics = GetIPhysics();
        if (physics != nullptr)
            kitMesh = physics->CreateKitMeshFromMesh(*mesh, m_Convex, uint32_t(m_CookingOptions), Matrix4x4f(worldScale), transformType,
                                                     m_SkinWidth);
        scale = Vector3f::one;
        usesShared = false;
    }
    // Released only once a replacement exists; after a failed cook the shape keeps its old mesh.
    if (old != nullptr && kitMesh != nullptr)
        old->release();
    return kitMesh;
}

// Without the non-uniform bit the answer is no, whatever the matrix holds. With it, a diagonal of
// (2, 1, 1) can go to the kit as it is, whereas (-1, 2, 1) or an off-diagonal 0.05 has to be
// baked.
bool MeshCollider::NeedsScaleBaking(uint32_t transformType, const Matrix3x3f& scale)
{
    if ((transformType & kNonUniformScaleTransform) == 0)
        return false;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const float value = scale.Get(row, column);
            if (row != column ? std::fabs(value) > 0.01f : value < 0.0f)
                return true;
        }
    return false;
}

// Reads the mesh back from the shape's geometry, so there is no second pointer that could fall out
// of step. The answer is right only while m_UsesSharedKitMesh still belongs to this shape.
physkit::PxBase* MeshCollider::GetUnsharedKitMesh() const
{
    physkit::PxShape* shape = GetShape();
    if (shape == nullptr || m_UsesSharedKitMesh)
        return nullptr;
    physkit::PxConvexMeshGeometry convex;
    if (shape->getConvexMeshGeometry(convex))
        return convex.convexMesh;
    physkit::PxTriangleMeshGeometry triangles;
    if (shape->getTriangleMeshGeometry(triangles))
        return triangles.triangleMesh;
    return nullptr;
}

void MeshCollider::CreateWithKitMesh(physkit::PxBase* kitMesh, Rigidbody* ignoredBody, const Vector3f& scale)
{
    CompletePendingPhysicsWorkIfAny();
    // Takes back an error queued by an earlier attempt that may no longer apply.
    m_ConcaveWarning.node.RemoveFromList();
    const physkit::PxMeshScale meshScale(ToKit(scale), physkit::PxQuat());
    if (m_Convex)
    {
        CreateWithGeometry(physkit::PxConvexMeshGeometry(static_cast<physkit::PxConvexMesh*>(kitMesh), meshScale), ignoredBody);
        return;
    }
    Rigidbody* body = FindAttachedRigidbody(ignoredBody);
    // Linked before the kinematic test, so a collider that is refused a shape below is in the
    // body's list as well.
    if (body != nullptr)
    {
        m_BodyListNode.RemoveFromList();
        body->GetNonConvexMeshColliders().PushBack(m_BodyListNode);
    }
    // Triangles are accepted with no body or a kinematic one, and only when the collider is not a
    // trigger. SetConvex and SetIsTrigger refuse the trigger case, but loaded data can still bring
    // it here.
    const bool nonKinematicBody = body != nullptr && !body->GetIsKinematic();
    if (!nonKinematicBody && !m_IsTrigger)
    {
        CreateWithGeometry(physkit::PxTriangleMeshGeometry(static_cast<physkit::PxTriangleMesh*>(kitMesh), meshScale, 0), ignoredBody);
        return;
    }
    PhysicsManager* manager = GetPhysicsManager();
    if (manager == nullptr)
        return;
    // When both reasons apply, the body's message wins.
    m_ConcaveWarning.message = nonKinematicBody ? kNonKinematicBodyMessage : kTriggerMessage;
    m_ConcaveWarning.collider = this;
    m_ConcaveWarning.isWarning = 0;
    manager->GetDeferredMeshWarnings().PushBack(m_ConcaveWarning.node);
}

// Changes the geometry in place, so the shape object stays the same.
void MeshCollider::OnScaleChanged()
{
    physkit::PxShape* shape = GetShape();
    if (shape == nullptr)
        return;
    CompletePendingPhysicsWorkIfAny();
    Vector3f scale;
    bool usesShared = false;
    physkit::PxBase* kitMesh = PrepareKitMesh(scale, usesShared);
    bool applied = false;
    if (kitMesh != nullptr)
    {
        if (m_Convex)
        {
            physkit::PxConvexMeshGeometry geometry;
            // The current geometry is read first so that its remaining fields carry over; only
            // mesh and scale are replaced.
            shape->getConvexMeshGeometry(geometry);
            geometry.convexMesh = static_cast<physkit::PxConvexMesh*>(kitMesh);
            geometry.scale.scale = ToKit(scale);
            // A scale with a zero axis fails this test, and the shape then keeps the geometry it
            // had.
            applied = geometry.isValid();
            if (applied)
                shape->setGeometry(geometry);
        }
        else
        {
            physkit::PxTriangleMeshGeometry geometry;
            shape->getTriangleMeshGeometry(geometry);
            geometry.triangleMesh = static_cast<physkit::PxTriangleMesh*>(kitMesh);
            geometry.scale.scale = ToKit(scale);
            applied = geometry.isValid();
            if (applied)
                shape->setGeometry(geometry);
        }
        // A private mesh the shape did not take would be lost.
        if (!applied && !usesShared)
            kitMesh->release();
    }
    if (!applied)
    {
        WarningStringObject("Setting scale failed, ignoring request. Please check all scaling axes are non-zero.", GetInstanceID());
        return;
    }
    // Set only after the shape took the mesh: PrepareKitMesh still needed the old value to tell
    // whether the previous mesh was private.
    m_UsesSharedKitMesh = usesShared;
    UpdateBodyMass();
}

void MeshCollider::OnTransformChanged(bool updateBodyMass)
{
    if (GetShape() != nullptr)
    {
        Super::OnTransformChanged(updateBodyMass);
        return;
    }
    // A collider without a shape gets another try here, since PrepareKitMesh may succeed with the
    // new transform.
    if (m_GameObject != nullptr && IsActive() && GetEnabled())
        Create(nullptr);
}

// ---- Settings ----

void MeshCollider::SetConvex(bool convex)
{
    CompletePendingPhysicsWorkIfAny();
    // Checked before the flag changes, so a refused call leaves both flag and shape as they were.
    ZELKO_FAIL_IF_OBJECT_VOID(!convex && m_IsTrigger, GetInstanceID(), kConcaveTriggerError);
    m_Convex = convex;
    if (m_GameObject != nullptr && IsActive())
        Create(nullptr);
}

void MeshCollider::SetSharedMesh(InstanceID mesh)
{
    CompletePendingPhysicsWorkIfAny();
    // The same mesh is a no-op unless its data changed since the last build.
    if (mesh == m_BuiltMesh && !m_MeshModified)
        return;
    m_Mesh = PPtr<Mesh>(mesh);
    if (m_GameObject != nullptr && IsActive() && GetEnabled())
        Create(nullptr);
}

void MeshCollider::SetSkinWidth(float width)
{
    CompletePendingPhysicsWorkIfAny();
    m_SkinWidth = ClampSkinWidth(width);
    // The width only matters to an inflated hull, so other colliders just store it. Comparing with
    // the width last cooked avoids cooking again for an equal value.
    if (m_Convex && (m_CookingOptions & kInflateConvexBit) != 0 && m_SkinWidth != m_AppliedSkinWidth && m_GameObject != nullptr && IsActive())
        Create(nullptr);
}

void MeshCollider::SetIsTrigger(bool trigger)
{
    ZELKO_FAIL_IF_OBJECT_VOID(trigger && !m_Convex, GetInstanceID(), kConcaveTriggerError);
    Super::SetIsTrigger(trigger);
}

// ---- Serialization ----

template<class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    // The order of the calls is the stored layout, so fields cannot be moved without changing the
    // data format.
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Align();
    bool readInflate = false;
    // Only the SafeReadTransfer instance contains this branch; the other transfers go straight to
    // m_CookingOptions.
    if constexpr (std::is_same_v<TransferFunction, SafeReadTransfer>)
        if (transfer.IsStoredVersion(2))
        {
            // That data kept only whether the hull is inflated.
            bool inflate = false;
            transfer.Transfer(inflate, "m_InflateMesh");
            // The bit is added to the options already there: 14 becomes 15, while a stored false
            // leaves 14.
            if (inflate)
                m_CookingOptions |= kInflateConvexBit;
            readInflate = true;
        }
    if (!readInflate)
        transfer.Transfer(m_CookingOptions, "m_CookingOptions", kMetaBit23);
    transfer.Align();
    transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    transfer.Transfer(m_Mesh, "m_Mesh");
}

ZELKO_IMPLEMENT_OBJECT_TRANSFER(MeshCollider)

void MeshCollider::RegisterClass()
{
    ObjectClassCallbacks callbacks;
    callbacks.initialize = [] {
        GetMessageDispatchTable().AddHandler(*GetTypeStatic(), kDidModifyMeshDelete, &OnDidModifyMeshDeleteHandler, &Mesh::s_TypeRecord);
        GetMessageDispatchTable().AddHandler(*GetTypeStatic(), kDidModifyMesh, &OnDidModifyMeshHandler, nullptr);
    };
    RegisterObjectClassOf<MeshCollider>("MeshCollider", "", "Physics", 64, kClassFlagSealed, callbacks);
}
