/*
 * Walks a type tree and a JSON value or byte buffer side by side, one recursive step per tree
 * node. Decoder, Encoder and ReferenceNamer test a node's shape in the same order (reference and
 * string before array, array before record, leaf last), so a change to one walk usually has to be
 * made in the others. Sources that name objects by text go through ResolveNamedReferences first,
 * because the encoder accepts only the stored pair or null for a reference. The merge functions at
 * the end work on JSON alone and need no tree.
 */
#include "Tools/DataBuilder/TypeTreeJson.h"
#include <cmath>
#include <cstring>
#include <limits>
#include "Modules/JSON/JSONDocument.h"
#include "Runtime/Serialization/TransferFlags.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Utilities/TextFormatting.h"

namespace
{
// How a leaf's raw bytes are interpreted; the width comes separately from the node's byte size, so
// one kind serves several widths.
enum LeafKind
{
    kLeafBool,
    kLeafSigned,
    kLeafUnsigned,
    kLeafFloat,
    kLeafDouble,
    kLeafUnknown
};

struct LeafType
{
    const char* name;
    LeafKind kind;
    // Bytes the type takes in stored data; a node has to agree with it before its name is
    // believed.
    int size;
};

// The basic types the transfers store; "Type*" is a class stored as its int32 class ID.
const LeafType kLeafTypes[] = {
    {"bool", kLeafBool, 1},       {"char", kLeafSigned, 1},      {"SInt8", kLeafSigned, 1},
    {"UInt8", kLeafUnsigned, 1},  {"SInt16", kLeafSigned, 2},    {"UInt16", kLeafUnsigned, 2},
    {"int", kLeafSigned, 4},      {"unsigned int", kLeafUnsigned, 4}, {"SInt64", kLeafSigned, 8},
    {"UInt64", kLeafUnsigned, 8}, {"float", kLeafFloat, 4},      {"double", kLeafDouble, 8},
    {"Type*", kLeafSigned, 4},
};

// Matches on name and size together: a node called "int" with a byte size of 8 is kLeafUnknown,
// not a signed number. Decoder then reads it as plain unsigned bits, while Encoder accepts only a
// missing or null value for it.
LeafKind KindOfLeaf(const TypeTreeCursor& node)
{
    const char* type = node.Type();
    for (const LeafType& leaf : kLeafTypes)
        if (strcmp(type, leaf.name) == 0 && leaf.size == node.GetNode().m_ByteSize)
            return leaf.kind;
    return kLeafUnknown;
}

bool IsArrayNode(const TypeTreeCursor& node) { return node.GetNode().m_IsArray != 0; }
bool IsStringNode(const TypeTreeCursor& node) { return strcmp(node.Type(), "string") == 0; }
// The five characters tested here are the ones later skipped to cut the class name out of the
// type, so both places depend on the "PPtr<Name>" form.
bool IsReferenceNode(const TypeTreeCursor& node) { return strncmp(node.Type(), "PPtr<", 5) == 0; }
// A record without fields ("DeviceNone") stores nothing.
bool IsEmptyRecord(const TypeTreeCursor& node) { return !node.FirstChild() && node.GetNode().m_ByteSize <= 0; }
// The flag asks for padding after the node's own bytes, up to the next multiple of four, not
// before them.
bool Aligns(const TypeTreeCursor& node) { return (node.GetNode().m_MetaFlag & kMetaAlignBytes) != 0; }

// A record whose only field is an array ("vector", "set", "map") reads as that array.
TypeTreeCursor WrappedArray(const TypeTreeCursor& node)
{
    // The single child must itself be an array node. A record with one plain field, or with an
    // array and a second field, yields an empty cursor and is handled as an object.
    TypeTreeCursor child = node.FirstChild();
    if (child && !child.NextSibling() && IsArrayNode(child))
        return child;
    return TypeTreeCursor();
}

// An array node's first child describes the element count and its second the element. The cursor
// is empty when either is absent, which callers treat as a failure or as nothing to walk.
TypeTreeCursor ArrayElement(const TypeTreeCursor& array)
{
    TypeTreeCursor size = array.FirstChild();
    return size ? size.NextSibling() : TypeTreeCursor();
}

// ---------------------------------------------------------------- decoding

class Decoder
{
public:
    // Keeps a pointer to data and a reference to allocator, so both must outlive the decoder;
    // strings and names put into the result are copied into the allocator.
    Decoder(const uint8_t* data, size_t size, JSONAllocator& allocator) : m_Data(data), m_Size(size), m_Allocator(allocator) {}

