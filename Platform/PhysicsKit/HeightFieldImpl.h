#pragma once
// A height field read from its stored form: rows by columns of 16-bit heights, row-major. Only
// the program holds it; release frees it at once. Heights out of range read as 0.
#include "Platform/PhysicsKit/KitArray.h"
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <cstdint>

namespace physkit
{
namespace internal
{
class HeightFieldImpl final : public PxHeightField
{
public:
    void release() override;
    PxU32 getReferenceCount() const override { return 1; }
    PxU32 getNbRows() const override { return m_Rows; }
    PxU32 getNbColumns() const override { return m_Columns; }
    PxReal getHeight(PxU32 row, PxU32 column) const override;

    PxU32 m_Rows = 0;
    PxU32 m_Columns = 0;
    KitArray<int16_t> m_Heights;
};
}
}
