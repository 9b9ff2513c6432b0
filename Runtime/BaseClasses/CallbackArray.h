#pragma once
#include <cstdint>

// A fixed array of up to kMaxCallback registered functions, called in registration order. Not
// locked: register, unregister and invoke one array on one thread at a time. A callback may
// unregister itself (or others) while the array is being invoked; the hole it leaves is compacted
// when the pass ends. All fields start zeroed, so a static array needs no constructor to run.
class CallbackArrayBase
{
public:
    typedef void (*GenericFunction)();
    static constexpr uint32_t kMaxCallback = 128;

    struct Entry
    {
        GenericFunction function;
        const void* userData;
        bool takesUserData;
    };

    uint32_t GetCount() const { return count; }
    bool IsEmpty() const { return count == 0; }
    const Entry& GetEntry(uint32_t index) const { return entries[index]; }
    void RemoveAt(uint32_t index);
    void Clear();

protected:
    void RegisterGeneric(GenericFunction withoutUserData, GenericFunction withUserData, const void* userData);
    void UnregisterGeneric(GenericFunction function, const void* userData);
    bool IsRegisteredGeneric(GenericFunction function, const void* userData) const;
    void BeginInvoke() { invoking = this; }
    void EndInvoke();

    Entry entries[kMaxCallback] = {};
    uint32_t count = 0;
    CallbackArrayBase* invoking = nullptr;
    bool needsCompaction = false;
};

template<class... Args>
class CallbackArray : public CallbackArrayBase
{
public:
    typedef void (*Function)(Args...);
    typedef void (*FunctionWithUserData)(const void* userData, Args...);

    void Register(Function function) { RegisterGeneric(reinterpret_cast<GenericFunction>(function), nullptr, nullptr); }
    void Register(FunctionWithUserData function, const void* userData) { RegisterGeneric(nullptr, reinterpret_cast<GenericFunction>(function), userData); }
    void Register(Function withoutUserData, FunctionWithUserData withUserData, const void* userData)
    {
        RegisterGeneric(reinterpret_cast<GenericFunction>(withoutUserData), reinterpret_cast<GenericFunction>(withUserData), userData);
    }
    void Unregister(Function function) { UnregisterGeneric(reinterpret_cast<GenericFunction>(function), nullptr); }
    void Unregister(FunctionWithUserData function, const void* userData) { UnregisterGeneric(reinterpret_cast<GenericFunction>(function), userData); }
    bool IsRegistered(Function function) const { return IsRegisteredGeneric(reinterpret_cast<GenericFunction>(function), nullptr); }
    bool IsRegistered(FunctionWithUserData function, const void* userData) const
    {
        return IsRegisteredGeneric(reinterpret_cast<GenericFunction>(function), userData);
    }

    void Invoke(Args... args)
    {
        BeginInvoke();
        // count is read again after every call: entries added meanwhile run in the same pass.
        for (uint32_t i = 0; i < count; ++i)
        {
            const Entry& entry = entries[i];
            if (entry.function == nullptr)
                continue;
            if (entry.takesUserData)
                reinterpret_cast<FunctionWithUserData>(entry.function)(entry.userData, args...);
            else
                reinterpret_cast<Function>(entry.function)(args...);
        }
        EndInvoke();
    }
};
