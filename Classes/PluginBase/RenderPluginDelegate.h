#pragma once
#include <vector>
#include "Classes/PluginBase/LifeCycleListener.h"

struct ZelkoDisplaySurfaceBase;
struct RenderingSurfaceParams;

enum RenderPluginSelector
{
    kMainDisplayInited,
    kOnBeforeMainDisplaySurfaceRecreate,
    kOnAfterMainDisplaySurfaceRecreate,
    kOnFrameResolved
};

// A render plug-in's hook into the main display: told once the display's surface exists, around
// each rebuild of that surface (it may change the request before it is applied) and after each
// frame is resolved, before it is presented. MainDisplayInited is the one required method; the
// others are called only when RespondsTo says they are implemented. This plain delegate keeps
// the surface (not owned, valid while the main display exists) and registers itself for the
// life-cycle notifications it implements. Main thread only.
class RenderPluginDelegate : public LifeCycleListener
{
public:
    virtual bool RespondsTo(RenderPluginSelector selector) const { return selector == kMainDisplayInited; }
    using LifeCycleListener::RespondsTo;
    virtual void MainDisplayInited(ZelkoDisplaySurfaceBase* surface);
    virtual void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) {}
    virtual void OnAfterMainDisplaySurfaceRecreate() {}
    virtual void OnFrameResolved() {}

    ZelkoDisplaySurfaceBase* GetMainDisplaySurface() const { return m_MainDisplaySurface; }

private:
    ZelkoDisplaySurfaceBase* m_MainDisplaySurface = nullptr;
};

// Fans every call out to the delegates of its array, in order, skipping those that do not
// implement the call. The array's delegates are not owned and must outlive it. It hears every
// life-cycle notification but the launch one.
class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    std::vector<RenderPluginDelegate*> delegateArray;

    bool RespondsTo(RenderPluginSelector) const override { return true; }
    bool RespondsTo(LifeCycleSelector selector) const override { return selector != kDidFinishLaunching; }
    void MainDisplayInited(ZelkoDisplaySurfaceBase* surface) override;
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void OnAfterMainDisplaySurfaceRecreate() override;
    void OnFrameResolved() override;
    void DidBecomeActive(const ShellNotification& notification) override;
    void WillResignActive(const ShellNotification& notification) override;
    void DidEnterBackground(const ShellNotification& notification) override;
    void WillEnterForeground(const ShellNotification& notification) override;
    void WillTerminate(const ShellNotification& notification) override;

private:
    void Forward(LifeCycleSelector selector, const ShellNotification& notification);
};