    // Each nested value comes back through here, so the padding and the bounds check apply at
    // every level of the tree.
    bool Node(const TypeTreeCursor& node, JSONValue& out)
    {
        if (!Value(node, out))
            return false;
        // Rounds up to a multiple of four, counted from the start of the data: position 9 becomes
        // 12, and 12 stays 12.
        if (Aligns(node))
            m_Position = (m_Position + 3) & ~size_t(3);
        // Padding can carry the position past the end. With 5 bytes of data, a flagged one-byte
        // leaf at offset 4 moves it to 8, and the decode fails here.
        return m_Position <= m_Size;
    }

    size_t Position() const { return m_Position; }

private:
    template<class T>
    bool Read(T& value)
    {
        // The subtraction is unsigned and would wrap to a huge number if the position were past
        // the end; the second test covers that case.
        if (m_Size - m_Position < sizeof(T) || m_Position > m_Size)
            return false;
        // Copied rather than cast, since a field can sit at an address unsuited to its type.
        memcpy(&value, m_Data + m_Position, sizeof(T));
        m_Position += sizeof(T);
        return true;
    }

    bool Value(const TypeTreeCursor& node, JSONValue& out)
    {
        // Strings are tested before arrays and wrapped arrays: a string node has an array child of
        // its own and would otherwise come out as a JSON array of characters.
        if (IsStringNode(node))
            return String(node, out);
        if (IsReferenceNode(node))
        {
            int32_t fileID;
            int64_t pathID;
            // The 12 bytes of the pair are still consumed, so the fields after the reference are
            // read from the right place.
            out.SetNull();
            return Read(fileID) && Read(pathID);
        }
        if (IsArrayNode(node))
            return Array(node, out);
        // Goes through Node rather than Array so that the inner array's alignment flag is
        // honoured; the wrapper's own flag is applied afterwards by the caller.
        if (TypeTreeCursor array = WrappedArray(node))
            return Node(array, out);
        if (node.FirstChild() || IsEmptyRecord(node))
        {
            out.SetObject();
            for (TypeTreeCursor child = node.FirstChild(); child; child = child.NextSibling())
            {
                JSONValue value;
                if (!Node(child, value))
                    return false;
                // The name is copied into the allocator, so the result does not depend on the
                // tree's text. AddMember takes value over and leaves it null.
                out.AddMember(JSONValue(child.Name(), m_Allocator), value, m_Allocator);
            }
            return true;
        }
        return Leaf(node, out);
    }

    bool String(const TypeTreeCursor& node, JSONValue& out)
    {
        int32_t length;
        // Once Read has succeeded the position is within the data, so the subtraction can't wrap.
        // A negative length is rejected before the conversion to size_t would turn it into a huge
        // one.
        if (!Read(length) || length < 0 || size_t(length) > m_Size - m_Position)
            return false;
        out.SetString(reinterpret_cast<const char*>(m_Data + m_Position), rapidjson::SizeType(length), m_Allocator);
        m_Position += size_t(length);
        // The padding flag may sit on the string's inner array instead of on the string node. A
        // 5-character string at offset 0 ends at 9 and moves to 12; if the string node is flagged
        // too, rounding again changes nothing.
        TypeTreeCursor array = node.FirstChild();
        if (array && Aligns(array))
            m_Position = (m_Position + 3) & ~size_t(3);
        return true;
    }

    // Reads an int32 count and then that many elements back to back, each with its own padding. A
    // count larger than the data can supply fails when an element read runs out of bytes.
    bool Array(const TypeTreeCursor& node, JSONValue& out)
    {
        int32_t count;
        TypeTreeCursor element = ArrayElement(node);
        if (!Read(count) || count < 0 || !element)
            return false;
        out.SetArray();
        for (int32_t i = 0; i < count; ++i)
        {
            JSONValue value;
            if (!Node(element, value))
                return false;
            out.PushBack(value, m_Allocator);
        }
        return true;
    }

