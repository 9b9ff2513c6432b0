/*
 * Setters raise a boolean in one shared record, and two step functions later take it and make the
 * matching call, so raising a request does no other work. ZelkoProcessShellEvents serves the
 * display and pause flags, ZelkoProcessEngineRequests those for keyboard, home button and
 * gestures. Within a step, the order of the checks decides the order of delivery, not the order of
 * raising.
 */
#include "PlatformDependent/dEviruVuzido/ZelkoShellRequests.h"
#include "PlatformDependent/dEviruVuzido/ZelkoPlayerEntryPoints.h"
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/Misc/Player.h"

namespace
{
struct RequestFlags
{
    bool displayListChanged = false;
    bool pausePending = false;
    bool resumePending = false;
    bool keyboardShowPending = false;
    bool hideHomeButtonChangePending = false;
    bool deferSystemGesturesChangePending = false;
};
RequestFlags s_Flags;

// A run's pending requests go with its clean-up.
void ForgetRequests(void*)
{
    // A fresh record resets the flags through their default initialisers, so a flag added to the
    // struct is covered too.
    s_Flags = RequestFlags();
}
InitCleanupRegistry::Node s_RequestsNode;
RegisterInitCleanup s_RequestsRegistration(s_RequestsNode, nullptr, &ForgetRequests, 0);

// Clears the flag first: the action may raise it again for the next frame.
bool Take(bool& flag)
{
    const bool raised = flag;
    flag = false;
    return raised;
}
}

void ZelkoSetDisplayListChanged()
{
    s_Flags.displayListChanged = true;
}

void ZelkoSetPausePending()
{
    s_Flags.pausePending = true;
}

void ZelkoSetResumePending()
{
    s_Flags.resumePending = true;
}

bool ZelkoIsPausePending()
{
    // Reads without clearing; the answer turns false once the step takes the flag, just before the
    // scripts get the message.
    return s_Flags.pausePending;
}

bool ZelkoIsResumePending()
{
    return s_Flags.resumePending;
}

void ZelkoProcessShellEvents()
{
    if (Take(s_Flags.displayListChanged))
        ZelkoNotifyDisplaysChanged();
    // With both flags up, scripts get true and then false in one call, whichever was raised first.
    if (Take(s_Flags.pausePending))
        SendMessageToAllScripts(kApplicationPauseMessage, true);
    if (Take(s_Flags.resumePending))
        SendMessageToAllScripts(kApplicationPauseMessage, false);
}

void ZelkoSetKeyboardShowPending()
{
    s_Flags.keyboardShowPending = true;
}

void ZelkoSetHideHomeButtonChangePending()
{
    s_Flags.hideHomeButtonChangePending = true;
}

void ZelkoSetDeferSystemGesturesChangePending()
{
    s_Flags.deferSystemGesturesChangePending = true;
}

void ZelkoProcessEngineRequests()
{
    if (Take(s_Flags.keyboardShowPending))
        ZelkoKeyboardMakeVisible();
    if (Take(s_Flags.hideHomeButtonChangePending))
        ZelkoNotifyHideHomeButtonChange();
    if (Take(s_Flags.deferSystemGesturesChangePending))
        ZelkoNotifyDeferSystemGesturesChange();
}
