/*
 * Supplies the object classes, stored images and engine start-up that serialized-file tests run
 * on. One templated field list drives the write, read, type-tree, tolerant and remap transfers of
 * FileTestObject, so its tree and its data agree. StoreFileTestObject and StoreOldLayout pair such
 * a tree with little-endian bytes, and SwapByTree turns those bytes into the other order. Load
 * calls are noted in one log shared by the whole process. A global test environment brings the
 * engine up before the first test and takes it down after the last.
 */
#include "Runtime/Serialization/Tests/SerializedFileTestSupport.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "Runtime/Misc/EngineInitialization.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Serialization/BinaryReadTransfer.h"
#include "Runtime/Serialization/BinaryWriteTransfer.h"
#include "Runtime/Serialization/MemoryCacher.h"
#include "Runtime/Serialization/PPtrRemapTransfer.h"
#include "Runtime/Serialization/SafeReadTransfer.h"
#include "Runtime/Serialization/SerializedFile.h"
#include "Runtime/Serialization/TypeTreeTransfer.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

RTTI FileTestObject::s_TypeRecord;

template<class TransferFunction>
void FileTestObject::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Scale, "m_Scale");
    transfer.Transfer(m_Flag, "m_Flag");
    // The fields so far take 4 + 4 + 1 = 9 bytes, and the padding puts m_Ref at 12.
    transfer.Align();
    transfer.Transfer(m_Ref, "m_Ref");
    transfer.Transfer(m_Followed, "m_Followed", kMetaFollowReference);
}

void FileTestObject::VirtualTransferWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); }
void FileTestObject::VirtualTransferRead(BinaryReadTransfer& transfer)
{
    // The hook runs before a field is read, so it sees the object's previous values. The tolerant
    // read does not call it.
    if (s_ReadHook)
        s_ReadHook();
    Transfer(transfer);
}
void FileTestObject::VirtualTransferTypeTree(TypeTreeTransfer& transfer) { Transfer(transfer); }
void FileTestObject::VirtualTransferSafeRead(SafeReadTransfer& transfer) { Transfer(transfer); }
void FileTestObject::VirtualTransferRemapPPtrs(PPtrRemapTransfer& transfer) { Transfer(transfer); }

void FileTestObject::OnAfterLoad(AwakeFromLoadMode mode)
{
    // The hook gets the object by reference and runs before the log line is built, so a value it
    // changes is the one logged. A value of 7 loaded with mode 1 gives "7.awake1".
    if (s_AwakeHook)
        s_AwakeHook(*this);
    FileTestLog().push_back(std::to_string(m_Value) + ".awake" + std::to_string(mode));
}

void FileTestObject::RegisterClass()
{
    // Both arrays are static because the attribute refers to the ID list by address, which has to
    // stay valid after this call returns.
    static const int32_t kFormerIDs[2] = {1, kFormerClassID};
    static const TypeAttribute kAttributes[1] = {{&kFormerClassIDsAttribute, kFormerIDs}};
    RegisterObjectClassOf<FileTestObject>("FileTestObject", "", "Tests", kClassID, kClassFlagNone, ObjectClassCallbacks(), kAttributes, 1);
}

RTTI FileTestManager::s_TypeRecord;

void FileTestManager::OnAfterLoad(AwakeFromLoadMode mode)
{
    // The "M" tells a manager's line from that of a FileTestObject with the same value.
    FileTestLog().push_back("M" + std::to_string(m_Value) + ".awake" + std::to_string(mode));
}
void FileTestManager::VirtualTransferRead(BinaryReadTransfer& transfer) { transfer.Transfer(m_Value, "m_Value"); }
void FileTestManager::VirtualTransferTypeTree(TypeTreeTransfer& transfer) { transfer.Transfer(m_Value, "m_Value"); }
void FileTestManager::VirtualTransferSafeRead(SafeReadTransfer& transfer) { transfer.Transfer(m_Value, "m_Value"); }

void FileTestManager::RegisterClass()
{
    RegisterObjectClassOf<FileTestManager>("FileTestManager", "", "Tests", kClassID, kClassFlagNone);
}

std::vector<std::string>& FileTestLog()
{
    // Built on first use and kept until the process ends, so entries of earlier loads stay until a
    // caller clears them.
    static std::vector<std::string> log;
    return log;
}

namespace
{
template<class T>
std::vector<uint8_t> WriteFields(T& value)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer transfer(0);
    transfer.GetCache().Init(sink);
    // An Object writes its fields through its virtual method and other types go through Transfer.
    // The test has to be constexpr: a plain if would also compile the call to VirtualTransferWrite
    // for types without that method.
    if constexpr (std::is_base_of_v<Object, T>)
        value.VirtualTransferWrite(transfer);
    else
        transfer.Transfer(value, "Base");
    transfer.GetCache().End();
    return StreamBytes(sink);
}
}

