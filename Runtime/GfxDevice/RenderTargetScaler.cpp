/*
 * Keeps two scale factors, the set of surfaces that follow them and a ring of scale records for
 * the device. A change of factors rescales each registered surface and then sends one new record,
 * while a surface registered later gets the current factors at once. The record written at
 * construction waits in m_Pending until a device exists, and EnsureCreated hands it over once
 * there is one.
 */
#include "Runtime/GfxDevice/RenderTargetScaler.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
LazyStaticObject<RenderTargetScaler> s_Scaler(kMemManager, "Rendering", "RenderTargetScaler", false);
}

RenderTargetScalerHooks& GetRenderTargetScalerHooks()
{
    // Built on the first call, so code that installs a hook during static initialisation finds it
    // ready in any order of translation units.
    static RenderTargetScalerHooks hooks;
    return hooks;
}

RenderTargetScaler& GetRenderTargetScaler()
{
    return s_Scaler.GetOrCreate();
}

RenderTargetScaler::RenderTargetScaler()
{
    // The scaler may be made before any device exists (a surface query at start-up); the record
    // then waits for graphics start-up instead of going to a device that is not there.
    m_Pending = WriteScaleRecord();
    HandOverPendingRecord();
}

void RenderTargetScaler::EnsureCreated()
{
    GetRenderTargetScaler().HandOverPendingRecord();
}

void RenderTargetScaler::HandOverPendingRecord()
{
    if (m_Pending == nullptr || !IsGfxDevice())
        return;
    GetGfxDevice().SetDynamicScaleRecord(m_Pending);
    m_HandedOver = m_Pending;
    m_Pending = nullptr;
}

const DynamicScaleRecord* RenderTargetScaler::WriteScaleRecord()
{
    DynamicScaleRecord& record = m_Ring[m_RingPosition];
    record.widthScale = m_WidthScale;
    record.heightScale = m_HeightScale;
    int (*vSyncCount)() = GetRenderTargetScalerHooks().activeVSyncCount;
    record.vSyncCount = vSyncCount != nullptr ? vSyncCount() : 0;
    // Positions run 0 to 4 and wrap, so the sixth write reuses the slot of the first.
    m_RingPosition = (m_RingPosition + 1) % kRingSize;
    return &record;
}

void RenderTargetScaler::RegisterSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    m_Surfaces.insert(surface);
    if (!IsUnscaled() && IsGfxDevice())
        GetGfxDevice().ScaleRenderSurface(surface, m_WidthScale, m_HeightScale);
}

bool RenderTargetScaler::UnregisterSurface(RenderSurfaceBase* surface, bool restore)
{
    if (restore && !IsUnscaled() && IsGfxDevice())
        GetGfxDevice().ScaleRenderSurface(surface, 1.0f, 1.0f);
    return m_Surfaces.erase(surface) != 0;
}

bool RenderTargetScaler::IsRegistered(const RenderSurfaceBase* surface) const
{
    return m_Surfaces.count(const_cast<RenderSurfaceBase*>(surface)) != 0;
}

void RenderTargetScaler::SetScale(float widthScale, float heightScale)
{
    // Written as a negated conjunction so that a NaN, which fails each comparison, is refused too.
    if (!(widthScale > 0.0f && heightScale > 0.0f && std::isfinite(widthScale) && std::isfinite(heightScale)))
    {
        ErrorString("RenderTargetScaler: scale factors must be positive and finite");
        return;
    }
    if (widthScale == m_WidthScale && heightScale == m_HeightScale)
        return;
    m_WidthScale = widthScale;
    m_HeightScale = heightScale;
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    for (RenderSurfaceBase* surface : m_Surfaces)
        device.ScaleRenderSurface(surface, m_WidthScale, m_HeightScale);
    m_HandedOver = WriteScaleRecord();
    // A record still waiting holds older factors; dropping it keeps a later HandOverPendingRecord
    // from sending them after this one.
    m_Pending = nullptr;
    device.SetDynamicScaleRecord(m_HandedOver);
}