    bool Leaf(const TypeTreeCursor& node, JSONValue& out)
    {
        const int size = node.GetNode().m_ByteSize;
        // Starts at zero because the copy below fills only the low bytes of a little-endian value;
        // the rest must be zero for the unsigned and bool cases.
        uint64_t bits = 0;
        if (size <= 0 || size > 8 || m_Size - m_Position < size_t(size) || m_Position > m_Size)
            return false;
        memcpy(&bits, m_Data + m_Position, size_t(size));
        m_Position += size_t(size);
        switch (KindOfLeaf(node))
        {
            case kLeafBool:
                out.SetBool(bits != 0);
                return true;
            case kLeafSigned:
            {
                // Moves the stored sign bit to bit 63 and back to extend it. For a 2-byte 0xFFFE
                // the shift is 48, and the result is -2 instead of 65534.
                const int shift = 64 - size * 8;
                out.SetInt64(int64_t(bits << shift) >> shift);
                return true;
            }
            case kLeafFloat:
            {
                float f;
                memcpy(&f, &bits, 4);
                out.SetDouble(f);
                return true;
            }
            case kLeafDouble:
            {
                double d;
                memcpy(&d, &bits, 8);
                out.SetDouble(d);
                return true;
            }
            case kLeafUnsigned:
            case kLeafUnknown:
                // Types outside the table also land here, so a leaf of up to 8 bytes with an
                // unfamiliar name still decodes as a number and the position stays in step.
                out.SetUint64(bits);
                return true;
        }
        return false;
    }

    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Position = 0;
    JSONAllocator& m_Allocator;
};

// ---------------------------------------------------------------- encoding

const char* KindName(const JSONValue& value)
{
    // Wording for the "found ..." half of an error message; whatever passes none of the tests is
    // an object.
    if (value.IsNull())
        return "null";
    if (value.IsBool())
        return "a bool";
    if (value.IsNumber())
        return "a number";
    if (value.IsString())
        return "a string";
    if (value.IsArray())
        return "an array";
    return "an object";
}

// Writes bytes in tree order and collects the references it meets. It stops at the first error,
// and the bytes and references added before that remain in the caller's arrays.
class Encoder
{
public:
    Encoder(dynamic_array<uint8_t>& out, dynamic_array<EncodedReference>& references, core::string& error)
        : m_Out(out), m_References(references), m_Error(error) {}

    // value may be null: the field takes its zero form.
    bool Node(const TypeTreeCursor& node, const JSONValue* value, const core::string& path)
    {
        // An explicit null thus means the same as a missing field: zero, an empty string, an empty
        // array, or a record whose fields are all in their zero form. Reference tests for null
        // itself.
        if (value != nullptr && value->IsNull() && !IsReferenceNode(node))
            value = nullptr;
        if (!Value(node, value, path))
            return false;
        if (Aligns(node))
            Align();
        return true;
    }

private:
    bool Fail(const core::string& path, const char* expected, const JSONValue& value)
    {
        m_Error = Format("%s: expected %s, found %s", path.c_str(), expected, KindName(value));
        return false;
    }

    void Align()
    {
        // Counts from the start of the output array, so the layout is right only if encoding began
        // at a size that is a multiple of four. A size of 9 gets three zero bytes.
        while (m_Out.size() % 4 != 0)
            m_Out.push_back(0);
    }

    void Bytes(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            m_Out.push_back(bytes[i]);
    }

    template<class T>
    void Write(T value) { Bytes(&value, sizeof(T)); }

    bool Value(const TypeTreeCursor& node, const JSONValue* value, const core::string& path)
    {
        // The order matches Decoder::Value; a node classified differently in the two would not
        // read back the way it was written.
        if (IsStringNode(node))
            return String(node, value, path);
        if (IsReferenceNode(node))
            return Reference(node, value, path);
        if (IsArrayNode(node))
            return Array(node, value, path);
        if (TypeTreeCursor array = WrappedArray(node))
            return Node(array, value, path);
        if (node.FirstChild() || IsEmptyRecord(node))
            return Record(node, value, path);
        return Leaf(node, value, path);
    }

    static core::string Join(const core::string& path, const char* name)
    {
        // The root has an empty path, so a top-level field is just its name, without a leading
        // dot.
        return path.empty() ? core::string(name) : Format("%s.%s", path.c_str(), name);
    }

