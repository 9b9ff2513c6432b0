/*
 * Checks the process-wide table of class proxies, which cache a managed class together with an
 * empty array and, for some, a field offset. A proxy is found by its registration name, lookup()
 * fills it and reset() empties it. The tests call both directly, on the same proxies the rest of
 * the process uses.
 */
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Scripting/ScriptingClassLookup.h"
#include "Runtime/Scripting/ScriptingClassProxy.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

TEST(ScriptingClassProxy, EveryProxyRegistersOnceInARegistryThatDoubledTwice)
{
    ASSERT_EQ(GetScriptingClassProxyTableSize(), 308u) << "167 core and 141 module proxies";
    // Counting by name catches both kinds of error: a name registered twice gives 2, and one never
    // registered gives 0, because the map creates the missing entry on access.
    std::map<std::string, int> registered;
    for (size_t i = 0; i < GetScriptingClassProxyCount(); ++i)
        ++registered[GetScriptingClassProxyName(i)];
    for (size_t i = 0; i < GetScriptingClassProxyTableSize(); ++i)
        EXPECT_EQ(registered[GetScriptingClassProxy(i).registrationName], 1) << GetScriptingClassProxy(i).registrationName;
    // Storage reserved for 128 entries doubles at the 129th and the 257th registration.
    ASSERT_GT(GetScriptingClassProxyCount(), 256u);
    // Capacity goes from 128 to 256 to 512. Registrations beyond the 308 of the table do not
    // change it until the count passes 512.
    EXPECT_EQ(GetScriptingClassProxyCapacity(), 512u);
}

TEST(ScriptingClassProxy, RegistrationNamesJoinNamespaceAndClass)
{
    const struct
    {
        const char* name;
        const char* assembly;
        const char* className;
    } cases[] = {
        {"::Scripting::ZelkoEngine::Events::ZelkoEventBaseProxy", "ZelkoEngine.CoreModule.dll", "ZelkoEventBase"},
        {"::Scripting::Zelko::Collections::LowLevel::Unsafe::NativeContainerAttributeProxy", "ZelkoEngine.CoreModule.dll",
         "NativeContainerAttribute"},
        {"::Scripting::ZelkoEngine::ColliderProxy", "ZelkoEngine.PhysicsModule.dll", "Collider"},
        {"::Scripting::ZelkoEngineInternal::Video::VideoPlaybackProxy", "ZelkoEngine.VideoModule.dll", "VideoPlayback"},
        {"::Scripting::ZelkoEngine::Experimental::XR::BoundedPlaneProxy", "ZelkoEngine.XRModule.dll", "BoundedPlane"},
    };
    // A name is ::Scripting::, the namespace with its dots turned into ::, the class and the
    // suffix Proxy.
    for (const auto& c : cases)
    {
        const ScriptingClassProxy* proxy = FindScriptingClassProxy(c.name);
        ASSERT_NE(proxy, nullptr) << c.name;
        EXPECT_STREQ(proxy->assembly, c.assembly);
        EXPECT_STREQ(proxy->className, c.className);
    }
    // The search wants the whole name: without the suffix nothing is found.
    EXPECT_EQ(FindScriptingClassProxy("::Scripting::ZelkoEngine::Events::ZelkoEventBase"), nullptr);
}

TEST(ScriptingClassProxy, MissingClassOrAssemblyLogsNothingAndHoldsNothing)
{
    // No terrain assembly exists; the core module has no CachedAssetBundle class.
    for (const char* name : {"::Scripting::ZelkoEngine::TerrainDataProxy", "::Scripting::ZelkoEngine::TreePrototypeProxy",
                             "::Scripting::ZelkoEngine::CachedAssetBundleProxy"})
    {
        const ScriptingClassProxy* proxy = FindScriptingClassProxy(name);
        ASSERT_NE(proxy, nullptr) << name;
        LogCapture log;
        proxy->lookup();
        EXPECT_EQ(proxy->klass, nullptr) << name;
        EXPECT_FALSE(proxy->array.HasTarget()) << name;
        proxy->reset();
        EXPECT_FALSE(proxy->array.HasTarget()) << "a reset of an empty proxy releases nothing";
        // The streamed message is evaluated only when the check fails, and then there is a first
        // entry to read.
        EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
    }
}

TEST(ScriptingClassProxy, ObjectProxyResolvesTheCachedPointerAndPinsANewArrayAfterAReset)
{
    const ScriptingClassProxy* proxy = FindScriptingClassProxy("::Scripting::ZelkoEngine::ObjectProxy");
    ASSERT_NE(proxy, nullptr);
    // Something earlier in the process may have filled this proxy, so the test starts by emptying
    // it.
    proxy->reset();
    EXPECT_EQ(proxy->klass, nullptr);
    EXPECT_FALSE(proxy->array.HasTarget());
    EXPECT_EQ(proxy->field, nullptr);
    // An offset of -1 marks that no field has been found.
    EXPECT_EQ(proxy->fieldOffset, -1);

    proxy->lookup();
    ASSERT_NE(proxy->klass, nullptr) << "the core module's Object class";
    EXPECT_EQ(proxy->klass, FindScriptingClass("ZelkoEngine.CoreModule.dll", "ZelkoEngine", "Object"));
    ASSERT_TRUE(proxy->array.HasTarget());
    // The array has no elements, but its class is still the one-dimensional array of the proxy's
    // class.
    ScriptingArrayPtr array = proxy->array.Resolve();
    EXPECT_EQ(GetScriptingArrayLength(array), 0);
    EXPECT_EQ(GetScriptingObjectClass(array), GetScriptingArrayClass(proxy->klass, 1));
    ASSERT_NE(proxy->field, nullptr);
    EXPECT_EQ(proxy->fieldOffset, 16) << "m_CachedPtr is the first field after the object header";
}
