#include "Platform/PhysicsKit/HeightFieldImpl.h"
#include "Platform/PhysicsKit/PhysicsImpl.h"

namespace physkit
{
namespace internal
{
void HeightFieldImpl::release()
{
    if (CurrentPhysics() != nullptr)
        --CurrentPhysics()->m_HeightFieldCount;
    DeleteObject(this);
}

PxReal HeightFieldImpl::getHeight(PxU32 row, PxU32 column) const
{
    return row < m_Rows && column < m_Columns ? PxReal(m_Heights[row * m_Columns + column]) : 0.0f;
}
}
}
