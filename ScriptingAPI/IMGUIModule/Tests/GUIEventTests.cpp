// The managed GUI event over its native record: key events from key strings, the raw and the
// filtered type, use, equality and hashing, and the release of a record a display still holds.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Modules/IMGUI/GUIState.h"
#include "Platform/ManagedRuntime/InternalCallTable.h"
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Platform/ManagedRuntime/ManagedStrings.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "ScriptingAPI/IMGUIModule/IMGUIModuleClasses.h"

using ZelkoEngine::Event;
using ZelkoEngine::EventType;

namespace
{
// Null stays a null managed string while "" becomes an empty one, so the key table can test the
// two separately.
ManagedString* Text(const char* utf8) { return utf8 != nullptr ? NewManagedString(utf8, std::strlen(utf8)) : nullptr; }

// The native record behind the managed event. The reference is good only until Release, which
// frees the record.
InputEvent& Record(Event* event) { return *static_cast<InputEvent*>(event->m_Handle); }

// The display index ties the event to the GUI state that later filters its type.
Event* NewEvent(int32_t displayIndex)
{
    auto* event = static_cast<Event*>(AllocateManagedObject(&Event::s_ManagedClass));
    event->Ctor(displayIndex);
    return event;
}

// Frees the records the test made (their finalizers would queue the same release).
void Release(Event* event)
{
    // Finalize only queues the release; the main thread work below carries it out. From then on
    // the event's accessors raise an exception.
    event->Finalize();
    RunManagedMainThreadWork();
}

TEST(GUIEventKeys, KeyStringsBuildKeyDownEvents)
{
    struct Case
    {
        const char* key;
        int32_t modifiers;
        int32_t character;
        int32_t keyCode;
    };
    // The modifier bit expected on the arrow, editing and F keys. It adds to the prefixes: "#END"
    // gives 1 | 64 = 65.
    const int32_t FK = 64;
    // The prefixes are modifier bits: # is 1, ^ is 2, & is 4 and % is 8, so "#^a" gives 1 + 2 = 3
    // and "&%z" gives 4 + 8 = 12. A letter behind a prefix has the character 0. A capital letter
    // does not mean shift: "A" gives the same event as "a".
    const Case cases[] = {
        {"#^a", 3, 0, 97},
        {"a", 0, 'a', 97},
        {"A", 0, 'a', 97},
        {"&%z", 12, 0, 122},
        {"", 0, 0, 0},
        {nullptr, 0, 0, 0},
        {"[0]", 0, '0', 256},
        {"[9]", 0, '9', 265},
        {"[.]", 0, '.', 266},
        {"[/]", 0, '/', 267},
        {"[-]", 0, '-', 269},
        {"[+]", 0, '+', 270},
        {"=", 0, '=', 272},
        {"[=]", 0, '=', 272},
        {"enter", 0, '\n', 271},
        {"up", FK, 0, 273},
        {"down", FK, 0, 274},
        {"left", FK, 0, 276},
        {"right", FK, 0, 275},
        {"insert", FK, 0, 277},
        {"home", FK, 0, 278},
        {"#END", 1 | FK, 0, 279},
        {"page up", FK, 0, 280},
        {"pgup", FK, 0, 280},
        {"page down", FK, 0, 281},
        {"pgdown", FK, 0, 281},
        {"backspace", FK, 0, 8},
        {"delete", FK, 0, 127},
        {"^tab", 2, 0, 9},
        {"f1", FK, 0, 282},
        {"F15", FK, 0, 296},
        {"escape", 0, 0, 27},
        {"return", 0, '\n', 13},
        {"space", 0, ' ', 32},
        // Not in the table and longer than one character: the key code's member name.
        {"UpArrow", 0, 0, 273},
        {"%keypad5", 8, 0, 261},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key != nullptr ? c.key : "(null)");
        Event* event = Event::KeyboardEvent(Text(c.key));
        EXPECT_EQ(event->get_rawType(), int32_t(EventType::KeyDown));
        EXPECT_EQ(event->get_modifiers(), c.modifiers);
        EXPECT_EQ(int32_t(event->get_character()), c.character);
        EXPECT_EQ(event->get_keyCode(), c.keyCode);
        Release(event);
    }
}

