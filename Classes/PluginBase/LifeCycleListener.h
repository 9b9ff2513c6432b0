#pragma once

struct ShellNotification;

// Listeners that hook into the shell without changing the application delegate: a life-cycle
// listener hears the application's life-cycle notifications, a view-controller listener the
// appearance, layout and orientation notifications of the engine's view controllers. Every
// method is optional: a listener answers RespondsTo for the ones it implements, and only those
// are registered. A listener that goes away drops its registrations with it. Main thread only.

enum LifeCycleSelector
{
    kDidFinishLaunching,
    kDidBecomeActive,
    kWillResignActive,
    kDidEnterBackground,
    kWillEnterForeground,
    kWillTerminate,
    kLifeCycleSelectorCount
};

// The notification each life-cycle method hears.
const char* LifeCycleNotificationName(LifeCycleSelector selector);

class LifeCycleListener
{
public:
    virtual ~LifeCycleListener();
    virtual bool RespondsTo(LifeCycleSelector) const { return false; }
    virtual void DidFinishLaunching(const ShellNotification&) {}
    virtual void DidBecomeActive(const ShellNotification&) {}
    virtual void WillResignActive(const ShellNotification&) {}
    virtual void DidEnterBackground(const ShellNotification&) {}
    virtual void WillEnterForeground(const ShellNotification&) {}
    virtual void WillTerminate(const ShellNotification&) {}
    // Calls the method of the selector.
    void Deliver(LifeCycleSelector selector, const ShellNotification& notification);
};

enum ViewControllerSelector
{
    kViewWillLayoutSubviews,
    kViewDidLayoutSubviews,
    kViewWillDisappear,
    kViewDidDisappear,
    kViewWillAppear,
    kViewDidAppear,
    kInterfaceWillChangeOrientation,
    kInterfaceDidChangeOrientation,
    kViewControllerSelectorCount
};

const char* ViewControllerNotificationName(ViewControllerSelector selector);

class ZelkoViewControllerListener
{
public:
    virtual ~ZelkoViewControllerListener();
    virtual bool RespondsTo(ViewControllerSelector) const { return false; }
    virtual void ViewWillLayoutSubviews(const ShellNotification&) {}
    virtual void ViewDidLayoutSubviews(const ShellNotification&) {}
    virtual void ViewWillDisappear(const ShellNotification&) {}
    virtual void ViewDidDisappear(const ShellNotification&) {}
    virtual void ViewWillAppear(const ShellNotification&) {}
    virtual void ViewDidAppear(const ShellNotification&) {}
    virtual void InterfaceWillChangeOrientation(const ShellNotification&) {}
    virtual void InterfaceDidChangeOrientation(const ShellNotification&) {}
    void Deliver(ViewControllerSelector selector, const ShellNotification& notification);
};

// Registers the listener, in table order, for each notification whose method it implements. A
// life-cycle listener stays registered while it lives.
void ZelkoRegisterLifeCycleListener(LifeCycleListener* listener);
void ZelkoRegisterViewControllerListener(ZelkoViewControllerListener* listener);
// Removes the listener from every view-controller notification, implemented or not.
void ZelkoUnregisterViewControllerListener(ZelkoViewControllerListener* listener);
