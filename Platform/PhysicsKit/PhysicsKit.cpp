// The kit's public operations that belong to no one object: scene descriptions, extensions,
// broad-phase regions, the light task, contact extraction and the geometry
// holder. The objects themselves live in the files named after their classes.
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Platform/PhysicsKit/KitWorldTypes.h"

namespace physkit
{
using internal::IsFinite;

bool PxSceneDesc::isValid() const
{
    return filterShader != nullptr && cpuDispatcher != nullptr && wakeCounterResetValue > 0.0f &&
           bounceThresholdVelocity >= 0.0f && tolerancesScale.isValid() && IsFinite(gravity);
}

void PxRegisterHeightFields(PxPhysics&, int)
{
}

bool PxInitExtensions(PxPhysics&)
{
    return true;
}

void PxCloseExtensions()
{
}

PxU32 PxBroadPhaseExt::createRegionsFromWorldBounds(PxBounds3* regions, const PxBounds3& globalBounds, PxU32 nbSubdiv, PxU32 upAxis)
{
    if (nbSubdiv == 0 || upAxis > 2 || regions == nullptr)
        return 0;
    const PxU32 axis0 = upAxis == 0 ? 1 : 0;
    const PxU32 axis1 = upAxis == 2 ? 1 : 2;
    const float* minimum = &globalBounds.minimum.x;
    const float* maximum = &globalBounds.maximum.x;
    const float size0 = (maximum[axis0] - minimum[axis0]) / float(nbSubdiv);
    const float size1 = (maximum[axis1] - minimum[axis1]) / float(nbSubdiv);
    PxU32 written = 0;
    for (PxU32 j = 0; j < nbSubdiv; ++j)
        for (PxU32 i = 0; i < nbSubdiv; ++i)
        {
            PxBounds3 region = globalBounds;
            float* low = &region.minimum.x;
            float* high = &region.maximum.x;
            low[axis0] = minimum[axis0] + size0 * float(i);
            high[axis0] = i + 1 == nbSubdiv ? maximum[axis0] : low[axis0] + size0;
            low[axis1] = minimum[axis1] + size1 * float(j);
            high[axis1] = j + 1 == nbSubdiv ? maximum[axis1] : low[axis1] + size1;
            regions[written++] = region;
        }
    return written;
}

void PxLightCpuTask::setContinuation(PxTaskManager& tm, PxBaseTask* continuation)
{
    mTm = &tm;
    mRefCount.store(1, std::memory_order_relaxed);
    mCont = continuation;
    if (continuation != nullptr)
        continuation->addReference();
}

void PxLightCpuTask::setContinuation(PxBaseTask* continuation)
{
    setContinuation(*continuation->getTaskManager(), continuation);
}

void PxLightCpuTask::addReference()
{
    mRefCount.fetch_add(1, std::memory_order_acq_rel);
}

void PxLightCpuTask::removeReference()
{
    if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1 && mTm != nullptr)
        mTm->submitTask(*this);
}

PxI32 PxLightCpuTask::getReference() const
{
    return mRefCount.load(std::memory_order_acquire);
}

void PxLightCpuTask::release()
{
    PxBaseTask* continuation = mCont;
    mCont = nullptr;
    if (continuation != nullptr)
        continuation->removeReference();
}

PxU32 PxContactPair::extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const
{
    const PxU32 count = contactCount < bufferSize ? contactCount : bufferSize;
    for (PxU32 i = 0; i < count && internalPoints != nullptr; ++i)
        userBuffer[i] = internalPoints[i];
    return internalPoints != nullptr ? count : 0;
}

const PxGeometry& PxGeometryHolder::any() const
{
    switch (mType)
    {
        case PxGeometryType::eBOX: return mBox;
        case PxGeometryType::eCAPSULE: return mCapsule;
        case PxGeometryType::eCONVEXMESH: return mConvex;
        case PxGeometryType::eTRIANGLEMESH: return mTriangles;
        case PxGeometryType::eHEIGHTFIELD: return mHeightField;
        default: return mSphere;
    }
}

void PxGeometryHolder::storeAny(const PxGeometry& geometry)
{
    mType = geometry.getType();
    switch (mType)
    {
        case PxGeometryType::eSPHERE: mSphere = static_cast<const PxSphereGeometry&>(geometry); break;
        case PxGeometryType::eBOX: mBox = static_cast<const PxBoxGeometry&>(geometry); break;
        case PxGeometryType::eCAPSULE: mCapsule = static_cast<const PxCapsuleGeometry&>(geometry); break;
        case PxGeometryType::eCONVEXMESH: mConvex = static_cast<const PxConvexMeshGeometry&>(geometry); break;
        case PxGeometryType::eTRIANGLEMESH: mTriangles = static_cast<const PxTriangleMeshGeometry&>(geometry); break;
        case PxGeometryType::eHEIGHTFIELD: mHeightField = static_cast<const PxHeightFieldGeometry&>(geometry); break;
        default: mType = PxGeometryType::eINVALID; break;
    }
}
}