    bool Record(const TypeTreeCursor& node, const JSONValue* value, const core::string& path)
    {
        if (value != nullptr && !value->IsObject())
            return Fail(path, "an object", *value);
        if (value != nullptr)
        {
            // The writing loop below looks only at the tree's fields, so a misspelled member would
            // silently become a zero field. This pass refuses it before any of the record's bytes
            // are written.
            for (JSONValue::ConstMemberIterator m = value->MemberBegin(); m != value->MemberEnd(); ++m)
            {
                bool known = false;
                for (TypeTreeCursor child = node.FirstChild(); child && !known; child = child.NextSibling())
                    known = strcmp(child.Name(), m->name.GetString()) == 0;
                if (!known)
                {
                    m_Error = Format("%s: no field of that name in %s", Join(path, m->name.GetString()).c_str(), node.Type());
                    return false;
                }
            }
        }
        // The tree decides the order of the bytes; the order of members in the JSON does not
        // matter. A missing member is passed on as null, which still writes the field's full zero
        // form and keeps later fields at their offsets.
        for (TypeTreeCursor child = node.FirstChild(); child; child = child.NextSibling())
        {
            const JSONValue* member = nullptr;
            if (value != nullptr)
            {
                JSONValue::ConstMemberIterator found = value->FindMember(child.Name());
                if (found != value->MemberEnd())
                    member = &found->value;
            }
            if (!Node(child, member, Join(path, child.Name())))
                return false;
        }
        return true;
    }

    bool String(const TypeTreeCursor& node, const JSONValue* value, const core::string& path)
    {
        if (value != nullptr && !value->IsString())
            return Fail(path, "a string", *value);
        const uint32_t length = value != nullptr ? value->GetStringLength() : 0;
        // The length is stored as an int32, and Decoder rejects a negative one.
        if (length > uint32_t(std::numeric_limits<int32_t>::max()))
        {
            m_Error = Format("%s: the string is too long", path.c_str());
            return false;
        }
        // The length counts bytes and the text has no terminator, so an embedded zero character is
        // kept.
        Write(int32_t(length));
        if (length > 0)
            Bytes(value->GetString(), length);
        // Uses the same inner-array flag as Decoder::String; the string node's own flag is handled
        // afterwards in Node.
        TypeTreeCursor array = node.FirstChild();
        if (array && Aligns(array))
            Align();
        return true;
    }

    bool Reference(const TypeTreeCursor& node, const JSONValue* value, const core::string& path)
    {
        // Starts as the null pair 0, 0, so a missing reference, a null one and an object lacking
        // one of the two members need no separate branch.
        EncodedReference reference;
        if (value != nullptr && !value->IsNull())
        {
            // A reference still written as a name is a string and fails here;
            // ResolveNamedReferences has to have replaced it by then.
            if (!value->IsObject())
                return Fail(path, "an object reference {\"m_FileID\": f, \"m_PathID\": p} or null", *value);
            for (JSONValue::ConstMemberIterator m = value->MemberBegin(); m != value->MemberEnd(); ++m)
            {
                const char* name = m->name.GetString();
                const bool isFile = strcmp(name, "m_FileID") == 0;
                if (!isFile && strcmp(name, "m_PathID") != 0)
                {
                    m_Error = Format("%s: no field of that name in an object reference", Join(path, name).c_str());
                    return false;
                }
                // The two halves differ in width: the file ID is stored in 4 bytes and the path ID
                // in 8, so each is checked against its own range.
                if (isFile ? !m->value.IsInt() : !m->value.IsInt64())
                    return Fail(Join(path, name), isFile ? "a 32-bit integer" : "a 64-bit integer", m->value);
                if (isFile)
                    reference.fileID = m->value.GetInt();
                else
                    reference.pathID = m->value.GetInt64();
            }
        }
        Write(reference.fileID);
        Write(reference.pathID);
        // Null references are written but not reported, so the list holds only references that
        // point at something.
        if (reference.fileID != 0 || reference.pathID != 0)
        {
            // "PPtr<Name>" names the class the field holds.
            const char* type = node.Type();
            // Drops the five characters "PPtr<" and the closing ">": "PPtr<GameObject>" has 16
            // characters, so 10 are taken from offset 5, giving "GameObject".
            reference.className.assign(type + 5, strlen(type) - 6);
            reference.fieldPath = path;
            m_References.push_back(reference);
        }
        return true;
    }

