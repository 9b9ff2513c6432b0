// The managed Texture2D over the engine's own texture calls. Other tests bind these calls' slots
// to doubles, and a slot keeps its first binding for the process, so each case runs in a fresh
// process whose calls bind the engine's functions for the first time.
#include "Platform/ManagedRuntime/ManagedHeap.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Export/Tests/RaisedException.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/AllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectSelf.h"
#include "ScriptingAPI/CoreModule/TextureApi.h"
#include "Runtime/Misc/Tests/Support/DeathTestChild.h"

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
namespace Z = ZelkoEngine;

// The same number is handed to the managed constructor and compared with the engine's
// GetTextureFormat, so both sides must number this format alike.
constexpr int32_t kRGBA32 = 4;

// A gtest assertion that failed in the child would not be counted by the parent process. So a
// false condition prints its own text to stderr and ends the child with code 1, which the parent's
// ExitedWithCode(0) then rejects.
#define REQUIRE_IN_CHILD(CONDITION)                                                                                              \
    if (!(CONDITION))                                                                                                            \
    {                                                                                                                            \
        std::fprintf(stderr, "failed: %s\n", #CONDITION);                                                                        \
        EndDeathTestChild(1);                                                                                                    \
    }

Z::Texture2D* NewManagedTexture() { return static_cast<Z::Texture2D*>(AllocateManagedObject(&Z::Texture2D::s_ManagedClass)); }
Texture2D& EngineTexture(Z::Texture2D* texture) { return GetScriptingObjectSelf<Texture2D>(texture); }

// Counts textures on the engine's side, so a texture that a refused creation left behind shows up
// even when no managed object refers to it.
size_t LiveTextureCount()
{
    dynamic_array<InstanceID> found(kMemTempAlloc);
    FindObjectIDsOfType(Texture2D::GetTypeStatic(), found, false);
    return found.size();
}

// Reads the engine's own bytes instead of going back through the managed pixel members. The x * 4
// step holds only for four-byte pixels such as kRGBA32. When no view is to be had the result is
// empty, which never equals the four values expected.
std::vector<int> Pixel(Texture2D& texture, int mip, int x, int y)
{
    ImageView view;
    if (!texture.GetWritableImage(view, 0, mip))
        return {};
    const uint8_t* p = view.GetRow(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

[[noreturn]] void MakeTexturesAndWritePixelsAndExit()
{
    // Must come before the first managed texture call, because that call binds its slot for the
    // rest of the process.
    RegisterAllInternalCalls();
    // The social platform's default profile image.
    Z::Texture2D* profile = NewManagedTexture();
    profile->Ctor(32, 32);
    Texture2D& engineProfile = EngineTexture(profile);
    REQUIRE_IN_CHILD(profile->get_width() == 32 && profile->get_height() == 32 && profile->get_isReadable());
    REQUIRE_IN_CHILD(engineProfile.GetInstanceID() < 0 && engineProfile.GetTextureFormat() == kRGBA32);
    // The two-argument constructor makes a full chain: 32, 16, 8, 4, 2 and 1 are six levels.
    REQUIRE_IN_CHILD(engineProfile.GetMipCount() == 6);

    Z::Texture2D* small = NewManagedTexture();
    small->Ctor(4, 4, kRGBA32, true);
    Texture2D& engineSmall = EngineTexture(small);
    REQUIRE_IN_CHILD(engineSmall.GetMipCount() == 3);
    // One colour for each of the 4 x 4 pixels of level 0.
    auto* colors = static_cast<ManagedArrayOf<Z::Color>*>(NewManagedArray(&Z::Color::s_ManagedClass, 16));
    for (int i = 0; i < 16; ++i)
        colors->At<Z::Color>(i) = Z::Color{0, 0, 1, 1};
    small->SetPixels(colors);
    // Written after SetPixels, so exactly one pixel differs from the blue fill.
    small->SetPixel(3, 2, Z::Color{1, 0, 0, 0.5f});
    small->Apply();
    // An alpha of 0.5 is 127.5 out of 255 and is stored rounded up, as 128.
    REQUIRE_IN_CHILD(Pixel(engineSmall, 0, 3, 2) == (std::vector<int>{255, 0, 0, 128}));
    REQUIRE_IN_CHILD(Pixel(engineSmall, 0, 0, 0) == (std::vector<int>{0, 0, 255, 255}));
    // Texel (1, 1) of level 1 averages the level 0 block x 2..3, y 2..3, which holds the one red
    // pixel and three blue ones. Red is 255 / 4 = 63.75, blue 765 / 4 = 191.25 and alpha (128 +
    // 765) / 4 = 223.25, each cut down to a whole number.
    REQUIRE_IN_CHILD(Pixel(engineSmall, 1, 1, 1) == (std::vector<int>{63, 0, 191, 223})); // the chain rebuilt from level 0

    // Made no longer readable, the pixel members refuse before reaching the engine.
    small->Apply(false, true);
    REQUIRE_IN_CHILD(!small->get_isReadable() && engineSmall.GetImageData() == nullptr);
    REQUIRE_IN_CHILD(RaisedBy([&] { small->SetPixel(0, 0, Z::Color{}); }).find("ZelkoException: ") == 0);
    EndDeathTestChild(0);
}

[[noreturn]] void RefuseBadTexturesAndExit()
{
    RegisterAllInternalCalls();
    // The baseline is compared after each case, so textures that the process already holds do not
    // matter.
    const size_t before = LiveTextureCount();
    // A graphics format outside the table (given straight to the internal call) has no texture format.
    struct Case
    {
        int32_t width, height, format;
        bool graphicsFormat;
        const char* error;
    } cases[] = {
        {-1, 4, kRGBA32, false, "Texture has out of range width / height"},
        {16385, 4, kRGBA32, false, "Texture has out of range width / height"},
        {4, 4, 147, true, "Invalid texture format (0) for Texture2D"},
        {4, 4, -5, true, "Invalid texture format (0) for Texture2D"},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case, so the check for exactly one entry counts this case's
        // message alone.
        LogCapture log;
        Z::Texture2D* texture = NewManagedTexture();
        const std::string raised = RaisedBy([&] {
            if (c.graphicsFormat)
                Z::Texture2D::Internal_Create(texture, c.width, c.height, c.format, 0, nullptr);
            else
                texture->Ctor(c.width, c.height, c.format, false);
        });
        REQUIRE_IN_CHILD(raised.find("ZelkoException: ") == 0);
        REQUIRE_IN_CHILD(log.Entries().size() == 1 && log.Entries()[0].message == c.error);
        REQUIRE_IN_CHILD(LiveTextureCount() == before);
        // The managed object outlives the refusal but has no engine texture behind it, so using it
        // raises a null reference.
        REQUIRE_IN_CHILD(RaisedBy([&] { texture->get_isReadable(); }) == "NullReferenceException: ");
    }
    EndDeathTestChild(0);
}

TEST(ScriptMadeTexture2D, ScriptsMakeReadableTexturesWithMipChainsWriteTheirPixelsAndApplyThem)
{
    // The threadsafe style starts the test program anew for the child instead of carrying on from
    // a forked copy, so no slot bound by an earlier test is inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(MakeTexturesAndWritePixelsAndExit(), testing::ExitedWithCode(0), "");
}

TEST(ScriptMadeTexture2D, RefusedSizesAndFormatsRaiseLogTheReasonAndLeaveNoTextureBehind)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RefuseBadTexturesAndExit(), testing::ExitedWithCode(0), "");
}
}