StoredObject StoreFileTestObject(FileTestObject& object)
{
    StoredObject stored;
    TypeTreeTransfer types(0, stored.tree, &object, int32_t(sizeof(FileTestObject)));
    // VirtualTransferTypeTree adds just the fields, so the root node is opened and closed by hand
    // around it.
    types.BeginTransfer("Base", "FileTestObject", &object, 0);
    object.VirtualTransferTypeTree(types);
    types.EndTransfer();
    stored.data = WriteFields(object);
    return stored;
}

template<class TransferFunction>
void TransferOldLayout(FileTestObjectOldLayout& v, TransferFunction& transfer)
{
    transfer.Transfer(v.m_Value, "m_Value");
    transfer.Transfer(v.m_Old, "m_Old");
    transfer.Transfer(v.m_Scale, "m_Scale");
    transfer.Transfer(v.m_Flag, "m_Flag");
    // Here 4 + 4 + 4 + 1 = 13 bytes are padded to 16.
    transfer.Align();
}

template<>
struct SerializeTraits<FileTestObjectOldLayout>
{
    static const char* GetTypeString() { return "FileTestObject"; }
    template<class TransferFunction>
    static void Transfer(FileTestObjectOldLayout& v, TransferFunction& transfer) { TransferOldLayout(v, transfer); }
};

StoredObject StoreOldLayout(FileTestObjectOldLayout& value)
{
    StoredObject stored;
    TypeTreeTransfer types(0, stored.tree, &value, int32_t(sizeof(value)));
    types.BeginTransfer("Base", "FileTestObject", &value, 0);
    // The same field list builds the tree and writes the data below, which keeps the two in step
    // when a field changes.
    TransferOldLayout(value, types);
    types.EndTransfer();
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer transfer(0);
    transfer.GetCache().Init(sink);
    TransferOldLayout(value, transfer);
    transfer.GetCache().End();
    stored.data = StreamBytes(sink);
    return stored;
}

std::vector<uint8_t> SwapByTree(const TypeTree& tree, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out(data);
    size_t offset = 0;
    // Nodes come depth first with the root at 0. Offsets are added up from node sizes alone and no
    // array count is read from the data, so the tree may describe fixed-size fields only.
    for (size_t i = 1; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeNode& n = tree.GetNode(int32_t(i));
        // A node is a leaf when the next one is not deeper, or when it is the last. Parents are
        // passed over, since their bytes are those of their leaves.
        const bool leaf = i + 1 == tree.GetNodeCount() || tree.GetNode(int32_t(i + 1)).m_Level <= n.m_Level;
        if (leaf)
        {
            std::reverse(out.begin() + offset, out.begin() + offset + size_t(n.m_ByteSize));
            offset += size_t(n.m_ByteSize);
        }
        if (n.m_MetaFlag & kMetaAlignBytes)
            offset = (offset + 3) & ~size_t(3);
    }
    return out;
}

std::string WriteImage(const TemporaryFolder& folder, const char* name, const dynamic_array<uint8_t>& bytes)
{
    return folder.Write(name, bytes.data(), bytes.size());
}

dynamic_array<uint8_t> BuildImage(const SerializedFileWriter& writer)
{
    dynamic_array<uint8_t> image(kMemTempAlloc);
    // The ASSERT macros need a function returning void, so a failed build is recorded here and the
    // image is still returned.
    EXPECT_TRUE(writer.Build(image));
    return image;
}

namespace
{
// The engine as the player starts it, with the test class registered beside the native ones.
class SerializedFileEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The order matters: the classes are registered once the runtime is up and before the
        // engine starts, so they are known during its start-up.
        RuntimeInitialize();
        FileTestObject::RegisterClass();
        FileTestManager::RegisterClass();
        InitializeEngineNoGraphics();
        InitializeEngineGraphics();
    }
    void TearDown() override
    {
        // Nothing is left to take down when the runtime is not up, for example after a failed
        // start.
        if (!IsRuntimeInitialized())
            return;
        // As the player's clean-up does: the loading thread ends before the engine goes.
        DestroyPreloadManager();
        CleanupEngine();
        RuntimeCleanup();
    }
};

// Runs during static initialisation, so linking this code in is enough to install the environment.
// GoogleTest owns the object and deletes it, so it must not be deleted here.
const ::testing::Environment* const s_SerializedFileEnvironment = ::testing::AddGlobalTestEnvironment(new SerializedFileEnvironment);
}
