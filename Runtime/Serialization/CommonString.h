#pragma once

// The built-in table of common type and field names. A stored type tree names one of them by its
// offset in the common buffer with bit 31 set; equal common strings are the same pointer.
// Constant data, readable from any thread.
struct CommonStringTable
{
    const char* bufferBegin;
    const char* bufferEnd;
    const char* kArray;
    const char* kBool;
    const char* kChar;
    const char* kColorRGBA;
    const char* kDouble;
    const char* kFirst;
    const char* kFloat;
    const char* kInt;
    const char* kMap;
    const char* kPair;
    const char* kPPtrMaterial;
    const char* kPPtrObject;
    const char* kPPtrSprite;
    const char* kQuaternionf;
    const char* kRectf;
    const char* kRectInt;
    const char* kSecond;
    const char* kSet;
    const char* kSInt16;
    const char* kSInt32;
    const char* kSInt64;
    const char* kSInt8;
    const char* kStaticvector;
    const char* kString;
    const char* kUInt16;
    const char* kUInt32;
    const char* kUInt64;
    const char* kUInt8;
    const char* kUnsignedInt;
    const char* kVector;
    const char* kVector2f;
    const char* kVector3f;
    const char* kVector4f;
};

extern const CommonStringTable kCommonStrings;

// The stored-format lookups live in their own namespace: the interned-string table of the
// utilities layer has functions of the same names, and both are linked into one engine.
namespace TypeTreeCommonStrings
{
// The common string equal to text (a pointer into the common buffer), or null.
const char* FindCommonString(const char* text);
// True when pointer lies in the common buffer.
bool IsCommonString(const char* pointer);
}
using TypeTreeCommonStrings::FindCommonString;
using TypeTreeCommonStrings::IsCommonString;
