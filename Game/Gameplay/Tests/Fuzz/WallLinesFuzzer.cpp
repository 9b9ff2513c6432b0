// The wall builder's line list as it reads it from its text asset: the segment elements through
// the XML reader and their four end points through the invariant float parse. Input: the text as
// UTF-8. Reading may raise XmlException (text that is no XML), ArgumentNullException (a missing
// attribute), FormatException (no number) and OverflowException (beyond the float range), and
// nothing else; reading the same text again hands over the same lines and ends the same way. Each
// line's piece keeps the builder's height, sits at the line's start and is turned 0 or 90 degrees.
#include "Game/Gameplay/Walls/WallBuilder.h"
#include "Game/Gameplay/Walls/WallLine.h"
#include "Game/Gameplay/Walls/WallSegmentPlacement.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Misc/Tests/Fuzz/FuzzSupport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzRuntime();
    InitializeManagedRuntime("KELTO Root Domain", "unused_application_configuration");
    return 0;
}

namespace
{
constexpr float kScale = 1.5f;
constexpr float kHeight = 2.0f;

struct Reading
{
    std::vector<WallLine> lines;
    std::string raised; // the exception's class name; empty when the list was read whole
};

bool Same(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

Reading Read(ManagedString* text)
{
    Reading reading;
    try
    {
        WallBuilder::ReadLines(text, [](void* context, const WallLine& line) { static_cast<Reading*>(context)->lines.push_back(line); },
                               &reading);
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        reading.raised = thrown.GetException()->klass->name;
        if (reading.raised != "XmlException" && reading.raised != "ArgumentNullException" && reading.raised != "FormatException" &&
            reading.raised != "OverflowException")
            abort();
    }
    return reading;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    ManagedString* text = NewManagedString(reinterpret_cast<const char*>(data), size);
    if (text == nullptr)
        return 0;
    const Reading first = Read(text);
    const Reading again = Read(text);
    if (first.raised != again.raised || first.lines.size() != again.lines.size())
        abort();
    for (size_t i = 0; i < first.lines.size(); ++i)
    {
        const WallLine& a = first.lines[i];
        const WallLine& b = again.lines[i];
        if (!Same(a.x1, b.x1) || !Same(a.y1, b.y1) || !Same(a.x2, b.x2) || !Same(a.y2, b.y2))
            abort();
        const WallSegmentPlacement placement = WallBuilder::PlacementFor(a, kScale, kHeight);
        if (placement.scale.y != kHeight || !(placement.turn == 0.0f || placement.turn == 90.0f))
            abort();
        if (placement.position.y != 0.0f || !Same(placement.position.x, a.x1 * kScale) || !Same(placement.position.z, -(a.y1 * kScale)))
            abort();
    }
    return 0;
}
