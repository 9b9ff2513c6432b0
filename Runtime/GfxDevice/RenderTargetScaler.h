#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>

struct RenderSurfaceBase;
class GfxDevice;

// One frame's dynamic-resolution state as a device reads it: the two scale factors and the
// vertical-sync count of the active quality level. The device may read it later than it is
// written (through a command stream), so a record is never rewritten before five newer ones.
struct DynamicScaleRecord
{
    float widthScale;
    float heightScale;
    int32_t vSyncCount;
};

// What the layers above the device tell the scaler, installed before main when they are linked;
// a null entry counts as 0.
struct RenderTargetScalerHooks
{
    // The vertical-sync count of the active quality level.
    int (*activeVSyncCount)() = nullptr;
};
RenderTargetScalerHooks& GetRenderTargetScalerHooks();

// The dynamic-resolution scale factors and the scalable surfaces (flag kSurfaceCreateDynamicScale)
// that follow them. The surface code registers each scalable surface it creates and unregisters
// it on destruction; size queries multiply a scalable surface's size by the factor and take the
// ceiling. Both factors stay 1.0 for the process's life, so no surface is ever rescaled, but the
// device still receives the first scale record. One per process, made on first use (creation may
// run on any thread); the set and the ring belong to the main thread.
class RenderTargetScaler
{
public:
    RenderTargetScaler();

    // Creates the scaler if it does not exist yet, and hands the first scale record to the
    // current device when creation ran before any device existed (graphics start-up calls it).
    static void EnsureCreated();

    float GetWidthScale() const { return m_WidthScale; }
    float GetHeightScale() const { return m_HeightScale; }
    // New factors (positive and finite; anything else is refused with an error): the current
    // device hears of the change for each registered surface and once with a new scale record.
    // Nothing in the engine changes them; tests of the scaled sizes do.
    void SetScale(float widthScale, float heightScale);
    // A scalable surface's size along one axis: the stored size times the factor, rounded up
    // (in float).
    int ScaleWidth(int width) const { return int(std::ceil(float(width) * m_WidthScale)); }
    int ScaleHeight(int height) const { return int(std::ceil(float(height) * m_HeightScale)); }

    void RegisterSurface(RenderSurfaceBase* surface);
    // Returns whether the surface was registered; with restore set it first returns a rescaled
    // surface to full size.
    bool UnregisterSurface(RenderSurfaceBase* surface, bool restore);
    bool IsRegistered(const RenderSurfaceBase* surface) const;
    size_t GetCount() const { return m_Surfaces.size(); }

    // Hands the record written at creation to the current device if it still waits for one and a
    // device exists now.
    void HandOverPendingRecord();
    // The record most recently handed to a device, or null while none was (no device yet).
    const DynamicScaleRecord* GetHandedOverRecord() const { return m_HandedOver; }

    static constexpr int kRingSize = 5;

private:
    const DynamicScaleRecord* WriteScaleRecord();
    bool IsUnscaled() const { return m_WidthScale == 1.0f && m_HeightScale == 1.0f; }

    float m_WidthScale = 1.0f;
    float m_HeightScale = 1.0f;
    std::set<RenderSurfaceBase*> m_Surfaces;
    DynamicScaleRecord m_Ring[kRingSize] = {};
    uint32_t m_RingPosition = 0;
    // The record written at creation until a device takes it.
    const DynamicScaleRecord* m_Pending = nullptr;
    const DynamicScaleRecord* m_HandedOver = nullptr;
};

RenderTargetScaler& GetRenderTargetScaler();
