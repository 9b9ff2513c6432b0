#pragma once
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TypeTree.h"

// A stored object class with fixed-size fields only, so its data can be byte-swapped by its tree.
// Records its after-load calls in FileTestLog ("<value>.awake<mode>").
class FileTestObject : public Object
{
    ZELKO_DECLARE_OBJECT_CLASS(FileTestObject, Object)
public:
    static constexpr int32_t kClassID = 31001;
    // The class ID the class had before; files storing it read as this class.
    static constexpr int32_t kFormerClassID = 31002;
    FileTestObject(MemLabelId label, ObjectCreationMode mode) : Object(label, mode) {}

    int32_t m_Value = 0;
    float m_Scale = 0;
    uint8_t m_Flag = 0;
    PPtr<Object> m_Ref;
    PPtr<Object> m_Followed;

    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override { ++resets; }
    int resets = 0;
    // Called inside every binary read of the class, when set.
    static inline std::function<void()> s_ReadHook;
    // Called at the start of every OnAfterLoad of the class, when set.
    static inline std::function<void(FileTestObject&)> s_AwakeHook;

    void VirtualTransferWrite(BinaryWriteTransfer& transfer) override;
    void VirtualTransferRead(BinaryReadTransfer& transfer) override;
    void VirtualTransferTypeTree(TypeTreeTransfer& transfer) override;
    void VirtualTransferSafeRead(SafeReadTransfer& transfer) override;
    void VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A global manager of the tests, logging "M<value>.awake<mode>" in FileTestLog.
class FileTestManager : public GlobalGameManager
{
    ZELKO_DECLARE_OBJECT_CLASS(FileTestManager, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 31003;
    FileTestManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    int32_t m_Value = 0;
    void OnAfterLoad(AwakeFromLoadMode mode) override;
    void VirtualTransferRead(BinaryReadTransfer& transfer) override;
    void VirtualTransferTypeTree(TypeTreeTransfer& transfer) override;
    void VirtualTransferSafeRead(SafeReadTransfer& transfer) override;
};

// The same class as stored by an older layout: an extra int "m_Old" before m_Scale.
struct FileTestObjectOldLayout
{
    static const char* GetTypeString() { return "FileTestObject"; }
    int32_t m_Value = 0;
    int32_t m_Old = 0;
    float m_Scale = 0;
    uint8_t m_Flag = 0;
};

std::vector<std::string>& FileTestLog();

// The stored tree and little-endian data of an object of the test class.
struct StoredObject
{
    TypeTree tree;
    std::vector<uint8_t> data;
};
StoredObject StoreFileTestObject(FileTestObject& object);
StoredObject StoreOldLayout(FileTestObjectOldLayout& value);
// Reverses the bytes of every fixed-size leaf field described by tree (data packed as the binary
// form lays it out).
std::vector<uint8_t> SwapByTree(const TypeTree& tree, const std::vector<uint8_t>& data);

// A fresh directory under the system temp folder, removed with its files at destruction.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    std::string Path(const char* name) const { return m_Path + "/" + name; }
    std::string Write(const char* name, const dynamic_array<uint8_t>& bytes) const;

private:
    std::string m_Path;
};

// Builds the image of writer (expected to succeed).
dynamic_array<uint8_t> BuildImage(const SerializedFileWriter& writer);
