// The screens that keep their skins and layouts in SkinnedScreen: each screen still registers the
// nine fields itself, at the place among its own fields that its stored data holds them, and each
// registered offset reaches the base's member in the screen's object.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Game/Menus/Overlays/AnimatedOverlayScreen.h"
#include "Game/Menus/Overlays/ExitZonePopup.h"
#include "Game/Menus/LevelHud/LevelHud.h"
#include "Game/Menus/EntryCards/LevelItemCard.h"
#include "Game/Menus/InLevelHud/PauseScreen.h"
#include "Game/Menus/SkinnedScreen.h"
#include "Game/Menus/Tests/ScreenTestSupport.h"
#include "Platform/ManagedRuntime/ManagedClass.h"
#include "Platform/ManagedRuntime/ManagedRuntime.h"

#include <gtest/gtest.h>

namespace
{
// Each case ties a screen's registered class to the field order expected of it and to a function
// that adds such a screen to an object. One test compares the order of registration, the other
// creates the screen and compares each registered offset with the real address of the member. The
// function pointer hides the concrete screen type, so both tests can loop over one table.
struct SkinnedCase
{
    const char* name;
    ManagedClass* klass;
    // The class's own registered fields from skin0 to inUse, those between them included.
    std::vector<std::string> ownRun;
    SkinnedScreen* (*add)(ZelkoEngine::GameObject* holder, ManagedObject** object);
};

// Returns one object through two of its bases. The two pointers may differ, as each conversion
// moves to its own base part, and the compiler can only do that here, where the concrete type is
// known. Registered offsets count from the managed object, the members are reached through
// SkinnedScreen.
template<class Screen> SkinnedScreen* AddScreen(ZelkoEngine::GameObject* holder, ManagedObject** object)
{
    Screen* screen = holder->AddComponent<Screen>();
    *object = screen;
    return screen;
}

// Must stay above kCases, which copies it while being initialised; objects in one source file are
// constructed in the order they are defined.
const std::vector<std::string> kContiguous = {"skin0",   "skin1",   "skin2",   "skin3", "layout0",
                                              "layout1", "layout2", "layout3", "inUse"};

const SkinnedCase kCases[] = {
    {"contiguous, behaviour base", &PauseScreen::s_ManagedClass, kContiguous, &AddScreen<PauseScreen>},
    {"contiguous, menu screen base", &ExitZonePopup::s_ManagedClass, kContiguous, &AddScreen<ExitZonePopup>},
    {"one field between", &AnimatedOverlayScreen::s_ManagedClass,
     {"skin0", "skin1", "skin2", "skin3", "currentFrame", "layout0", "layout1", "layout2", "layout3", "inUse"},
     &AddScreen<AnimatedOverlayScreen>},
    {"four fields between", &LevelHud::s_ManagedClass,
     {"skin0", "skin1", "skin2", "skin3", "firstTexture", "secondTexture", "icons", "currentIcon", "layout0", "layout1",
      "layout2", "layout3", "inUse"},
     &AddScreen<LevelHud>},
    {"three fields between, menu screen base", &LevelItemCard::s_ManagedClass,
     {"skin0", "skin1", "skin2", "skin3", "itemIcon", "backdrop1", "backdrop2", "layout0", "layout1", "layout2", "layout3",
      "inUse"},
     &AddScreen<LevelItemCard>},
};

class SkinnedScreenTest : public ScreenTestSupport::ScreenTest
{
};

// Keeps the fields the class declares itself, in registration order, and compares a run that
// starts at skin0. For the animated overlay that run is ten names, with currentFrame fifth. Fields
// before skin0 or after inUse are not compared.
TEST_F(SkinnedScreenTest, EachScreenRegistersTheFieldsInItsStoredOrder)
{
    for (const SkinnedCase& c : kCases)
    {
        std::vector<std::string> own;
        for (const ManagedField& field : c.klass->fields)
            if (field.declaringClass == c.klass && field.offset >= 0)
                own.push_back(field.name);
        auto first = std::find(own.begin(), own.end(), "skin0");
        ASSERT_NE(first, own.end()) << c.name;
        const std::vector<std::string> run(first, own.end());
        // Stops before the next line would step an iterator past the end of a run that is too
        // short.
        ASSERT_GE(run.size(), c.ownRun.size()) << c.name;
        EXPECT_EQ(std::vector<std::string>(run.begin(), run.begin() + c.ownRun.size()), c.ownRun) << c.name;
    }
}

TEST_F(SkinnedScreenTest, EachRegisteredOffsetReachesTheBasesMember)
{
    for (const SkinnedCase& c : kCases)
    {
        ManagedObject* object = nullptr;
        SkinnedScreen* screen = c.add(Make(c.name), &object);
        ASSERT_NE(screen, nullptr) << c.name;
        // Byte arithmetic needs a char pointer, and it must start from the managed object, not
        // from the SkinnedScreen part.
        const char* base = reinterpret_cast<const char*>(object);
        // Built anew for each case, because the addresses belong to the screen just created.
        const struct
        {
            const char* name;
            const void* member;
        } members[] = {
            {"skin0", &screen->skin0},     {"skin1", &screen->skin1},     {"skin2", &screen->skin2},
            {"skin3", &screen->skin3},     {"layout0", &screen->layout0}, {"layout1", &screen->layout1},
            {"layout2", &screen->layout2}, {"layout3", &screen->layout3}, {"inUse", &screen->inUse},
        };
        for (const auto& member : members)
        {
            const ManagedField* field = FindManagedFieldInHierarchy(c.klass, member.name);
            ASSERT_NE(field, nullptr) << c.name << " " << member.name;
            // The search covers base classes as well, so finding a name is not enough: the
            // screen's own class must have declared it.
            EXPECT_EQ(field->declaringClass, c.klass) << c.name << " " << member.name;
            // One side is a void pointer, so this compares addresses and not text.
            EXPECT_EQ(base + field->offset, member.member) << c.name << " " << member.name;
        }
        // The layout in use that the screen's constructor made sits where the registered field reads.
        const ManagedField* inUse = FindManagedFieldInHierarchy(c.klass, "inUse");
        ManagedObject* stored = nullptr;
        // Copies the pointer's bytes from the raw offset, which avoids reading them through a
        // pointer of an unrelated type.
        std::memcpy(&stored, base + inUse->offset, sizeof(stored));
        EXPECT_EQ(stored, reinterpret_cast<ManagedObject*>(screen->inUse)) << c.name;
    }
}
}