TEST(GUIEventKeys, EveryTableNameIsFoundAndUnknownNamesAreLogged)
{
    const char* names[] = {"[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]", "[.]", "[/]", "[-]",
                           "[+]", "=", "[=]", "enter", "up", "down", "left", "right", "insert", "home", "end", "pgdown",
                           "page up", "pgup", "page down", "backspace", "delete", "tab", "f1", "f2", "f3", "f4", "f5",
                           "f6", "f7", "f8", "f9", "f10", "f11", "f12", "f13", "f14", "f15", "escape", "return", "space"};
    // Stops the build when a name is dropped or added by accident, since a shorter list would
    // still pass.
    static_assert(sizeof(names) / sizeof(names[0]) == 49);
    {
        // One capture for the whole list: no name in it may log anything.
        LogCapture log;
        for (const char* name : names)
        {
            Event* event = Event::KeyboardEvent(Text(name));
            EXPECT_NE(event->get_keyCode(), 0) << name;
            Release(event);
        }
        EXPECT_EQ(log.Entries().size(), 0u);
    }
    // A prefix with nothing behind it counts as an unknown name too. Each of these still gives a
    // KeyDown event, with key code 0 and one log entry.
    for (const char* unknown : {"%", "nosuchkey", "#"})
    {
        LogCapture log;
        Event* event = Event::KeyboardEvent(Text(unknown));
        EXPECT_EQ(event->get_keyCode(), 0) << unknown;
        EXPECT_EQ(event->get_rawType(), int32_t(EventType::KeyDown));
        ASSERT_EQ(log.Entries().size(), 1u) << unknown;
        Release(event);
    }
    // The prefix is read before the name is looked up, so its modifier bit remains although the
    // lookup fails.
    Event* command = Event::KeyboardEvent(Text("%"));
    EXPECT_EQ(command->get_modifiers(), 8);
    Release(command);
}

TEST(GUIEventRecord, ANewRecordIsIgnoreUntilUsedAndHasNoCommandName)
{
    Event* event = NewEvent(0);
    EXPECT_EQ(event->get_rawType(), int32_t(EventType::Ignore));
    EXPECT_EQ(ManagedStringToUtf8(event->get_commandName()), "");
    // Set on the native record and read through the managed getter, so both must see the same
    // name.
    Record(event).SetCommandName("Copy");
    EXPECT_EQ(ManagedStringToUtf8(event->get_commandName()), "Copy");
    // With the top bit set, the character is negative in the record's signed field. The getter
    // must still return the same 16 bits.
    event->set_character(char16_t(0x8001));
    EXPECT_LT(Record(event).character, 0);
    EXPECT_EQ(event->get_character(), char16_t(0x8001));
    // Only the low 16 bits of a key code are kept: 0x10061 becomes 0x61.
    event->set_keyCode(0x10061);
    EXPECT_EQ(event->get_keyCode(), 0x61);
    event->Use();
    EXPECT_EQ(event->get_rawType(), int32_t(EventType::Used));

    // A released record answers like every record holder.
    Release(event);
    // The managed object outlives its record, so the call has to raise an exception instead of
    // reading freed memory.
    EXPECT_EQ(RaisedBy([&] { event->get_rawType(); }), "ArgumentNullException: Value cannot be null. (_zelko_self)");
}

TEST(GUIEventRecord, UseDuringRepaintOrLayoutWarnsAndStillUses)
{
    // MouseDown is the counterexample: using it logs nothing, while Repaint and Layout log one
    // entry each.
    for (const EventType type : {EventType::Repaint, EventType::Layout, EventType::MouseDown})
    {
        Event* event = NewEvent(0);
        event->set_type(int32_t(type));
        // Opened after the type is set, so only what Use logs is counted.
        LogCapture log;
        event->Use();
        EXPECT_EQ(event->get_rawType(), int32_t(EventType::Used));
        EXPECT_EQ(log.Entries().size(), type == EventType::MouseDown ? 0u : 1u) << int32_t(type);
        Release(event);
    }
}

// The event belongs to display 1, and that display's state is the one switched off and on here.
TEST(GUIEventRecord, TheTypeIsFilteredByTheStateOfTheEventsOwnDisplay)
{
    GUIState* second = GetGUIStateForDisplay(1);
    ASSERT_NE(second, nullptr);
    Event* event = NewEvent(1);
    event->set_type(int32_t(EventType::MouseDown));
    // A disabled GUI turns the filtered type into Ignore, with or without a control id, and leaves
    // the raw type alone. get_isMouse goes by the filtered type, so it turns false as well.
    second->m_Enabled = 0;
    EXPECT_EQ(event->get_type(), int32_t(EventType::Ignore));
    EXPECT_EQ(event->GetTypeForControl(3), int32_t(EventType::Ignore));
    EXPECT_EQ(event->get_rawType(), int32_t(EventType::MouseDown));
    EXPECT_FALSE(event->get_isMouse());
    // The filter is applied at each read: the same event is a MouseDown again without being set
    // anew. The display's state is not the test's own, so it must also be left enabled.
    second->m_Enabled = 1;
    EXPECT_EQ(event->get_type(), int32_t(EventType::MouseDown));
    EXPECT_TRUE(event->get_isMouse());
    Release(event);
}