    bool Array(const TypeTreeCursor& node, const JSONValue* value, const core::string& path)
    {
        if (value != nullptr && !value->IsArray())
            return Fail(path, "an array", *value);
        TypeTreeCursor element = ArrayElement(node);
        const uint32_t count = value != nullptr ? value->Size() : 0;
        // A tree without an element node is refused even for an empty array; the count has to fit
        // the int32 written before the elements.
        if (!element || count > uint32_t(std::numeric_limits<int32_t>::max()))
        {
            m_Error = Format("%s: the array can't be stored", path.c_str());
            return false;
        }
        Write(int32_t(count));
        // Elements are named by index in the path, as in "m_Items[2]", so an error or a collected
        // reference points at the exact one. A null element is stored in its zero form.
        for (uint32_t i = 0; i < count; ++i)
            if (!Node(element, &(*value)[i], Format("%s[%u]", path.c_str(), i)))
                return false;
        return true;
    }

    bool Leaf(const TypeTreeCursor& node, const JSONValue* value, const core::string& path)
    {
        const int size = node.GetNode().m_ByteSize;
        const LeafKind kind = KindOfLeaf(node);
        // With no known interpretation, only the absence of a value can be encoded: the field's
        // full width in zero bytes, so that the following fields keep their place.
        if (kind == kLeafUnknown)
        {
            if (value != nullptr)
            {
                m_Error = Format("%s: fields of type %s can't be given in the sources", path.c_str(), node.Type());
                return false;
            }
            for (int i = 0; i < size; ++i)
                m_Out.push_back(0);
            return true;
        }
        // Remains zero when no value was given, which is the zero form of bools, integers and
        // floating-point numbers alike.
        uint64_t bits = 0;
        if (kind == kLeafBool)
        {
            if (value != nullptr && !value->IsBool())
                return Fail(path, "true or false", *value);
            bits = value != nullptr && value->GetBool() ? 1 : 0;
        }
        else if (kind == kLeafFloat || kind == kLeafDouble)
        {
            if (value != nullptr && !value->IsNumber())
                return Fail(path, "a number", *value);
            // JSON integers are accepted too, so 1 and 1.0 store the same bytes.
            const double d = value != nullptr ? value->GetDouble() : 0.0;
            if (kind == kLeafFloat)
            {
                // Refuses finite numbers that a float can't hold, such as 1e39. Infinities and NaN
                // skip the test and are converted as they are.
                if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max()))
                {
                    m_Error = Format("%s: %g does not fit a float", path.c_str(), d);
                    return false;
                }
                const float f = float(d);
                // Puts the float's pattern in the low four bytes, the ones written at the end.
                memcpy(&bits, &f, 4);
            }
            else
                memcpy(&bits, &d, 8);
        }
        else if (value != nullptr && value->IsBool())
            bits = value->GetBool() ? 1 : 0; // flags stored as integers read better as true and false
        else if (value != nullptr)
        {
            const int width = size * 8;
            if (kind == kLeafSigned)
            {
                // The shift formula gives -128 to 127 for a width of 8. At 64 bits it would
                // overflow int64_t, so the limits are taken directly.
                const int64_t lowest = width == 64 ? std::numeric_limits<int64_t>::min() : -(int64_t(1) << (width - 1));
                const int64_t highest = width == 64 ? std::numeric_limits<int64_t>::max() : (int64_t(1) << (width - 1)) - 1;
                if (!value->IsInt64())
                    return Fail(path, "an integer", *value);
                const int64_t v = value->GetInt64();
                if (v < lowest || v > highest)
                {
                    m_Error = Format("%s: %lld is out of range for %s", path.c_str(), (long long)v, node.Type());
                    return false;
                }
                // Keeps the two's complement pattern, whose low bytes are the narrow form: -2 in a
                // 2-byte field is written as FE FF, which Decoder sign-extends back to -2.
                bits = uint64_t(v);
            }
            else
            {
                // For a width of 16 this is 65535; a shift by 64 is undefined, hence the separate
                // case.
                const uint64_t highest = width == 64 ? std::numeric_limits<uint64_t>::max() : (uint64_t(1) << width) - 1;
                if (!value->IsUint64())
                    return Fail(path, "a non-negative integer", *value);
                bits = value->GetUint64();
                if (bits > highest)
                {
                    m_Error = Format("%s: %llu is out of range for %s", path.c_str(), (unsigned long long)bits, node.Type());
                    return false;
                }
            }
        }
        // Writes the low bytes of bits, which come first in memory on a little-endian machine. The
        // range checks above ensure that the bytes dropped from an integer carry no information.
        Bytes(&bits, size_t(size));
        return true;
    }

    dynamic_array<uint8_t>& m_Out;
    dynamic_array<EncodedReference>& m_References;
    core::string& m_Error;
};
// ---------------------------------------------------------------- named references

