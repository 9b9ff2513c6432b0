/*
 * Checks the exact JSON of the session events, the device-information hash, the local time offset
 * and the session header. Texts are compared whole where possible, because the order of members
 * and the conditions for leaving them out are part of the format. Facts of the machine are
 * overwritten with fixed values before such a comparison. The time-zone test changes the process
 * environment and restores it through a scoped helper.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include "Modules/ZelkoAnalytics/CoreStats/AppEvents.h"
#include "Modules/ZelkoAnalytics/CoreStats/DeviceInfoEvent.h"
#include "Modules/ZelkoAnalytics/CoreStats/DeviceInfoQueries.h"
#include "Modules/ZelkoAnalytics/CoreStats/SessionHeader.h"
#include "Modules/ZelkoAnalytics/CoreStats/XRDeviceInfoEvent.h"

using namespace ZelkoEngine::Analytics;
using ZelkoEngine::CloudWebService::CloudServiceEvent;

namespace
{
// Serializes an event with a fixed time, replacing whatever it held, so that the expected texts
// can be literals. Prefix, event name and version form the type: "analytics", "appStop" and 1 give
// "analytics.appStop.v1".
std::string Text(CloudServiceEvent& event, uint32_t version = 1, const char* prefix = "analytics")
{
    event.m_Ts = 1234;
    core::string out;
    CloudServiceEvent::ToJsonText(event, out, version, prefix);
    return out.c_str();
}

// Sets TZ for the test's duration and gives the previous zone back.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // The text is copied below, before setenv runs, because changing the environment may
        // invalidate the pointer that getenv returned.
        const char* previous = getenv("TZ");
        m_HadZone = previous != nullptr;
        if (m_HadZone)
            m_Previous = previous;
        setenv("TZ", zone, 1);
        // Makes the C library take over the new zone; changing the variable alone need not affect
        // later conversions.
        tzset();
    }
    ~ScopedTimeZone()
    {
        // A variable that was missing has to be removed again: an empty TZ is not the same as
        // none.
        if (m_HadZone)
            setenv("TZ", m_Previous.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // Tells a missing variable from one that was set to an empty text, which m_Previous alone
    // could not.
    bool m_HadZone = false;
    std::string m_Previous;
};
}

TEST(SessionEvents, EachEventWritesExactlyItsMembersUnderTheirConditions)
{
    struct Case
    {
        const char* what;
        // A factory, since the events are of different classes and some need members set after
        // construction. Each event is built when its case runs.
        std::function<std::unique_ptr<CloudServiceEvent>()> make;
        const char* expected;
    };
    // Two running cases show the conditions: focus, play and user durations disappear at 0, while
    // duration and local_time_offset are written even then.
    const Case cases[] = {
        {"stop", [] { return std::make_unique<AppStopEvent>(); }, R"({"type":"analytics.appStop.v1","msg":{"ts":1234}})"},
        {"start without parameters", [] { return std::make_unique<AppStartEvent>(); },
         R"({"type":"analytics.appStart.v1","msg":{"ts":1234}})"},
        {"install",
         [] {
             auto event = std::make_unique<AppInstallEvent>();
             event->m_EngineVersion = "2018.2.5f1";
             event->m_ApplicationVersion = "1.0";
             return event;
         },
         R"({"type":"analytics.appInstall.v1","msg":{"ts":1234,"zelko_ver":"2018.2.5f1","app_ver":"1.0"}})"},
        {"update of the application only",
         [] {
             // The engine version stays empty, which keeps zelko_ver out of the text.
             auto event = std::make_unique<AppUpdateEvent>();
             event->m_ApplicationVersion = "1.1";
             return event;
         },
         R"({"type":"analytics.appUpdate.v1","msg":{"ts":1234,"app_ver":"1.1"}})"},
        {"update of the engine only",
         [] {
             // The reverse of the case before: now app_ver has to be missing.
             auto event = std::make_unique<AppUpdateEvent>();
             event->m_EngineVersion = "2018.2.5f1";
             return event;
         },
         R"({"type":"analytics.appUpdate.v1","msg":{"ts":1234,"zelko_ver":"2018.2.5f1"}})"},
        {"running with zero durations", [] { return std::make_unique<AppRunningEvent>(61, 0, 0, 0); },
         R"({"type":"analytics.appRunning.v1","msg":{"ts":1234,"duration":61,"local_time_offset":0}})"},
        {"running with every duration",
         [] {
             // The first duration lies above 2^31 and must come out unsigned. The other three
             // differ from each other, so swapped members would show.
             auto event = std::make_unique<AppRunningEvent>(4000000000u, 2, 3, 4);
             // Negative for a zone ahead of UTC, so this member has to be written as a signed
             // number.
             event->m_LocalTimeOffset = -7200000;
             return event;
         },
         R"({"type":"analytics.appRunning.v1","msg":{"ts":1234,"duration":4000000000,"focus_duration":2,"play_duration":3,)"
         R"("user_duration":4,"local_time_offset":-7200000}})"},
        {"advertising device info", [] { return std::make_unique<DeviceInfoEvent>(core::string("ad-1"), true); },
         R"({"type":"analytics.deviceInfo.v1","msg":{"ts":1234,"adsid":"ad-1","ads_tracking":true}})"},
        {"xr device info without a device", [] { return std::make_unique<XRDeviceInfoEvent>(); },
         R"({"type":"analytics.xrDeviceInfo.v1","msg":{"ts":1234}})"},
        {"xr device info of a device",
         [] {
             auto event = std::make_unique<XRDeviceInfoEvent>();
             event->m_DeviceName = "family";
             event->m_DeviceModel = "model";
             // A whole number in a float member keeps its decimal point in the text: 90.0, not 90.
             event->m_RefreshRate = 90.0f;
             // One coordinate other than 0 is enough for the dimension to be written, with all
             // three of its parts.
             event->m_PlayAreaDimension = Vector3f(0.0f, 0.0f, 1.0f);
             event->m_PlayAreaGeometry.push_back(Vector3f(1.0f, 2.0f, 3.0f));
             event->m_PlayAreaGeometry.push_back(Vector3f(-1.5f, 0.0f, 0.5f));
             event->m_RenderScale = 1.5f;
             // Zero is a real value here and must appear in the text, as must mirror mode 0 below.
             // An event without a device leaves both out.
             event->m_AspectRatio = 0.0f;
             event->m_FieldOfView = 0.5f;
             event->m_UserIPD = 0.25f;
             event->m_MirrorMode = 0;
             return event;
         },
         R"({"type":"analytics.xrDeviceInfo.v1","msg":{"ts":1234,"xr_device_name":"family","xr_device_model":"model",)"
         R"("vr_refresh_rate":90.0,"vr_play_area_dimension":{"x":0.0,"y":0.0,"z":1.0},)"
         R"("vr_play_area_geometry":[{"x":1.0,"y":2.0,"z":3.0},{"x":-1.5,"y":0.0,"z":0.5}],"vr_render_scale":1.5,)"
         R"("vr_aspectratio":0.0,"vr_field_of_view":0.5,"vr_user_device_ipd":0.25,"vr_device_mirror_mode":0}})"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CloudServiceEvent> event = c.make();
        EXPECT_EQ(Text(*event), c.expected) << c.what;
    }

    // The record flags: 1 closes the block, 2 saves it at once, 0 neither.
    EXPECT_EQ(AppInstallEvent().m_Flags, 1u);
    // The value 1 is shared by install, update, start and stop; the running event has no flag, and
    // the two device reports are saved at once with 2.
    EXPECT_EQ(AppUpdateEvent().m_Flags, 1u);
    EXPECT_EQ(AppStartEvent().m_Flags, 1u);
    EXPECT_EQ(AppStopEvent().m_Flags, 1u);
    EXPECT_EQ(AppRunningEvent(0, 0, 0, 0).m_Flags, 0u);
    // The short form with an advertising identifier carries the same flag as the full report.
    EXPECT_EQ(DeviceInfoEvent(core::string("a"), false).m_Flags, 2u);
    EXPECT_EQ(XRDeviceInfoEvent().m_Flags, 2u);
}

// The hash runs over the texts joined without separators, in the order system, application,
// engine, the two flags as digits, then the XR names. In the first check both flags give "0" and
// the empty names add nothing. Stored hashes are compared between runs, so a change to this order
// or form makes an unchanged device look changed.
TEST(SessionEvents, TheDeviceInfoHashCoversTheVersionsFlagsAndXRNames)
{
    // "Debian 121.02018.2.5f100"
    EXPECT_EQ(DeviceInfoEvent::ComputeHash(core::string("Debian 12"), core::string("1.0"), core::string("2018.2.5f1"), false,
                                           false, core::string(), core::string()),
              3040303002u);
    // The comparison value for the next two checks, which change a single argument: first the
    // rooted flag, then the XR device name.
    const uint32_t base = DeviceInfoEvent::ComputeHash(core::string("a"), core::string("b"), core::string("c"), false, false,
                                                       core::string(), core::string());
    EXPECT_NE(DeviceInfoEvent::ComputeHash(core::string("a"), core::string("b"), core::string("c"), true, false, core::string(),
                                           core::string()),
              base);
    EXPECT_NE(DeviceInfoEvent::ComputeHash(core::string("a"), core::string("b"), core::string("c"), false, false,
                                           core::string("x"), core::string()),
              base);

    // The full form hashes what it read from this machine, and writes the hash above 2^31 unsigned.
    DeviceInfoEvent event;
    EXPECT_EQ(event.m_EngineVersion, core::string("2018.2.5f1"));
    EXPECT_EQ(event.m_OsVersion, DeviceInfo::GetOperatingSystem());
    // Recomputed from the event's own members, so the check holds on whatever machine runs it.
    EXPECT_EQ(event.m_DeviceInfoHash,
              DeviceInfoEvent::ComputeHash(event.m_OsVersion, event.m_ApplicationVersion, event.m_EngineVersion,
                                           event.m_RootedJailbroken, event.m_DebugBuild, event.m_XRDeviceName,
                                           event.m_XRDeviceModel));
    // A known large number replaces the machine's hash, to test the writing and not the hashing.
    event.m_DeviceInfoHash = 3040303002u;
    // The comma in the searched text makes sure that the number ends there.
    EXPECT_NE(Text(event).find("\"device_info_hash\":3040303002,"), std::string::npos);
}

TEST(SessionEvents, TheFullDeviceInfoWritesEveryMemberInOrderAndLeavesOutTheConditionalOnes)
{
    DeviceInfoEvent event;
    // Comes before the assignments, which then replace what was read from the machine. The filled
    // details also switch the event to its long form.
    event.FillDetails();
    event.m_OsVersion = "Debian 12";
    event.m_ApplicationVersion = "1.0";
    // Set by hand and not recomputed, so it need not agree with the versions above.
    event.m_DeviceInfoHash = 7;
    event.m_Model = "x86_64";
    event.m_DeviceName = "host";
    event.m_Cpu = "x86_64";
    event.m_CpuCount = 4;
    event.m_Ram = 8000;
    event.m_Vram = 2000;
    event.m_Screen = event.m_AppResolution = "1334 x 750";
    event.m_Dpi = 326;
    event.m_Language = "en";
    // Written in decimal: 0x86 becomes 134, and the flags 0xC0000840 below become 3221227584,
    // which needs the unsigned form.
    event.m_Sensors = 0x86;
    event.m_AppFlags = 0xC0000840u;
    event.m_AppName = "org.test.game";
    event.m_AppInstallMode = "store";
    event.m_AppInstallStore = "Apple Store";
    // An empty build version is still written, as "app_build_ver":"".
    event.m_AppBuildVersion = "";
    // A negative number shows that the device id is written as signed.
    event.m_GfxDeviceId = -1;
    event.m_GfxDeviceVendorId = 2;
    event.m_GfxName = "renderer";
    event.m_GfxVendor = "vendor";
    event.m_GfxVersion = "OpenGL ES 3.2";
    event.m_GfxDriver = "Mesa 22";
    event.m_GfxShader = 50;
    event.m_GfxApi = 11;
    // The bit sets appear in decimal as well: 0x11 as 17 and 0x4801 as 18433.
    event.m_GfxTex = 0x11;
    event.m_GfxRt = 0x1;
    event.m_GfxFlags = 0x4801;
    event.m_MaxTextureSize = 16384;
    event.m_CopyTextureSupport = 31;
    event.m_MaxCubemapSize = 8192;
    event.m_RenderTargetCount = 8;
    // The two lists may hold entries from this machine. They must be empty here, because a list
    // with entries adds a member to the text.
    event.m_BuildTags.clear();
    event.m_XRDevices.clear();
    // The part from the hash to the end. cpu_freq is not assigned above; its 0 is what the
    // frequency query gives on this machine.
    const std::string common =
        R"("device_info_hash":7,"model":"x86_64","device_name":"host","cpu":"x86_64","cpu_count":4,"cpu_freq":0,"ram":8000,)"
        R"("vram":2000,"screen":"1334 x 750","app_resolution":"1334 x 750","dpi":326,"lang":"en","sensors":134,)"
        R"("flags":3221227584,"app_name":"org.test.game","app_install_mode":"store","app_install_store":"Apple Store",)"
        R"("app_build_ver":"","gfx_device_id":-1,"gfx_device_vendor_id":2,"gfx_name":"renderer","gfx_vendor":"vendor",)"
        R"("gfx_ver":"OpenGL ES 3.2","gfx_driver":"Mesa 22","gfx_shader":50,"gfx_api":11,"gfx_tex":17,"gfx_rt":1,)"
        R"("gfx_flags":18433,"max_texture_size":16384,"copy_texture_support":31,"max_cubemap_size":8192,)"
        R"("render_target_count":8}})";
    EXPECT_EQ(Text(event), R"({"type":"analytics.deviceInfo.v1","msg":{"ts":1234,"os_ver":"Debian 12","app_ver":"1.0",)"
                           R"("rooted_jailbroken":false,"debug_build":false,)" +
                               common);

    // Present XR names, lists, the AR plug-in and the scaling values.
    event.m_XRDeviceName = "family";
    // The XR names and lists belong between debug_build and device_info_hash.
    event.m_XRDeviceModel = "model";
    event.m_XRDevices.push_back(core::string("family"));
    // Two tags, so that the separator and the order inside the array are tested too.
    event.m_BuildTags.push_back(core::string("demo"));
    event.m_BuildTags.push_back(core::string("qa"));
    event.m_ARPluginLoaded = true;
    event.m_DebugBuild = true;
    // With the flag in the next line this adds two members between app_build_ver and
    // gfx_device_id; they were missing from the first text.
    event.m_UIScale = 2.0f;
    event.m_Win8UIScaling = true;
    const std::string text = Text(event);
    // The searched piece starts and ends with members that are present in both forms, so it fixes
    // the position of the conditional ones between them.
    EXPECT_NE(text.find(R"("debug_build":true,"vr_device_name":"family","vr_device_model":"model","vr_devices":["family"],)"
                        R"("build_tags":["demo","qa"],"ar_plugin_loaded":true,"device_info_hash":7,)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find(R"("app_build_ver":"","ui_scale":2.0,"win8_ui_scaling":true,"gfx_device_id":-1,)"), std::string::npos)
        << text;
}

TEST(SessionEvents, TheLocalTimeOffsetIsUtcMinusLocalTimeInMilliseconds)
{
    // A fixed moment makes the first check repeatable.
    const time_t now = 1700000000;  // 14 November 2023
    struct Case
    {
        const char* zone;
        int32_t expected;
    };
    // In a TZ text the number is what has to be added to local time to get UTC, so "XST-2" is two
    // hours ahead: -2 * 3600 * 1000 = -7200000. "YST+5:30" is behind: 5.5 * 3600 * 1000 =
    // 19800000.
    for (const Case& c : {Case{"UTC0", 0}, Case{"XST-2", -7200000}, Case{"YST+5:30", 19800000}})
    {
        // Lives for one pass of the loop, so the earlier zone is back before the next one is set.
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(GetLocalTimeOffset(now), c.expected) << c.zone;
        // Without an argument the current time is used. The result is the same because these zones
        // have no daylight-saving rule.
        EXPECT_EQ(GetLocalTimeOffset(), c.expected) << c.zone;
    }
}

TEST(SessionHeader, WritesItsMembersInOrderAndTheConditionalOnesOnlyWhenSet)
{
    SessionHeader header;
    core::string out;
    header.ToJsonText(out);
    // The six unconditional members appear with their start values; the flags and the later texts
    // are absent.
    EXPECT_EQ(std::string(out.c_str()), R"({"appid":"","userid":"","sessionid":0,"platform":"","platformid":0,"sdk_ver":""})");

    header.m_AppId = "local.0123";
    header.m_UserId = "user";
    // The largest 64-bit value, which has to keep all its digits.
    header.m_SessionId = 18446744073709551615ull;
    header.m_Platform = "dEviruVuzido";
    header.m_PlatformId = 8;
    header.m_SdkVersion = "u2018.2.5f1";
    header.m_LocalProjectId = "0123";
    header.m_DeviceId = "unknown";
    // The same string is used again, so the check also shows that the old text is replaced and not
    // extended.
    header.ToJsonText(out);
    const std::string set = R"("appid":"local.0123","userid":"user","sessionid":18446744073709551615,"platform":"dEviruVuzido",)"
                            R"("platformid":8,"sdk_ver":"u2018.2.5f1","localprojectid":"0123","deviceid":"unknown")";
    EXPECT_EQ(std::string(out.c_str()), "{" + set + "}");

    // The values set here land in different places: debug_device directly after sdk_ver,
    // build_guid between localprojectid and deviceid, service_disabled at the end. The order of
    // assignment plays no part.
    header.m_DebugDevice = true;
    header.m_BuildGuid = "ab";
    header.m_ServiceDisabled = true;
    // The wrapped form has the same members one level deeper, under the given name.
    header.ToWrappedJsonText("common", out);
    EXPECT_EQ(std::string(out.c_str()),
              R"({"common":{"appid":"local.0123","userid":"user","sessionid":18446744073709551615,"platform":"dEviruVuzido",)"
              R"("platformid":8,"sdk_ver":"u2018.2.5f1","debug_device":true,"localprojectid":"0123","build_guid":"ab",)"
              R"("deviceid":"unknown","service_disabled":true}})");
}
