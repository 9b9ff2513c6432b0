/*
 * Checks tolerant reading: a value is written to bytes together with the type tree describing its
 * layout, then read back into a type whose fields may differ in type, name, order or number.
 * Paired structs return the same GetTypeString(), so one stands for the stored layout and the
 * other for the layout the reader wants. The tests serialize the stored struct, generate its tree,
 * run the read, then compare fields, logged messages or consumed bytes. The last group drives
 * SafeReadTransfer directly, opening a field by hand and calling the converter that the lookup
 * returns.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/BaseClasses/InitCleanupRegistry.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/Tests/Support/LogCapture.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/SafeReadConverterTable.h"
#include "Runtime/Serialization/Tests/SerializationTestSupport.h"

namespace
{
struct StoredNumbers
{
    static const char* GetTypeString() { return "Numbers"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(a, "a");
        t.Transfer(b, "b");
        t.Transfer(c, "c");
        t.Transfer(d, "d");
        t.Transfer(m_Value, "m_Value");
        t.Transfer(e, "e");
        t.Transfer(f, "f");
        t.Transfer(g, "g");
    }
    uint16_t a = 0xFFFF;
    int16_t b = -1;
    int32_t c = 256;
    // Only bit 32 is set, so a conversion to bool that went through the low 32 bits would give
    // false instead of true.
    uint64_t d = 1ull << 32;
    int32_t m_Value = 7;
    int64_t e = 9;
    double f = 0.1;
    uint8_t g = 200;
};

// Default values differ from the expected results wherever a conversion should happen (c starts at
// 1 because 256 must become 0). Only e and missing are expected to keep their defaults.
struct WantedNumbers
{
    static const char* GetTypeString() { return "Numbers"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(a, "a");
        t.Transfer(b, "b");
        t.Transfer(c, "c");
        t.Transfer(d, "d");
        t.Transfer(m_Value, "m_Value");
        t.Transfer(e, "e");
        t.Transfer(f, "f");
        t.Transfer(g, "g");
        t.Transfer(missing, "missing");
    }
    int32_t a = 0;
    uint64_t b = 0;
    uint8_t c = 1;
    bool d = false;
    float m_Value = 0;
    int32_t e = 5;
    float f = 0;
    int8_t g = 0;
    int32_t missing = 33;
};

// An older layout: a renamed field, an extra field before it, fields in another order.
struct OldTransferLayout
{
    static const char* GetTypeString() { return "Layout"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(m_Extra, "m_Extra");
        // The stored strings make m_Extra variable in length, so the padding after it depends on
        // the data. A reader that skips m_Extra has to apply this alignment before it can find
        // m_Second.
        t.Align();
        t.Transfer(m_Second, "m_Second");
        t.Transfer(m_OldName, "m_OldName");
        t.Transfer(m_Items, "m_Items");
        t.Transfer(m_Flag, "m_Flag");
    }
    std::vector<core::string> m_Extra;
    int32_t m_Second = 2;
    int32_t m_OldName = 11;
    std::vector<core::string> m_Items;
    bool m_Flag = true;
};

// Asks for m_Items before m_Second although they are stored the other way round, so fields have to
// be located through the tree and not by reading straight on. m_Extra is never asked for, and
// m_NewName matches only through the registered rename.
struct NewTransferLayout
{
    static const char* GetTypeString() { return "Layout"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(m_NewName, "m_NewName");
        t.Transfer(m_Items, "m_Items");
        t.Transfer(m_Second, "m_Second");
        t.Transfer(m_Flag, "m_Flag");
    }
    int32_t m_NewName = 0;
    std::vector<core::string> m_Items;
    int32_t m_Second = 0;
    bool m_Flag = false;
};

struct Swapped
{
    static const char* GetTypeString() { return "Swapped"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(value, "value");
        t.Transfer(byte, "byte");
    }
    uint16_t value = 0;
    uint8_t byte = 0;
};

// SetUp runs before every test of the fixture, so the initializers and the converter table build
// are called repeatedly within one process.
class SafeReadFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitCleanupRegistry::RunInitializers();
        SafeReadConverterTable::Build();
    }
};
}

TEST_F(SafeReadFixture, SameLayoutReadsEveryField)
{
    TestRecord original = MakeTestRecord();
    std::vector<uint8_t> bytes = WriteBinary(original);
    TypeTree tree;
    GenerateTestTypeTree(original, tree);
    TestRecord copy;
    // The return value is the number of bytes consumed, so equality with the size shows that
    // nothing was left unread.
    EXPECT_EQ(SafeReadBytes(copy, bytes, tree), bytes.size());
    // Writing the copy again and comparing bytes covers whatever the record serializes, without a
    // comparison operator for it.
    EXPECT_EQ(WriteBinary(copy), bytes);
}

TEST_F(SafeReadFixture, AnEmptyStoredTreeHoldsNoFieldAndReadsNoByte)
{
    TestRecord original = MakeTestRecord();
    const std::vector<uint8_t> bytes = WriteBinary(original);
    const TypeTree empty;
    TestRecord copy;
    // Snapshot of the default record, taken before the read so that a change to any serialized
    // field would show up.
    const std::vector<uint8_t> untouched = WriteBinary(copy);
    LogCapture console;
    EXPECT_EQ(SafeReadBytes(copy, bytes, empty), 0u);
    EXPECT_EQ(WriteBinary(copy), untouched);
    // The blank root is not named "Base": said once, and the read goes on finding no field.
    EXPECT_EQ(console.CountLines("name != m_OldBaseType.Name()"), 1);
}

TEST_F(SafeReadFixture, NumericFieldsAreConvertedAndMissingOnesKept)
{
    StoredNumbers stored;
    TypeTree tree;
    GenerateTestTypeTree(stored, tree);
    WantedNumbers wanted;
    SafeReadBytes(wanted, WriteBinary(stored), tree);
    EXPECT_EQ(wanted.a, 65535);
    // The signed -1 is sign-extended to 64 bits, whereas the unsigned 0xFFFF above is
    // zero-extended to 65535.
    EXPECT_EQ(wanted.b, 0xFFFFFFFFFFFFFFFFull);
    // 256 is 0x100; narrowing keeps the low eight bits, which are 0. There is no clamping to 255.
    EXPECT_EQ(wanted.c, 0);
    EXPECT_TRUE(wanted.d);
    EXPECT_EQ(wanted.m_Value, 7.0f);
    EXPECT_EQ(wanted.e, 5);  // no converter from SInt64
    EXPECT_EQ(wanted.f, 0.1f);
    // 200 keeps its bit pattern 0xC8, which reads as -56 in a signed byte.
    EXPECT_EQ(wanted.g, int8_t(200));
    EXPECT_EQ(wanted.missing, 33);

    // Lookups are directional, from stored type to wanted type: int to float has a converter,
    // float to int has none. The absent SInt64 to int pair is why e kept its 5 above.
    EXPECT_EQ(SafeReadConverterTable::Find("int", "float") != nullptr, true);
    EXPECT_EQ(SafeReadConverterTable::Find("SInt64", "int"), nullptr);
    EXPECT_EQ(SafeReadConverterTable::Find("float", "int"), nullptr);
}

TEST_F(SafeReadFixture, RenamedMovedAndExtraFields)
{
    // The rename is keyed by type string, old name and new name, and has to be registered before
    // the read that relies on it.
    RegisterAllowedFieldRename("Layout", "m_OldName", "m_NewName");
    OldTransferLayout stored;
    stored.m_Extra.push_back(core::string("skip me"));
    stored.m_Items.push_back(core::string("a"));
    stored.m_Items.push_back(core::string("bcd"));
    TypeTree tree;
    GenerateTestTypeTree(stored, tree);
    NewTransferLayout wanted;
    SafeReadBytes(wanted, WriteBinary(stored), tree);
    EXPECT_EQ(wanted.m_NewName, 11);
    EXPECT_EQ(wanted.m_Second, 2);
    ASSERT_EQ(wanted.m_Items.size(), 2u);
    EXPECT_STREQ(wanted.m_Items[1].c_str(), "bcd");
    EXPECT_TRUE(wanted.m_Flag);

    const FieldRenameRegistry::OldNames* names = FieldRenameRegistry::Find(GetFieldRenameRegistry(), "Layout", "m_NewName");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->size(), 1u);
    // A null registry is accepted and yields no names.
    EXPECT_EQ(FieldRenameRegistry::Find(nullptr, "Layout", "m_NewName"), nullptr);
}

TEST_F(SafeReadFixture, SwappedFilesReverseMultiByteValuesOnly)
{
    Swapped stored;
    stored.value = 0x0102;
    stored.byte = 7;
    TypeTree tree;
    GenerateTestTypeTree(stored, tree);
    Swapped wanted;
    // The bytes were written without the swap flag, so reading with it reverses the two bytes of
    // value: 0x0102 becomes 0x0201. A single byte has no order to reverse.
    SafeReadBytes(wanted, WriteBinary(stored), tree, kTransferSwapBytes);
    EXPECT_EQ(wanted.value, 0x0201);
    EXPECT_EQ(wanted.byte, 7);
}

TEST_F(SafeReadFixture, DamagedStoredCountsLeaveContainersEmptyAndLogOnce)
{
    OldTransferLayout stored;
    stored.m_Items.push_back(core::string("a"));
    TypeTree tree;
    GenerateTestTypeTree(stored, tree);
    // The offsets patched below hold only while m_Extra is empty: its count takes bytes 0-3,
    // m_Second 4-7, m_OldName 8-11, and m_Items' count 12-15. Stored low byte first, the new count
    // is 0x7fffffff, far beyond the data that follows.
    std::vector<uint8_t> bytes = WriteBinary(stored);
    // m_Extra's count is the first word; m_Items' count follows m_Second and m_OldName.
    bytes[12] = 0xff;
    bytes[13] = 0xff;
    bytes[14] = 0xff;
    bytes[15] = 0x7f;

    LogCapture console;
    NewTransferLayout wanted;
    // Gives the container an element to lose, so the check for emptiness proves that the failed
    // read cleared it.
    wanted.m_Items.push_back(core::string("old"));
    SafeReadBytes(wanted, bytes, tree);
    EXPECT_TRUE(wanted.m_Items.empty());
    EXPECT_EQ(console.CountLines("[Position out of bounds!]"), 1);
}

namespace
{
struct VersionTwo
{
    static const char* GetTypeString() { return "Versioned"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.SetVersion(2);
        t.Transfer(x, "x");
    }
    int32_t x = 4;
};

struct VersionThree
{
    static const char* GetTypeString() { return "Versioned"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.SetVersion(3);
        // The stored-version queries are compiled only for the safe-read transfer; the writer and
        // the tree generator also instantiate this method and discard the block.
        if constexpr (TransferFunction::kTransferKind == kTransferKindSafeRead)
        {
            current = t.IsStoredVersionCurrent();
            isTwo = t.IsStoredVersion(2);
            atMostTwo = t.IsStoredVersionAtMost(2);
        }
        t.Transfer(x, "x");
    }
    int32_t x = 0;
    // Each flag starts opposite to what the test expects, so the checks fail if the block in
    // Transfer is not run.
    bool current = true, isTwo = false, atMostTwo = false;
};
}

TEST_F(SafeReadFixture, StoredVersionsAndUnbalancedEnd)
{
    VersionTwo stored;
    TypeTree tree;
    GenerateTestTypeTree(stored, tree);
    // The version passed to SetVersion ends up on the root node of the tree, which is where the
    // reader can learn that the data is version 2.
    EXPECT_EQ(tree.GetNode(0).m_Version, 2);
    std::vector<uint8_t> bytes = WriteBinary(stored);
    VersionThree wanted;
    SafeReadBytes(wanted, bytes, tree);
    EXPECT_EQ(wanted.x, 4);
    EXPECT_FALSE(wanted.current);
    EXPECT_TRUE(wanted.isTwo);
    EXPECT_TRUE(wanted.atMostTwo);

    LogCapture console;
    SafeReadTransfer transfer;
    // Nothing was begun on this transfer, so both calls are unbalanced; each must log one line and
    // return.
    transfer.EndTransfer();
    transfer.EndArrayTransfer();
    EXPECT_EQ(console.CountLines("without an open"), 2);
}

namespace
{
// One stored integer field "m_Type" holding a class ID.
template<class T>
struct StoredClassID
{
    static const char* GetTypeString() { return "Holder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& t)
    {
        t.Transfer(m_Type, "m_Type");
    }
    // T decides which integer type name the tree records, and with it which converter is looked
    // up.
    T m_Type;
};

struct StoredField
{
    TypeTree tree;
    std::vector<uint8_t> bytes;
};

// Callers name T explicitly, since a plain literal such as 4 would otherwise deduce int.
template<class T>
StoredField StoreClassID(T value)
{
    StoredClassID<T> stored{value};
    StoredField field;
    GenerateTestTypeTree(stored, field.tree);
    field.bytes = WriteBinary(stored);
    return field;
}

// Asks for "m_Type" as a type reference, the way a class's tolerant read does, and runs the
// converter the lookup hands back.
const RTTI* ReadTypeReference(const StoredField& field, uint32_t flags)
{
    // A sentinel address that differs from null and from the expected types, so a converter that
    // writes nothing is not mistaken for one that stored null. It is static because its address
    // may be returned.
    static const RTTI s_Untouched;
    const RTTI* type = &s_Untouched;
    TestBlockReader source(field.bytes);
    SafeReadTransfer transfer;
    transfer.Prepare(field.tree.Root(), 0, flags, kMemTempAlloc).Init(source.reader, 0, field.bytes.size());
    // The root has to be opened before its child can be found. A result of 1 means the stored data
    // can be read as it is.
    EXPECT_EQ(transfer.BeginTransfer("Base", "Holder", nullptr, kMatchAnyType), 1);
    SafeReadConverter converter = nullptr;
    // Here -1 means that the field was found but its stored type differs, and the converter has
    // been filled in to bridge the two.
    EXPECT_EQ(transfer.BeginTransfer("m_Type", "Type*", &converter, kMatchNone), -1);
    EXPECT_NE(converter, nullptr);
    // Fatal gtest assertions need a void function, so a missing converter is recorded above and
    // the call is guarded here.
    if (converter != nullptr)
        converter(&type, transfer);
    // Closes m_Type first and then the root, matching the two BeginTransfer calls.
    transfer.EndTransfer();
    transfer.EndTransfer();
    return type;
}
}

TEST_F(SafeReadFixture, ClassIDsStoredAsIntegersReadAsTypeReferences)
{
    const RTTI* transform = FindTypeByPersistentTypeID(4);
    ASSERT_NE(transform, nullptr);
    ASSERT_STREQ(transform->className, "Transform");
    // Results are compared by pointer, so the converter has to arrive at this same RTTI object for
    // the same ID.
    const RTTI* unknown = GetOrCreateUnregisteredType(123456);
    const RTTI* unknownNegative = GetOrCreateUnregisteredType(-2);
    struct Case
    {
        const char* what;
        StoredField field;
        uint32_t flags;
        const RTTI* expected;
    };
    // All bits set means no type at every width, so 0xFFFF in a UInt16 gives null, while -2 is
    // still an ordinary ID. In the swapped cases the bytes are reversed before the lookup: 0x0400
    // becomes 4, as does 0x04000000.
    const Case cases[] = {
        {"SInt16 4", StoreClassID<int16_t>(4), 0, transform},
        {"SInt16 all bits", StoreClassID<int16_t>(-1), 0, nullptr},
        {"SInt16 -2", StoreClassID<int16_t>(-2), 0, unknownNegative},
        {"UInt16 4", StoreClassID<uint16_t>(4), 0, transform},
        {"UInt16 all bits is not class 65535", StoreClassID<uint16_t>(0xFFFF), 0, nullptr},
        {"UInt16 swapped", StoreClassID<uint16_t>(0x0400), kTransferSwapBytes, transform},
        {"int 4", StoreClassID<int32_t>(4), 0, transform},
        {"int all bits", StoreClassID<int32_t>(-1), 0, nullptr},
        {"int unknown", StoreClassID<int32_t>(123456), 0, unknown},
        {"unsigned int 4", StoreClassID<uint32_t>(4), 0, transform},
        {"unsigned int all bits", StoreClassID<uint32_t>(0xFFFFFFFFu), 0, nullptr},
        {"unsigned int swapped", StoreClassID<uint32_t>(0x04000000u), kTransferSwapBytes, transform},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadTypeReference(c.field, c.flags), c.expected);
    }
    EXPECT_STREQ(unknown->className, "[UNREGISTERED]");
    EXPECT_EQ(unknown->persistentTypeID, 123456);

    // No pair from the 64-bit or one-byte types, nor from the floating types.
    for (const char* stored : {"UInt64", "SInt64", "UInt8", "SInt8", "bool", "float", "double"})
        EXPECT_EQ(SafeReadConverterTable::Find(stored, "Type*"), nullptr) << stored;
}
