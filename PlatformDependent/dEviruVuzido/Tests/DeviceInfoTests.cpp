/*
 * Pins down what the player reports about its device: model generation and DPI, system version,
 * memory sizes, language, bundle properties and the vendor identifier. Pure conversions are
 * checked against tables of inputs and expected results, and the getters that read the running
 * machine are then compared with those conversions or with each other, so the tests hold on
 * different hosts. Some facts rest on state shared by the whole process: the environment
 * variables, the screen's own DPI and the property list path. A test that reads one of these sets
 * it first, and the vendor identifier test also needs the host's machine id.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include "PlatformDependent/dEviruVuzido/DeviceInfo.h"
#include "PlatformDependent/dEviruVuzido/PathHelpers.h"
#include "PlatformDependent/dEviruVuzido/PlatformServices.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Misc/Tests/Support/TemporaryFolder.h"

namespace
{
// Sets the variables for the test and puts back what was there.
class EnvironmentScope
{
public:
    void Set(const char* name, const char* value)
    {
        const char* old = getenv(name);
        // The old value is copied into a string before the variable changes, because setenv and
        // unsetenv may invalidate the pointer getenv returned.
        m_Saved.push_back({name, old != nullptr, old != nullptr ? old : ""});
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Restores in reverse, so a name set twice ends with its original value. With A at "x",
    // Set("A", "1") and Set("A", "2") save "x" and then "1"; the destructor puts back "1" first
    // and "x" last.
    ~EnvironmentScope()
    {
        for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it)
        {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved
    {
        std::string name;
        // Tells a variable that was unset from one set to an empty text; value is empty in both
        // cases.
        bool had;
        std::string value;
    };
    std::vector<Saved> m_Saved;
};
}

TEST(DeviceInfo, ModelStringsGiveTheirGenerationAndDPI)
{
    struct Case
    {
        const char* model;
        int generation;
        float dpi;
    };
    // Models must match whole: "iPhone2,1" is generation 3, while "iPhone2,10" is unknown. An
    // unknown model still gets its family's fallback, 10001 for iPhone, 10002 for iPad and 10003
    // for iPod, with a usable DPI. A text of no family gives 0 for both.
    const Case cases[] = {
        {"iPhone10,6", 39, 458}, {"iPhone10,3", 39, 458}, {"iPad6,11", 34, 264}, {"iPhone11,2", 10001, 326}, {"x86_64", 0, 0},
        {"iPad4,4", 20, 326},    {"iPad4,3", 19, 264},    {"iPad4,7", 23, 326},  {"iPhone2,1", 3, 163},      {"iPhone2,10", 10001, 326},
        {"iPhone5,2", 13, 326},  {"iPhone5,3", 17, 326},  {"iPhone7,2", 21, 326}, {"iPhone7,1", 22, 401},    {"iPhone9,4", 32, 401},
        {"iPod4,1", 9, 326},     {"iPod4,2", 10003, 326}, {"iPod7,1", 33, 326},  {"iPad2,4", 10, 132},       {"iPad2,5", 15, 163},
        {"iPad3,3", 12, 264},    {"iPad3,4", 16, 264},    {"iPad5,2", 28, 326},  {"iPad5,3", 24, 264},       {"iPad6,7", 27, 264},
        {"iPad6,4", 30, 264},    {"iPad7,2", 35, 264},    {"iPad7,3", 36, 264},  {"iPad9,1", 10002, 264},    {"", 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DeviceGenerationFromModel(c.model), c.generation) << c.model;
        EXPECT_EQ(ScreenDPIForGeneration(DeviceGenerationFromModel(c.model)), c.dpi) << c.model;
    }
    EXPECT_EQ(DeviceGenerationFromModel(nullptr), 0);
}

TEST(DeviceInfo, ThisMachineIsNoKnownGenerationSoTheScreenGivesItsOwnDPI)
{
    EXPECT_EQ(ZelkoGetDeviceGeneration(), DeviceGenerationFromModel(ZelkoGetDeviceModel()));
    // Stops the test here on failure, since the screen's own DPI is only expected to come through
    // while the generation is 0.
    ASSERT_EQ(ZelkoGetDeviceGeneration(), 0) << ZelkoGetDeviceModel();
    ZelkoSetScreenOwnDPI(326.0f);
    EXPECT_EQ(ZelkoGetScreenDPI(), 326.0f);
    ZelkoSetScreenOwnDPI(96.0f);
    EXPECT_EQ(ZelkoGetScreenDPI(), 96.0f);
    EXPECT_EQ(ZelkoIsDeviceInGenerationSet(), 0);
}

TEST(DeviceInfo, VersionNumbersAndFlags)
{
    struct Case
    {
        const char* version;
        int number;
        bool atLeast9_0, atLeast9_1, atLeast11_0;
    };
    // The number is major * 10000 + minor * 100 + patch, with absent parts as 0: "9.0.2" gives
    // 90000 + 0 + 2 = 90002. "10.3" must count as at least "9.0", which a plain text comparison
    // would deny.
    const Case cases[] = {
        {"12.1", 120100, true, true, true}, {"10.3", 100300, true, true, false}, {"11.0", 110000, true, true, true},
        {"9.0.2", 90002, true, false, false}, {"9.0", 90000, true, false, false}, {"12", 120000, true, true, true},
        {"8.4.1", 80401, false, false, false}, {"", 0, false, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(OperatingSystemVersionNumberFromText(c.version), c.number) << c.version;
        EXPECT_EQ(IsVersionAtLeast(c.version, "9.0"), c.atLeast9_0) << c.version;
        EXPECT_EQ(IsVersionAtLeast(c.version, "9.1"), c.atLeast9_1) << c.version;
        EXPECT_EQ(IsVersionAtLeast(c.version, "11.0"), c.atLeast11_0) << c.version;
    }
    // Debian 12 reports "12": every flag is reached.
    EXPECT_EQ(GetOperatingSystemVersionNumber(), OperatingSystemVersionNumberFromText(ZelkoGetSystemVersion()));
}

TEST(DeviceInfo, GraphicsMemoryIsAQuarterOfTheMemoryRoundedUpToAPowerOfTwo)
{
    // Pairs of system and expected graphics megabytes. They fit rounding up first and taking the
    // quarter afterwards: 4097 becomes 8192, then 2048, whereas an integer quarter taken first
    // would be 1024 and stay there. Likewise 1 stays 1, and its quarter is 0.
    const int cases[][2] = {{3000, 1024}, {4096, 1024}, {4097, 2048}, {1, 0}, {0, 0}, {512, 128}};
    for (const auto& c : cases)
        EXPECT_EQ(GraphicsMemoryForSystemMemory(c[0]), c[1]) << c[0];
    // Without this, the equalities below could hold with zero on both sides.
    EXPECT_GT(GetSystemMemoryMB(), 0);
    EXPECT_EQ(GetGraphicsMemoryMB(), GraphicsMemoryForSystemMemory(GetSystemMemoryMB()));
    EXPECT_EQ(GetPhysicalMemoryMB(), GetSystemMemoryMB());
    EXPECT_EQ(GetVideoMemoryMB(), GetGraphicsMemoryMB());
}

TEST(DeviceInfo, LocaleValuesBecomeLanguageTags)
{
    // The tag ends at the encoding, modifier or list separator, and the underscore becomes a
    // hyphen. "C" and "POSIX" name no language, with or without an encoding, so they give an empty
    // tag.
    const char* cases[][2] = {{"en_US.UTF-8", "en-US"}, {"de_DE@euro", "de-DE"}, {"fr", "fr"}, {"pt_BR.UTF-8:en", "pt-BR"},
                              {"C", ""},              {"POSIX", ""},         {"C.UTF-8", ""}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_STREQ(LanguageTagFromLocale(c[0]).c_str(), c[1]) << c[0];
    EXPECT_TRUE(LanguageTagFromLocale(nullptr).empty());
}

TEST(DeviceInfo, ThePreferredLanguageIsTheFirstVariableThatNamesOne)
{
    EnvironmentScope environment;
    // All four variables are set so that the host's own cannot decide the result. The empty
    // LANGUAGE and the "C" in LC_ALL name no language and must be passed over; LANG holds a
    // different language, which shows that LC_MESSAGES wins over it.
    environment.Set("LANGUAGE", "");
    environment.Set("LC_ALL", "C");
    environment.Set("LC_MESSAGES", "ko_KR.UTF-8");
    environment.Set("LANG", "en_US.UTF-8");
    ASSERT_NE(ZelkoGetPreferredLanguage(), nullptr);
    EXPECT_STREQ(ZelkoGetPreferredLanguage(), "ko-KR");
}

TEST(DeviceInfo, SystemFactsComeFromTheSystem)
{
    EXPECT_NE(ZelkoGetSystemName()[0], '\0');
    EXPECT_NE(ZelkoGetSystemVersion()[0], '\0');
    EXPECT_NE(ZelkoGetDeviceModel()[0], '\0');
    EXPECT_STREQ(GetProcessorArchitectureName(), ZelkoGetDeviceModel());
    EXPECT_EQ(GetOperatingSystemText(), core::string(ZelkoGetSystemName()) + " " + ZelkoGetSystemVersion());
    EXPECT_GE(ZelkoGetCPUCount(), 1);
    EXPECT_EQ(ZelkoGetAdvertisingIdentifier(), nullptr);
    EXPECT_EQ(ZelkoIsAdvertisingTrackingEnabled(), 0);
    EXPECT_EQ(GetInstallMode(), 1);
    EXPECT_EQ(GetInstallerName(), core::string("Apple Store"));
    EXPECT_FALSE(IsARKitLoaded());
    EXPECT_FALSE(IsDeviceIPhone());
    EXPECT_FALSE(GetDeviceGenerationFlag());
    const std::vector<core::string> images = GetLoadedImageNames();
    EXPECT_FALSE(images.empty()) << "the C library at least";
    // The list holds the loaded libraries and must leave out the program's own file.
    for (const core::string& image : images)
        EXPECT_NE(image, GetExecutablePath());
}

TEST(DeviceInfo, ThePropertyListIsReadFromItsFileAndRefusedWhenItIsNoFlatObject)
{
    TemporaryFolder folder("plist");
    SetApplicationPropertyListPath(core::string(
        folder.Write("Info.json", std::string("{\"CFBundleIdentifier\":\"org.zelko.ball\",\"CFBundleVersion\":\"7\",\"UIStatusBarHidden\":true,"
                                              "\"Zelko_LoadingActivityIndicatorStyle\":2}")).c_str()));
    EXPECT_STREQ(GetApplicationProperty("CFBundleIdentifier"), "org.zelko.ball");
    // Booleans and numbers are handed out as text, whatever their JSON type.
    EXPECT_STREQ(GetApplicationProperty("UIStatusBarHidden"), "true");
    EXPECT_STREQ(GetApplicationProperty("Zelko_LoadingActivityIndicatorStyle"), "2");
    EXPECT_EQ(GetApplicationProperty("UILaunchStoryboardName"), nullptr);
    EXPECT_EQ(GetBundleIdentifier(), core::string("org.zelko.ball"));
    EXPECT_EQ(GetApplicationVersion(), core::string("7")) << "the bundle version stands in for a missing short version";

    // In turn: an array at the top, a nested value, a truncated object and an empty file. The
    // second and third do contain the key "a", so the null below also shows that nothing is kept
    // from a half-read file.
    for (const char* text : {"[1]", "{\"a\":[1]}", "{\"a\":", ""})
    {
        // A new capture for each text, so that a message logged for one cannot satisfy the check
        // for the next.
        LogCapture log;
        SetApplicationPropertyListPath(core::string(folder.Write("Bad.json", std::string(text)).c_str()));
        EXPECT_EQ(GetApplicationProperty("a"), nullptr) << text;
        EXPECT_FALSE(log.Entries().empty()) << text;
    }
    SetApplicationPropertyListPath(core::string(folder.PathOf("Missing.json").c_str()));
    EXPECT_EQ(GetApplicationProperty("CFBundleIdentifier"), nullptr);
    // A missing identifier is an empty string here, while the raw property lookup above gives
    // null.
    EXPECT_EQ(GetBundleIdentifier(), core::string(""));
}

TEST(DeviceInfo, TheVendorIdentifierIsAKeyedHashOfTheMachineInUUIDForm)
{
    FILE* machine = fopen("/etc/machine-id", "rb");
    if (machine == nullptr)
    {
        // Without a machine id there is nothing to hash, so the identifier is null and the
        // remaining checks do not apply.
        EXPECT_EQ(ZelkoGetVendorIdentifier(), nullptr);
        return;
    }
    fclose(machine);
    TemporaryFolder folder("vendor");
    SetApplicationPropertyListPath(core::string(folder.Write("A.json", std::string("{\"CFBundleIdentifier\":\"org.a\"}")).c_str()));
    const std::string first = ZelkoGetVendorIdentifier();
    EXPECT_EQ(std::string(ZelkoGetVendorIdentifier()), first) << "the same application, the same identifier";
    ASSERT_EQ(first.size(), 36u);
    // The 36 characters are groups of 8, 4, 4, 4 and 12 hex digits with four hyphens between them,
    // which puts the hyphens at 8, 13, 18 and 23.
    for (size_t i : {8u, 13u, 18u, 23u})
        EXPECT_EQ(first[i], '-');
    // Position 14 opens the third group, where a UUID carries its version; 5 is the name-based
    // kind made with SHA-1.
    EXPECT_EQ(first[14], '5');
    // Only the bundle identifier differs from the first file, so a changed result must come from
    // it.
    SetApplicationPropertyListPath(core::string(folder.Write("B.json", std::string("{\"CFBundleIdentifier\":\"org.b\"}")).c_str()));
    EXPECT_NE(std::string(ZelkoGetVendorIdentifier()), first) << "another application sees another identifier";
    // The path outlives the test, so it is cleared rather than left pointing into this test's
    // folder.
    SetApplicationPropertyListPath(core::string());
}
