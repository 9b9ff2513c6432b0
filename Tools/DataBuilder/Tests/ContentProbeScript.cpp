/*
 * Registers the probe script's types with the managed runtime, so that content can refer to them
 * by their managed names. Each block ties one C++ type from the header to an assembly, a namespace
 * and a class name, then lists its members. The listed field names are the keys that the test
 * content uses for script fields, so a rename has to be made in the header, here and in that
 * content together.
 */
#include "Tools/DataBuilder/Tests/ContentProbeScript.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

// The round trip tests put this same assembly name in the script manager's list before they build
// anything.
#define PROBE_ASSEMBLY "Assembly-CSharp.dll"

using namespace ContentProbe;

// Build messages use the quoted names, as in "no value of ProbeMood (Calm, Angry)". A number in
// content is the enum's value and not its position, so 5 means Angry although it is the second
// entry.
ZELKO_BEGIN_MANAGED_ENUM(Mood, PROBE_ASSEMBLY, "", "ProbeMood")
    ZELKO_ENUM_VALUE("Calm", Mood::Calm)
    ZELKO_ENUM_VALUE("Angry", Mood::Angry)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(Reward, PROBE_ASSEMBLY, "", "ProbeReward", ManagedObject)
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(points, kManagedFieldPublic)
    ZELKO_FIELD(label, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_VALUE_TYPE(Stage, PROBE_ASSEMBLY, "", "ProbeStage")
    ZELKO_TYPE_ATTRIBUTES(kManagedTypeAttrPublic | kManagedTypeAttrSerializable)
    ZELKO_FIELD(spot, kManagedFieldPublic)
    ZELKO_FIELD(reward, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(IntList, "mscorlib.dll", "System.Collections.Generic", "List`1[System.Int32]", ManagedObject)
    ZELKO_MANAGED_LIST_MEMBERS(&ManagedCore::g_Int32)
ZELKO_END_MANAGED_CLASS()

ZELKO_BEGIN_MANAGED_CLASS(ProbeBehaviour, PROBE_ASSEMBLY, "", "ProbeBehaviour", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(count, kManagedFieldPublic)
    ZELKO_FIELD(speed, kManagedFieldPublic)
    ZELKO_FIELD(flag, kManagedFieldPublic)
    ZELKO_FIELD(title, kManagedFieldPublic)
    ZELKO_FIELD(mood, kManagedFieldPublic)
    ZELKO_FIELD(offset, kManagedFieldPublic)
    ZELKO_FIELD(tint, kManagedFieldPublic)
    ZELKO_FIELD(reward, kManagedFieldPublic)
    ZELKO_FIELD(stage, kManagedFieldPublic)
    ZELKO_FIELD(steps, kManagedFieldPublic)
    ZELKO_FIELD(values, kManagedFieldPublic)
    ZELKO_FIELD(rewards, kManagedFieldPublic)
    ZELKO_FIELD(target, kManagedFieldPublic)
    ZELKO_FIELD(anchor, kManagedFieldPublic)
    ZELKO_FIELD(peer, kManagedFieldPublic)
    ZELKO_FIELD(text, kManagedFieldPublic)
    ZELKO_FIELD(prefab, kManagedFieldPublic)
    ZELKO_FIELD(skin, kManagedFieldPublic)
ZELKO_END_MANAGED_CLASS()
