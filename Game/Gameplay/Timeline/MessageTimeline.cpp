/*
 * Keeps a clock and a position in the entry list, and turns the stored text of the entry that
 * falls due into the argument of a SendMessage. The state carried between frames is elapsed,
 * nextEntry and running; Update clears running at the end of the list and never sets it again.
 */
#include "Game/Gameplay/Timeline/MessageTimeline.h"
#include "Game/Gameplay/Timeline/TimelineEntry.h"
#include "Game/Names/GameAssembly.h"
#include "Platform/ManagedRuntime/ManagedException.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "ScriptingAPI/CoreModule/ApplicationApi.h"
#include "ScriptingAPI/CoreModule/InputClasses.h"

using namespace ZelkoEngine;

void MessageTimeline::Update()
{
    if (entries == nullptr || entries->length == 0 || !running)
        return;
    elapsed += Time::get_deltaTime();
    // An index outside the array ends the run before At can read with it.
    if (nextEntry < 0 || nextEntry >= entries->length)
    {
        running = false;
        return;
    }
    TimelineEntry* entry = entries->At<TimelineEntry*>(nextEntry);
    if (entry == nullptr)
        RaiseManagedNullReference();
    // Times count from the start of the sequence, not from the entry before. With startDelay 1 and
    // time 2 the entry is due once elapsed reaches 3. An early time placed after a later one waits
    // its turn in the list.
    if (elapsed < entry->time + startDelay)
        return;
    // The entry is used up before it is sent: an argument that does not parse is reported once,
    // and the sequence goes on rather than failing the same entry every frame.
    nextEntry += 1;
    // Cleared before the last entry is sent; that message still goes out below.
    if (nextEntry >= entries->length)
        running = false;
    GameObject* own = get_gameObject();
    // A missing argument wins over the kind: an integer entry without text is sent with no
    // argument instead of being parsed.
    if (entry->argument == nullptr || entry->argumentKind == TimelineEntry::kNoArgument)
    {
        own->SendMessage(entry->message, nullptr, SendMessageOptions::RequireReceiver);
        return;
    }
    ManagedObject* value = nullptr;
    // Only the conversion is inside the try, so an exception raised by the final SendMessage is
    // not caught here.
    try
    {
        switch (entry->argumentKind)
        {
            case TimelineEntry::kText:
                value = entry->argument;
                break;
            case TimelineEntry::kInteger:
            {
                const int32_t number = System::Int32Operations::Parse(entry->argument);
                // SendMessage takes an object, so a parsed number has to be boxed; text is already
                // one and goes as it is.
                value = BoxManagedValue(ManagedClassOf<int32_t>::Get(), &number);
                break;
            }
            case TimelineEntry::kFloat:
            {
                const float number = System::SingleOperations::Parse(entry->argument);
                value = BoxManagedValue(ManagedClassOf<float>::Get(), &number);
                break;
            }
            default:
                return; // a kind the timeline does not know sends nothing
        }
    }
    catch (const ManagedExceptionThrow& thrown)
    {
        Debug::LogException(static_cast<System::Exception*>(thrown.GetException()));
        return;
    }
    own->SendMessage(entry->message, value, SendMessageOptions::RequireReceiver);
}

ZELKO_BEGIN_MANAGED_CLASS(MessageTimeline, GAME_ASSEMBLY, "", "MessageTimeline", ZelkoEngine::MonoBehaviour)
    ZELKO_FIELD(startDelay, kManagedFieldPublic)
    ZELKO_FIELD(entries, kManagedFieldPublic)
    ZELKO_FIELD(elapsed, kManagedFieldPrivate)
    ZELKO_FIELD(nextEntry, kManagedFieldPrivate)
    ZELKO_FIELD(running, kManagedFieldPrivate)
    ZELKO_METHOD_NAMED(&Self::Ctor, ".ctor", kManagedMethodPublic | kManagedMethodSpecialName)
    ZELKO_METHOD(Start, kManagedMethodPrivate)
    ZELKO_METHOD(Update, kManagedMethodPrivate)
ZELKO_END_MANAGED_CLASS()
