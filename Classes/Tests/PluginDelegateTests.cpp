/*
 * Posts every life-cycle and view-controller notification by name through the default notification
 * center and checks which listeners hear it, and in what order. A listener counts as implementing
 * a call when its RespondsTo accepts the selector, so the recording classes override methods they
 * then decline, which would expose a wrong registration. Recording delegates append to one log
 * shared by the whole process, which makes the order between different delegates visible; the
 * fixture empties it around each test. The array delegate is covered both as a forwarder of direct
 * calls and as a listener that passes notifications on to its elements.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Classes/PluginBase/RenderPluginDelegate.h"
#include "Platform/Shell/NotificationCenter.h"
#include "PlatformDependent/dEviruVuzido/DisplayManager.h"

namespace
{
typedef std::vector<std::string> Heard;

void PostAll(const char* (*name)(int), int count)
{
    for (int i = 0; i < count; ++i)
    {
        ShellNotification notification;
        notification.name = name(i);
        NotificationCenter::Default().Post(notification);
    }
}

void PostLifeCycle()
{
    // The cast from the loop index needs the selectors to be numbered from 0 without gaps up to
    // the count. The lambda captures nothing, so it converts to the plain function pointer PostAll
    // takes.
    PostAll([](int i) { return LifeCycleNotificationName(LifeCycleSelector(i)); }, kLifeCycleSelectorCount);
}

// Hears the life-cycle methods of its mask (bit per selector) and the render calls it is told to.
class RecordingDelegate : public RenderPluginDelegate
{
public:
    RecordingDelegate(const char* tag, unsigned lifeCycleMask, bool render) : m_Tag(tag), m_Mask(lifeCycleMask), m_Render(render) {}
    // The shift binds tighter than the &, so this reads bit s of the mask: 1u << kWillTerminate
    // answers true for kWillTerminate alone, and ~0u for every selector.
    bool RespondsTo(LifeCycleSelector s) const override { return (m_Mask >> s & 1u) != 0; }
    // kMainDisplayInited is accepted even with render false, so such a delegate still receives the
    // surface; the array test expects "b:inited" from one.
    bool RespondsTo(RenderPluginSelector s) const override { return s == kMainDisplayInited || m_Render; }
    void MainDisplayInited(ZelkoDisplaySurfaceBase* surface) override
    {
        // The override hides the base method, so it has to be called here; the array test reads
        // the surface back through GetMainDisplaySurface().
        RenderPluginDelegate::MainDisplayInited(surface);
        Say("inited");
    }
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override
    {
        Say("before");
        // Written through the pointer, so the caller of the array delegate finds 640 in its own
        // params afterwards.
        params->renderW = 640;
    }
    void OnAfterMainDisplaySurfaceRecreate() override { Say("after"); }
    void OnFrameResolved() override { Say("resolved"); }
    void DidFinishLaunching(const ShellNotification&) override { Say("launched"); }
    void DidBecomeActive(const ShellNotification&) override { Say("active"); }
    void WillResignActive(const ShellNotification&) override { Say("resign"); }
    void DidEnterBackground(const ShellNotification&) override { Say("background"); }
    void WillEnterForeground(const ShellNotification&) override { Say("foreground"); }
    void WillTerminate(const ShellNotification&) override { Say("terminate"); }

    static Heard& Log()
    {
        static Heard heard;
        return heard;
    }

private:
    void Say(const char* what) { Log().push_back(m_Tag + ":" + what); }
    std::string m_Tag;
    unsigned m_Mask;
    bool m_Render;
};

class ViewListener : public ZelkoViewControllerListener
{
public:
    bool RespondsTo(ViewControllerSelector s) const override { return s == kViewDidAppear; }
    void ViewDidAppear(const ShellNotification&) override { ++appeared; }
    // RespondsTo declines this selector, so a count above zero in other means a registration was
    // made for a method that is not offered.
    void ViewWillAppear(const ShellNotification&) override { ++other; }
    int appeared = 0;
    int other = 0;
};

class PluginDelegateTest : public ::testing::Test
{
protected:
    void SetUp() override { RecordingDelegate::Log().clear(); }
    void TearDown() override { RecordingDelegate::Log().clear(); }
};
}

TEST_F(PluginDelegateTest, ALifeCycleListenerIsRegisteredOnlyForWhatItImplementsAndDropsOutWhenItGoes)
{
    {
        // The inner scope destroys both delegates before the second round of posts, without any
        // explicit unregistering.
        RecordingDelegate terminateOnly("t", 1u << kWillTerminate, false);
        RecordingDelegate nothing("n", 0u, false);
        ZelkoRegisterLifeCycleListener(&terminateOnly);
        ZelkoRegisterLifeCycleListener(&nothing);
        // A null listener has to be accepted without effect.
        ZelkoRegisterLifeCycleListener(nullptr);
        PostLifeCycle();
        EXPECT_EQ(RecordingDelegate::Log(), (Heard{"t:terminate"}));
    }
    // Drops the "t:terminate" entry of the first round, so the emptiness check speaks for the
    // second round alone.
    RecordingDelegate::Log().clear();
    PostLifeCycle();
    EXPECT_TRUE(RecordingDelegate::Log().empty()) << "a listener that is gone hears nothing";
}

TEST_F(PluginDelegateTest, TheArrayDelegateRegistersItselfAndForwardsInOrderToThoseThatImplementTheCall)
{
    ZelkoDisplaySurfaceBase surface;
    {
        // With no elements each forwarded call must do nothing, yet the array still keeps the
        // surface for itself.
        RenderPluginArrayDelegate empty;
        empty.MainDisplayInited(&surface);
        EXPECT_EQ(empty.GetMainDisplaySurface(), &surface);
        RenderingSurfaceParams params;
        empty.OnBeforeMainDisplaySurfaceRecreate(&params);
        empty.OnFrameResolved();
        PostLifeCycle();
    }
    EXPECT_TRUE(RecordingDelegate::Log().empty());

    RecordingDelegate first("a", ~0u, true);
    RecordingDelegate second("b", 1u << kWillResignActive, false);
    RenderPluginArrayDelegate array;
    // The null in the middle must be skipped without cutting off the element after it. The array
    // holds plain pointers; being declared last, it is destroyed before the elements it points to.
    array.delegateArray = {&first, nullptr, &second};
    array.MainDisplayInited(&surface);
    EXPECT_EQ(second.GetMainDisplaySurface(), &surface);
    RenderingSurfaceParams params;
    array.OnBeforeMainDisplaySurfaceRecreate(&params);
    array.OnAfterMainDisplaySurfaceRecreate();
    array.OnFrameResolved();
    EXPECT_EQ(params.renderW, 640) << "the element changed the request it was handed";
    // Only b:inited comes from the second delegate, as it declines the other render calls.
    EXPECT_EQ(RecordingDelegate::Log(), (Heard{"a:inited", "b:inited", "a:before", "a:after", "a:resolved"}));
    RecordingDelegate::Log().clear();

    // The array registered itself for all but the launch notification, then each element did for
    // its own: the array forwards first, then each element hears for itself.
    PostLifeCycle();
    // Launching reaches only a's own registration: one entry. Resigning gives four, a and b
    // through the array and then a and b directly. The other four notifications give two each,
    // both from a, since b's mask holds just kWillResignActive: 1 + 4 + 8 = 13 entries.
    EXPECT_EQ(RecordingDelegate::Log(), (Heard{"a:launched", "a:active", "a:active", "a:resign", "b:resign", "a:resign", "b:resign",
                                               "a:background", "a:background", "a:foreground", "a:foreground", "a:terminate",
                                               "a:terminate"}));
}

TEST_F(PluginDelegateTest, AViewControllerListenerHearsItsOneSelectorAndUnregisteringAStrangerDoesNothing)
{
    ViewListener listener;
    ViewListener stranger;
    ZelkoRegisterViewControllerListener(&listener);
    const auto name = [](int i) { return ViewControllerNotificationName(ViewControllerSelector(i)); };
    PostAll(name, kViewControllerSelectorCount);
    EXPECT_EQ(listener.appeared, 1);
    EXPECT_EQ(listener.other, 0) << "viewWillAppear: is not implemented, so it is not registered";
    // The stranger was never registered; removing it must leave the listener's registration alone,
    // which the count of 2 after the next round shows.
    ZelkoUnregisterViewControllerListener(&stranger);
    PostAll(name, kViewControllerSelectorCount);
    EXPECT_EQ(listener.appeared, 2);
    ZelkoUnregisterViewControllerListener(&listener);
    PostAll(name, kViewControllerSelectorCount);
    EXPECT_EQ(listener.appeared, 2);
    EXPECT_EQ(stranger.appeared, 0);
    EXPECT_STREQ(ViewControllerNotificationName(kInterfaceDidChangeOrientation), "kZelkoInterfaceDidChangeOrientation");
    EXPECT_STREQ(LifeCycleNotificationName(kWillEnterForeground), "UIApplicationWillEnterForegroundNotification");
}
