#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

// What a transfer kind needs to know about a field's type: its stored type name and which of the
// built-in forms (basic value, string, object reference, array, map, pair) it takes. Any other
// type is a class whose template member Transfer(transfer) lists its fields; a type owned
// elsewhere gets a SerializeTraits specialisation with GetTypeString and Transfer instead.

// Stateless; instantiated per type at compile time.
template<class T>
struct SerializeTraits
{
    static const char* GetTypeString() { return T::GetTypeString(); }
    template<class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

#define ZELKO_BASIC_SERIALIZE_TRAITS(Type, Name) \
    template<> struct SerializeTraits<Type> { static const char* GetTypeString() { return Name; } };
ZELKO_BASIC_SERIALIZE_TRAITS(bool, "bool")
ZELKO_BASIC_SERIALIZE_TRAITS(char, "char")
ZELKO_BASIC_SERIALIZE_TRAITS(int8_t, "SInt8")
ZELKO_BASIC_SERIALIZE_TRAITS(uint8_t, "UInt8")
ZELKO_BASIC_SERIALIZE_TRAITS(int16_t, "SInt16")
ZELKO_BASIC_SERIALIZE_TRAITS(uint16_t, "UInt16")
ZELKO_BASIC_SERIALIZE_TRAITS(int32_t, "int")
ZELKO_BASIC_SERIALIZE_TRAITS(uint32_t, "unsigned int")
ZELKO_BASIC_SERIALIZE_TRAITS(int64_t, "SInt64")
ZELKO_BASIC_SERIALIZE_TRAITS(uint64_t, "UInt64")
ZELKO_BASIC_SERIALIZE_TRAITS(float, "float")
ZELKO_BASIC_SERIALIZE_TRAITS(double, "double")
#undef ZELKO_BASIC_SERIALIZE_TRAITS

template<class T> class PPtr;

// A reference is stored under "PPtr<" + the referenced class's type name + ">".
template<class T>
struct SerializeTraits<PPtr<T> >
{
    static const char* GetTypeString()
    {
        static char name[128];
        static const bool built = (std::snprintf(name, sizeof(name), "PPtr<%s>", T::GetTypeString()), true);
        (void)built;
        return name;
    }
};

template<class T>
concept SerializeBasicType = std::is_arithmetic_v<T>;

template<class T>
concept SerializeStringType = requires(const T& s) {
    { s.c_str() } -> std::same_as<const char*>;
    s.size();
};

template<class T>
concept SerializeObjectReference = requires(T& p) {
    { T::kIsObjectReference } -> std::convertible_to<bool>;
    { p.GetInstanceID() } -> std::same_as<int32_t>;
    p.SetInstanceID(int32_t(0));
};

template<class T>
concept SerializeMapType = !SerializeStringType<T> && requires(T& m) {
    typename T::key_type;
    typename T::mapped_type;
    m.size();
    m.clear();
};

template<class T>
concept SerializeArrayType = !SerializeStringType<T> && !SerializeMapType<T> && requires(T& a) {
    typename T::value_type;
    a.size();
    a.data();
    a.begin();
    a.end();
};

template<class T>
concept SerializePairType = requires(T& p) {
    typename T::first_type;
    typename T::second_type;
    p.first;
    p.second;
};

// Resizes an array container to n elements; new ones are value-initialised (zeroed for plain
// values), or the element type's SerializeTraits<T>::MakeDefault() where it has one.
template<class Container>
inline void ResizeSerializedArray(Container& c, size_t n)
{
    typedef typename Container::value_type Element;
    Element fill{};
    if constexpr (requires { SerializeTraits<Element>::MakeDefault(); })
        fill = SerializeTraits<Element>::MakeDefault();
    if constexpr (requires { c.resize_initialized(n, fill); })
        c.resize_initialized(n, fill);
    else
        c.resize(n, fill);
}

// The least number of stored bytes one element of type T takes, used to bound stored counts.
template<class T>
constexpr uint64_t MinimumStoredSize()
{
    if constexpr (SerializeBasicType<T>)
        return sizeof(T);
    else if constexpr (SerializeStringType<T> || SerializeArrayType<T> || SerializeMapType<T>)
        return 4;
    else if constexpr (SerializeObjectReference<T>)
        return 12;
    else if constexpr (requires { T::kMinimumStoredSize; })
        // A record that states the least its stored form takes, so a stored count can't make
        // many large records out of few bytes.
        return uint64_t(T::kMinimumStoredSize);
    else
        return 1;
}

// Writes "PPtr<className>" into out; false (with an assertion) when it does not fit.
bool ComposeObjectReferenceTypeString(char* out, size_t size, const char* className);

// The stored type name of a field of type T.
template<class T>
inline const char* GetSerializeTypeString()
{
    if constexpr (SerializeStringType<T>)
        return "string";
    else if constexpr (SerializeMapType<T>)
        return "map";
    else if constexpr (SerializeArrayType<T>)
    {
        // An array container may name its own stored form (a fixed-capacity one, for instance).
        if constexpr (requires { T::kStoredTypeName; })
            return T::kStoredTypeName;
        else
            return "vector";
    }
    else if constexpr (SerializePairType<T>)
        return "pair";
    else if constexpr (SerializeObjectReference<T>)
    {
        // "PPtr<Class>", composed once per referenced class.
        static char name[96];
        static const bool composed = ComposeObjectReferenceTypeString(name, sizeof(name), SerializeTraits<typename T::ObjectType>::GetTypeString());
        (void)composed;
        return name;
    }
    else
        return SerializeTraits<T>::GetTypeString();
}