TEST(GUIEventRecord, EqualityAndHashIgnoreCapsLock)
{
    struct Side
    {
        EventType type;
        // Bit 1 is shift and bit 32 is caps lock; only the latter is ignored by the comparison.
        int32_t modifiers;
        int32_t keyCode;
        char16_t character;
        float x, y;
    };
    struct Case
    {
        const char* what;
        Side a, b;
        bool equal;
    };
    const EventType K = EventType::KeyDown, M = EventType::MouseDown;
    // Key events compare key code and modifiers, not character or place, so the first pair is
    // equal. Mouse events compare modifiers and place, the place with a small tolerance:
    // 10.000001f is the next float above 10 and still counts as the same. Events of different
    // types are unequal, and so are two Repaints with identical fields.
    const Case cases[] = {
        {"same key, other characters", {K, 1, 97, u'a', 0, 0}, {K, 1, 97, u'b', 5, 5}, true},
        {"other keys", {K, 0, 97, 0, 0, 0}, {K, 0, 98, 0, 0, 0}, false},
        {"keys, caps lock differs", {K, 0, 97, 0, 0, 0}, {K, 32, 97, 0, 0, 0}, true},
        {"keys, shift differs", {K, 0, 97, 0, 0, 0}, {K, 1, 97, 0, 0, 0}, false},
        {"mouse, caps lock differs", {M, 2, 0, 0, 10, 20}, {M, 2 | 32, 0, 0, 10, 20}, true},
        {"mouse, nearly the same place", {M, 0, 0, 0, 10, 20}, {M, 0, 0, 0, 10.000001f, 20}, true},
        {"mouse, other places", {M, 0, 0, 0, 10, 20}, {M, 0, 0, 0, 11, 20}, false},
        {"other types", {K, 0, 97, 0, 0, 0}, {EventType::KeyUp, 0, 97, 0, 0, 0}, false},
        {"repaints", {EventType::Repaint, 0, 0, 0, 0, 0}, {EventType::Repaint, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Event* events[2] = {NewEvent(0), NewEvent(0)};
        const Side* sides[2] = {&c.a, &c.b};
        for (int i = 0; i < 2; ++i)
        {
            events[i]->set_type(int32_t(sides[i]->type));
            events[i]->set_modifiers(sides[i]->modifiers);
            events[i]->set_keyCode(sides[i]->keyCode);
            events[i]->set_character(sides[i]->character);
            // The place is written straight into the native record that the comparison reads.
            Record(events[i]).mousePosition[0] = sides[i]->x;
            Record(events[i]).mousePosition[1] = sides[i]->y;
        }
        EXPECT_EQ(events[0]->Equals(events[1]), c.equal);
        // An event equals itself whatever its type, even a Repaint, which equals no other Repaint.
        EXPECT_TRUE(events[0]->Equals(events[0]));
        EXPECT_FALSE(events[0]->Equals(nullptr));
        if (c.equal && c.a.modifiers == c.b.modifiers && c.a.x == c.b.x)
        {
            EXPECT_EQ(events[0]->GetHashCode(), events[1]->GetHashCode());
        }
        for (Event* event : events)
            Release(event);
    }
    Event* key = NewEvent(0);
    key->set_type(int32_t(K));
    key->set_keyCode(97);
    key->set_modifiers(1);
    // The key code times 37 with the modifiers or-ed in; 97 * 37 is 3589.
    EXPECT_EQ(key->GetHashCode(), (97 * 37) | 1);
    Event* other = NewEvent(0);
    other->set_type(int32_t(EventType::Repaint));
    // A Repaint adds neither a key nor a place, which leaves 37.
    EXPECT_EQ(other->GetHashCode(), 37);
    Release(key);
    Release(other);
}

TEST(GUIEventRecord, TheMasterEventServesEveryDisplayAndARecordAboutToBeFreedIsForgotten)
{
    Event::Internal_MakeMasterEventCurrent(1);
    Event* master = Event::s_MasterEvent;
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(Event::s_Current, master);
    // The display's state points at the master event's own native record, not at a copy.
    EXPECT_EQ(GetGUIStateForDisplay(1)->m_CurrentEvent, master->m_Handle);
    // The record's display index moves with the call, so later reads are filtered by the state of
    // the display it now serves.
    EXPECT_EQ(Record(master).displayIndex, 1);
    Event::Internal_MakeMasterEventCurrent(0);
    // The second call reuses the managed object, so a pointer to the master event stays good
    // across displays.
    EXPECT_EQ(Event::s_MasterEvent, master);
    EXPECT_EQ(GetGUIStateForDisplay(0)->m_CurrentEvent, master->m_Handle);

    // A script's own event made current and then finalized: the display keeps a usable event.
    Event* own = NewEvent(2);
    // The internal call is found by its full managed signature, so this text has to match the
    // registered one exactly.
    ManagedInternalCall<void(void*)> setNative("ZelkoEngine.Event::Internal_SetNativeEvent(System.IntPtr)");
    setNative(own->m_Handle);
    GUIState* state = GetGUIStateForDisplay(2);
    // Kept to compare addresses while the release is pending. Once the main thread work has run,
    // the record is freed and this pointer must not be used.
    const InputEvent* record = static_cast<const InputEvent*>(own->m_Handle);
    EXPECT_EQ(state->m_CurrentEvent, record);
    own->Finalize();
    // The release waits for the main thread.
    EXPECT_EQ(state->m_CurrentEvent, record);
    RunManagedMainThreadWork();
    // The display gets a replacement record instead of a null or freed one: type Ignore, its own
    // display index, and owned by the state because no managed event holds it.
    ASSERT_NE(state->m_CurrentEvent, nullptr);
    EXPECT_EQ(state->m_CurrentEvent->type, InputEvent::kIgnore);
    EXPECT_EQ(state->m_CurrentEvent->displayIndex, 2);
    EXPECT_TRUE(state->m_OwnsEvent);
}
}
