/*
 * Connects listener objects to the notification centre. Registration asks a listener's RespondsTo
 * about each selector and, where it agrees, adds the observer function made for that selector,
 * with the listener as its context pointer. When a notification arrives, that function casts the
 * pointer back and calls Deliver, which switches to the matching virtual method. The name and
 * observer tables are both indexed by selector value, so they must keep the order of the enums.
 * Removal passes the same name, function and listener that registration used.
 */
#include "Classes/PluginBase/LifeCycleListener.h"
#include "Platform/Shell/NotificationCenter.h"

namespace
{
// Indexed by LifeCycleSelector: entry 3 is the background notification because kDidEnterBackground
// is 3. The array has a fixed size, so a selector added to the enum without a name here would
// leave a null entry.
const char* const kLifeCycleNames[kLifeCycleSelectorCount] = {
    "UIApplicationDidFinishLaunchingNotification", "UIApplicationDidBecomeActiveNotification",
    "UIApplicationWillResignActiveNotification",   "UIApplicationDidEnterBackgroundNotification",
    "UIApplicationWillEnterForegroundNotification", "UIApplicationWillTerminateNotification"};

const char* const kViewControllerNames[kViewControllerSelectorCount] = {
    "kZelkoViewWillLayoutSubviews", "kZelkoViewDidLayoutSubviews", "kZelkoViewWillDisappear",
    "kZelkoViewDidDisappear",       "kZelkoViewWillAppear",        "kZelkoViewDidAppear",
    "kZelkoInterfaceWillChangeOrientation", "kZelkoInterfaceDidChangeOrientation"};

// One observer function per selector, so the centre's registration names the method to call.
template <int Selector>
void ObserveLifeCycle(void* listener, const ShellNotification& notification)
{
    // The cast is valid because registration passes a LifeCycleListener pointer. A pointer to a
    // derived class turned straight into void* could hold a different address under multiple
    // inheritance.
    static_cast<LifeCycleListener*>(listener)->Deliver(LifeCycleSelector(Selector), notification);
}

template <int Selector>
void ObserveViewController(void* listener, const ShellNotification& notification)
{
    static_cast<ZelkoViewControllerListener*>(listener)->Deliver(ViewControllerSelector(Selector), notification);
}

// The template argument must equal the position. Were entries 1 and 2 swapped, a listener that
// implements only DidBecomeActive would have WillResignActive called instead.
const NotificationCenter::Observer kLifeCycleObservers[kLifeCycleSelectorCount] = {
    &ObserveLifeCycle<0>, &ObserveLifeCycle<1>, &ObserveLifeCycle<2>, &ObserveLifeCycle<3>, &ObserveLifeCycle<4>, &ObserveLifeCycle<5>};

const NotificationCenter::Observer kViewControllerObservers[kViewControllerSelectorCount] = {
    &ObserveViewController<0>, &ObserveViewController<1>, &ObserveViewController<2>, &ObserveViewController<3>,
    &ObserveViewController<4>, &ObserveViewController<5>, &ObserveViewController<6>, &ObserveViewController<7>};

void RemoveViewControllerObservers(ZelkoViewControllerListener* listener)
{
    NotificationCenter* center = NotificationCenter::Existing();
    if (center == nullptr)
        return;
    // RespondsTo isn't asked, since this also runs from the destructor, where a derived class's
    // override is no longer reachable and the base would answer false. A listener unregistered by
    // hand comes through here again when destroyed, so removal has to accept registrations that
    // are already gone.
    for (int i = 0; i < kViewControllerSelectorCount; ++i)
        center->RemoveObserver(kViewControllerNames[i], kViewControllerObservers[i], listener);
}
}

const char* LifeCycleNotificationName(LifeCycleSelector selector)
{
    // The count value and anything out of range give an empty string, never null.
    return selector >= 0 && selector < kLifeCycleSelectorCount ? kLifeCycleNames[selector] : "";
}

const char* ViewControllerNotificationName(ViewControllerSelector selector)
{
    return selector >= 0 && selector < kViewControllerSelectorCount ? kViewControllerNames[selector] : "";
}

LifeCycleListener::~LifeCycleListener()
{
    // By now the derived part is destroyed, so the loop covers all selectors without consulting
    // RespondsTo. If no centre exists, there is nothing to remove from.
    if (NotificationCenter* center = NotificationCenter::Existing())
        for (int i = 0; i < kLifeCycleSelectorCount; ++i)
            center->RemoveObserver(kLifeCycleNames[i], kLifeCycleObservers[i], this);
}

void LifeCycleListener::Deliver(LifeCycleSelector selector, const ShellNotification& notification)
{
    // A selector outside the enum's methods falls to the default and is ignored.
    switch (selector)
    {
        case kDidFinishLaunching: DidFinishLaunching(notification); break;
        case kDidBecomeActive: DidBecomeActive(notification); break;
        case kWillResignActive: WillResignActive(notification); break;
        case kDidEnterBackground: DidEnterBackground(notification); break;
        case kWillEnterForeground: WillEnterForeground(notification); break;
        case kWillTerminate: WillTerminate(notification); break;
        default: break;
    }
}

ZelkoViewControllerListener::~ZelkoViewControllerListener()
{
    RemoveViewControllerObservers(this);
}

void ZelkoViewControllerListener::Deliver(ViewControllerSelector selector, const ShellNotification& notification)
{
    switch (selector)
    {
        case kViewWillLayoutSubviews: ViewWillLayoutSubviews(notification); break;
        case kViewDidLayoutSubviews: ViewDidLayoutSubviews(notification); break;
        case kViewWillDisappear: ViewWillDisappear(notification); break;
        case kViewDidDisappear: ViewDidDisappear(notification); break;
        case kViewWillAppear: ViewWillAppear(notification); break;
        case kViewDidAppear: ViewDidAppear(notification); break;
        case kInterfaceWillChangeOrientation: InterfaceWillChangeOrientation(notification); break;
        case kInterfaceDidChangeOrientation: InterfaceDidChangeOrientation(notification); break;
        default: break;
    }
}

void ZelkoRegisterLifeCycleListener(LifeCycleListener* listener)
{
    if (listener == nullptr)
        return;
    // RespondsTo is read once per selector, now. A listener that changes its answer later keeps
    // the registrations made here. It must also be constructed far enough for its override to be
    // in place, or the base's false registers nothing.
    for (int i = 0; i < kLifeCycleSelectorCount; ++i)
        if (listener->RespondsTo(LifeCycleSelector(i)))
            NotificationCenter::Default().AddObserver(kLifeCycleNames[i], kLifeCycleObservers[i], listener);
}

void ZelkoRegisterViewControllerListener(ZelkoViewControllerListener* listener)
{
    if (listener == nullptr)
        return;
    for (int i = 0; i < kViewControllerSelectorCount; ++i)
        if (listener->RespondsTo(ViewControllerSelector(i)))
            NotificationCenter::Default().AddObserver(kViewControllerNames[i], kViewControllerObservers[i], listener);
}

void ZelkoUnregisterViewControllerListener(ZelkoViewControllerListener* listener)
{
    // The listener itself isn't deleted; it stays with its owner and can be registered again.
    RemoveViewControllerObservers(listener);
}
