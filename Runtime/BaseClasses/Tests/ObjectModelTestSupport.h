#pragma once
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/BaseClasses/Tests/ObjectBytes.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Serialization/Tests/StoredTransferSupport.h"

// Test doubles of the object-model tests: a component and a behaviour that record what reaches
// them, registered with the engine's classes by the test environment.

// Every call any test object receives, in order ("<name>.<event>").
std::vector<std::string>& TestEventLog();

class TestComponent : public Zelko::Component
{
    ZELKO_DECLARE_OBJECT_CLASS(TestComponent, Zelko::Component)
public:
    TestComponent(MemLabelId label, ObjectCreationMode mode) : Zelko::Component(label, mode) {}
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void OnDeactivate(int mode) override;
    uint32_t GetHandledMessageMask() const override { return handledMask; }
    void OnSupportedMessagesChanged(uint32_t mask) override { lastSupportedMask = mask; }

    std::string label = "component";
    uint32_t handledMask = 0;
    uint32_t lastSupportedMask = 0;
    // Run when a message reaches this component.
    void (*onMessage)(TestComponent& self) = nullptr;
    void (*onDeactivate)(TestComponent& self) = nullptr;
    // Run by every test component's OnAfterLoad (clones have no per-object hooks).
    static void (*s_OnAfterLoad)(TestComponent& self, int mode);
};

// A component class that derives from TestComponent and registers no handler of its own.
class DerivedTestComponent : public TestComponent
{
    ZELKO_DECLARE_OBJECT_CLASS(DerivedTestComponent, TestComponent)
public:
    DerivedTestComponent(MemLabelId label, ObjectCreationMode mode) : TestComponent(label, mode) {}
};

class TestBehaviour : public Behaviour
{
    ZELKO_DECLARE_OBJECT_CLASS(TestBehaviour, Behaviour)
public:
    TestBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), updateNode(this) {}
    void Update() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    std::string label = "behaviour";
    int queueIndex = 0;
    int updates = 0;
    void (*onUpdate)(TestBehaviour& self) = nullptr;
    void* context = nullptr;
    BehaviourListNode updateNode;
};

// A concrete asset class with nothing but its name.
class TestAsset : public NamedObject
{
    ZELKO_DECLARE_OBJECT_CLASS(TestAsset, NamedObject)
public:
    TestAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

// Registers a further test class with the engine's classes before the engine starts; define one
// per class at namespace scope in the test file that uses it.
struct TestClassRegistration
{
    explicit TestClassRegistration(void (*registerClass)());
};


// A component with two references and a value, stored by the binary transfers and walked by the
// reference remapping.
class ReferencingTestComponent : public TestComponent
{
    ZELKO_DECLARE_OBJECT_CLASS(ReferencingTestComponent, TestComponent)
public:
    ReferencingTestComponent(MemLabelId label, ObjectCreationMode mode) : TestComponent(label, mode) {}
    void VirtualTransferWrite(BinaryWriteTransfer& transfer) override;
    void VirtualTransferRead(BinaryReadTransfer& transfer) override;
    void VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    PPtr<Object> first;
    PPtr<Object> second;
    int32_t value = 0;
};

// A concrete renderer with the base's single sorting entry.
class TestRenderer : public Renderer
{
    ZELKO_DECLARE_OBJECT_CLASS(TestRenderer, Renderer)
public:
    TestRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(label, mode) {}
};

// A game object with a transform (of the given transform class, Transform by default) and, when
// asked, a parent; active unless told otherwise.
GameObject& MakeGameObject(const char* name, GameObject* parent = nullptr, bool active = true, const RTTI* transformType = nullptr);
template<class T>
T& AddTestComponent(GameObject& gameObject, const char* label)
{
    T* component = CreateObject<T>();
    component->label = label;
    gameObject.AddComponent(*component);
    return *component;
}
void DestroyGameObject(GameObject& gameObject);

// Collects what the engine logs while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    std::string Take();
};

inline int CountOccurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size()))
        ++n;
    return n;
}

// The bytes an object writes with the binary write transfer, and reading them back into an object.

// Little-endian byte image built by hand.
struct ByteImage
{
    std::vector<uint8_t> bytes;
    template<class T>
    ByteImage& Add(T value)
    {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
        return *this;
    }
    ByteImage& AddString(const char* s)
    {
        Add(int32_t(strlen(s)));
        bytes.insert(bytes.end(), s, s + strlen(s));
        while (bytes.size() % 4)
            bytes.push_back(0);
        return *this;
    }
    ByteImage& AddReference(int32_t instanceID) { return Add(instanceID).Add(int64_t(0)); }
};

// Expects the fields directly under the root of tree to be exactly names, in order.
template<size_t N>
void ExpectRootFieldNames(const TypeTree& tree, const char* const (&names)[N])
{
    TypeTreeCursor field = tree.Root().FirstChild();
    for (const char* name : names)
    {
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_STREQ(field.Name(), name);
        field = field.NextSibling();
    }
    EXPECT_TRUE(field.IsNull());
}
