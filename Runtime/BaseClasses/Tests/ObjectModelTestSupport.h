#pragma once
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"

// Test doubles of the object-model tests: a component and a behaviour that record what reaches
// them, registered with the engine's classes by the test environment.

// Every call any test object receives, in order ("<name>.<event>").
std::vector<std::string>& TestEventLog();

class TestComponent : public Zelko::Component
{
    ZELKO_DECLARE_OBJECT_CLASS(TestComponent, Zelko::Component)
public:
    TestComponent(MemLabelId label, ObjectCreationMode mode) : Zelko::Component(label, mode) {}
    void OnAfterLoad(int mode) override;
    void OnDeactivate(int mode) override;
    uint32_t GetHandledMessageMask() const override { return handledMask; }
    void OnSupportedMessagesChanged(uint32_t mask) override { lastSupportedMask = mask; }

    std::string label = "component";
    uint32_t handledMask = 0;
    uint32_t lastSupportedMask = 0;
    // Run when a message reaches this component.
    void (*onMessage)(TestComponent& self) = nullptr;
    void (*onDeactivate)(TestComponent& self) = nullptr;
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

// A game object with a transform and, when asked, a parent; active unless told otherwise.
GameObject& MakeGameObject(const char* name, GameObject* parent = nullptr, bool active = true);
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
std::vector<uint8_t> WriteObjectBytes(Object& object, uint32_t flags = 0);
void ReadObjectBytes(Object& object, const std::vector<uint8_t>& bytes, uint32_t flags = 0);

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

// A value as a file stores it: its type tree and its bytes, for reading back tolerantly (into the
// same class or, to test old layouts, into the current class).
struct StoredData
{
    TypeTree tree;
    std::vector<uint8_t> bytes;
};

template<class T>
StoredData Store(T& value)
{
    StoredData stored;
    TypeTreeTransfer types(0, stored.tree, &value, int32_t(sizeof(T)));
    types.Transfer(value, "Base");
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer writer(0);
    writer.GetCache().Init(sink);
    writer.Transfer(value, "Base");
    writer.GetCache().End();
    stored.bytes.resize(size_t(sink.GetFileLength()));
    MemoryCacherReadBlocks reader(sink.GetBlocks(), int32_t(sink.GetFileLength()), sink.GetBlockSize());
    ReadCacheRange(reader, stored.bytes.data(), 0, stored.bytes.size());
    return stored;
}

template<class T>
void ReadTolerantly(T& object, const StoredData& stored)
{
    std::vector<uint8_t> padded(stored.bytes);
    padded.resize(stored.bytes.size() + 16);
    uint8_t* block = padded.data();
    MemoryCacherReadBlocks reader(&block, int32_t(stored.bytes.size()), padded.size());
    SafeReadTransfer transfer;
    transfer.Prepare(stored.tree.Root(), 0, 0, kMemTempAlloc).Init(reader, 0, stored.bytes.size());
    transfer.Transfer(object, "Base");
    transfer.GetCache().End();
}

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