class ReferenceNamer
{
public:
    ReferenceNamer(JSONAllocator& allocator, const NamedReferenceResolver& resolve, core::string& error)
        : m_Allocator(allocator), m_Resolve(resolve), m_Error(error) {}

    // One step of the path from the root to a value: a member's name or an element's index. The
    // path is written out only for a reference, so walking a large array of numbers costs no text.
    struct PathStep
    {
        // Steps live on the stack of the recursive Node calls and link back to the root through
        // parent, so a step must not be kept after its call returns.
        const PathStep* parent;
        // Null for an array element, in which case index counts; otherwise index is unused.
        const char* member;
        rapidjson::SizeType index;
    };

    static void AppendPath(const PathStep* step, core::string& out)
    {
        if (step == nullptr)
            return;
        // Parents are written first, so the text reads from the root down, for example
        // "m_Slots[3].m_Target". This is the same form Encoder builds for its own paths.
        AppendPath(step->parent, out);
        if (step->member == nullptr)
            out += Format("[%u]", step->index);
        else
        {
            if (!out.empty())
                out += ".";
            out += step->member;
        }
    }

    // Whether node or a node below it is an object reference.
    static bool MayHoldReference(const TypeTreeCursor& node)
    {
        // Looks at the type tree only, so its cost depends on the layout and not on how many
        // elements the value has.
        if (IsReferenceNode(node))
            return true;
        for (TypeTreeCursor child = node.FirstChild(); child; child = child.NextSibling())
            if (MayHoldReference(child))
                return true;
        return false;
    }

    // Walks value along node; members the tree does not have are left for the encoder to refuse.
    bool Node(const TypeTreeCursor& node, JSONValue& value, const PathStep* path)
    {
        if (value.IsNull())
            return true;
        if (IsReferenceNode(node))
        {
            // A pair already given as an object needs no lookup, and a value of any other kind is
            // left for Encoder::Reference to report.
            if (!value.IsString())
                return true;
            const char* type = node.Type();
            const core::string className(type + 5, strlen(type) - 6);
            core::string fieldPath;
            AppendPath(path, fieldPath);
            int32_t fileID = 0;
            int64_t pathID = 0;
            // The resolver gets a pointer into value's own string, so value may be turned into an
            // object only after the call.
            if (!m_Resolve(value.GetString(), className, fieldPath, fileID, pathID, m_Error))
                return false;
            value.SetObject();
            value.AddMember("m_FileID", JSONValue(fileID), m_Allocator);
            value.AddMember("m_PathID", JSONValue(pathID), m_Allocator);
            return true;
        }
        if (IsStringNode(node))
            return true;
        if (IsArrayNode(node))
        {
            TypeTreeCursor element = ArrayElement(node);
            // An element type without a reference below it leaves every element as it is (a
            // mesh's or an image's arrays of numbers): its values need no walk.
            if (!value.IsArray() || !element || !MayHoldReference(element))
                return true;
            for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
            {
                const PathStep step{path, nullptr, i};
                if (!Node(element, value[i], &step))
                    return false;
            }
            return true;
        }
        // The wrapper adds no path step, just as in the encoder, so both report the same path for
        // the same field.
        if (TypeTreeCursor array = WrappedArray(node))
            return Node(array, value, path);
        if (!value.IsObject())
            return true;
        for (TypeTreeCursor child = node.FirstChild(); child; child = child.NextSibling())
        {
            // Asked by name: comparing the library's member iterators is ambiguous in C++20.
            if (!value.HasMember(child.Name()))
                continue;
            const PathStep step{path, child.Name(), 0};
            // Passes the member by reference, so a string replaced further down changes the
            // caller's document directly.
            if (!Node(child, value.FindMember(child.Name())->value, &step))
                return false;
        }
        return true;
    }

private:
    JSONAllocator& m_Allocator;
    const NamedReferenceResolver& m_Resolve;
    core::string& m_Error;
};
}

