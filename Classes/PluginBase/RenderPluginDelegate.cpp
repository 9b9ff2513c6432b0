/*
 * Passes the main display's events and the application's life-cycle notifications on to render
 * plug-ins. A plain delegate keeps the surface and registers itself as a life-cycle listener once
 * the display is inited; the array version does the same for itself, then calls its entries in
 * order. Display events are called on the entries directly, while life-cycle notifications go
 * through Forward, with the same null and RespondsTo tests before each call.
 */
#include "Classes/PluginBase/RenderPluginDelegate.h"

void RenderPluginDelegate::MainDisplayInited(ZelkoDisplaySurfaceBase* surface)
{
    m_MainDisplaySurface = surface;
    ZelkoRegisterLifeCycleListener(this);
}

void RenderPluginArrayDelegate::MainDisplayInited(ZelkoDisplaySurfaceBase* surface)
{
    // The base call comes first, so the array's own surface is set before an entry hears of it.
    RenderPluginDelegate::MainDisplayInited(surface);
    // An entry must not add to or remove from delegateArray during a call: that would invalidate
    // the loop's iterators. The same holds for the other loops.
    for (RenderPluginDelegate* delegate : delegateArray)
        if (delegate != nullptr && delegate->RespondsTo(kMainDisplayInited))
            delegate->MainDisplayInited(surface);
}

void RenderPluginArrayDelegate::OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    // The entries share one params object, so a change made by one is seen by those after it: if
    // the first sets renderW to 320, the second reads 320.
    for (RenderPluginDelegate* delegate : delegateArray)
        if (delegate != nullptr && delegate->RespondsTo(kOnBeforeMainDisplaySurfaceRecreate))
            delegate->OnBeforeMainDisplaySurfaceRecreate(params);
}

void RenderPluginArrayDelegate::OnAfterMainDisplaySurfaceRecreate()
{
    for (RenderPluginDelegate* delegate : delegateArray)
        if (delegate != nullptr && delegate->RespondsTo(kOnAfterMainDisplaySurfaceRecreate))
            delegate->OnAfterMainDisplaySurfaceRecreate();
}

void RenderPluginArrayDelegate::OnFrameResolved()
{
    for (RenderPluginDelegate* delegate : delegateArray)
        if (delegate != nullptr && delegate->RespondsTo(kOnFrameResolved))
            delegate->OnFrameResolved();
}

void RenderPluginArrayDelegate::Forward(LifeCycleSelector selector, const ShellNotification& notification)
{
    // The selector is used twice: to ask the entry whether it implements the notification, then to
    // name it to Deliver.
    for (RenderPluginDelegate* delegate : delegateArray)
        if (delegate != nullptr && delegate->RespondsTo(selector))
            delegate->Deliver(selector, notification);
}

void RenderPluginArrayDelegate::DidBecomeActive(const ShellNotification& notification)
{
    Forward(kDidBecomeActive, notification);
}

void RenderPluginArrayDelegate::WillResignActive(const ShellNotification& notification)
{
    Forward(kWillResignActive, notification);
}

void RenderPluginArrayDelegate::DidEnterBackground(const ShellNotification& notification)
{
    Forward(kDidEnterBackground, notification);
}

void RenderPluginArrayDelegate::WillEnterForeground(const ShellNotification& notification)
{
    Forward(kWillEnterForeground, notification);
}

void RenderPluginArrayDelegate::WillTerminate(const ShellNotification& notification)
{
    Forward(kWillTerminate, notification);
}