// Works in place and stops at the first name that can't be resolved; references replaced before
// that stay replaced. A tree without nodes has nothing to resolve and counts as success.
bool ResolveNamedReferences(const TypeTree& tree, JSONValue& value, JSONAllocator& allocator,
                            const NamedReferenceResolver& resolve, core::string& error)
{
    if (tree.GetNodeCount() == 0)
        return true;
    ReferenceNamer namer(allocator, resolve, error);
    return namer.Node(tree.Root(), value, nullptr);
}


// Success needs the data to be used up exactly: bytes left over after the root mean that tree and
// data disagree, just as running short does.
bool DecodeStoredData(const TypeTree& tree, const uint8_t* data, size_t size, JSONValue& out, JSONAllocator& allocator)
{
    if (tree.GetNodeCount() == 0)
        return false;
    Decoder decoder(data, size, allocator);
    return decoder.Node(tree.Root(), out) && decoder.Position() == size;
}

bool EncodeStoredData(const TypeTree& tree, const JSONValue& value, dynamic_array<uint8_t>& out,
                      dynamic_array<EncodedReference>& references, core::string& error)
{
    if (tree.GetNodeCount() == 0)
    {
        error = "the class has no stored layout";
        return false;
    }
    // The encoder appends to out and references without clearing them, so the caller decides what
    // they hold beforehand.
    Encoder encoder(out, references, error);
    return encoder.Node(tree.Root(), &value, core::string());
}

namespace
{
// A member of source for MergeInto: copied from a const source, taken from a source the merge may
// empty (rapidjson's assignment from a non-const value moves it).
void PutValue(JSONValue& target, const JSONValue& source, JSONAllocator& allocator) { target.CopyFrom(source, allocator); }
// Overload resolution on the constness of source chooses between copying and moving, which lets
// MergeInto serve both public functions with one body.
void PutValue(JSONValue& target, JSONValue& source, JSONAllocator&) { target = source; }
JSONValue TakeValue(const JSONValue& source, JSONAllocator& allocator) { return JSONValue(source, allocator); }
JSONValue TakeValue(JSONValue& source, JSONAllocator&) { return JSONValue(std::move(source)); }

// Merging {"a": {"y": 5}, "b": [4]} into {"a": {"x": 1, "y": 2}, "b": 3} gives {"a": {"x": 1, "y":
// 5}, "b": [4]}. Arrays are replaced whole, never joined.
template <typename Source>
void MergeInto(JSONValue& target, Source& source, JSONAllocator& allocator)
{
    // Without two objects there are no members to match, so source replaces target outright. This
    // applies to the outermost values as well, and a null source replaces too.
    if (!target.IsObject() || !source.IsObject())
    {
        PutValue(target, source, allocator);
        return;
    }
    // By index: the non-const member iterators' comparison is ambiguous under C++20.
    for (rapidjson::SizeType i = 0; i < source.MemberCount(); ++i)
    {
        auto& m = source.MemberBegin()[i];
        // Asked by name, for the same reason.
        if (!target.HasMember(m.name.GetString()))
        {
            // The name is taken only after the lookup that needs it; when moving, source's member
            // is left with a null name and a null value. AddMember takes its arguments over, so a
            // const source has to be copied first.
            JSONValue name = TakeValue(m.name, allocator);
            JSONValue value = TakeValue(m.value, allocator);
            target.AddMember(name, value, allocator);
            continue;
        }
        JSONValue::MemberIterator existing = target.FindMember(m.name.GetString());
        // Descends only when both sides are objects; otherwise the member's old value is dropped,
        // so a null in source overwrites whatever target had.
        if (existing->value.IsObject() && m.value.IsObject())
            MergeInto(existing->value, m.value, allocator);
        else
            PutValue(existing->value, m.value, allocator);
    }
}
}

void MergeJsonMembers(JSONValue& target, const JSONValue& source, JSONAllocator& allocator)
{
    MergeInto(target, source, allocator);
}

// Moved strings, arrays and objects keep the memory they already had, so the memory behind source
// has to stay alive as long as target is used.
void MoveJsonMembers(JSONValue& target, JSONValue& source, JSONAllocator& allocator)
{
    MergeInto(target, source, allocator);
}
