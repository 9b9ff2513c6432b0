#pragma once
// Appends commands to a buffer's stream in exactly the stored layouts, and references to its
// arrays, for the tests and the fuzzer's corpus; the program itself records nothing. Each command
// kind's fields are spelled out below on their own, apart from the engine's size table, so a test
// that compares the two catches a wrong size on either side. One test at a time uses a writer.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/GpuFencePool.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// One field's value: an integer, a float, a pointer or (for a matrix field) the matrix's address.
struct RenderCommandTestValue
{
    enum Kind { kInteger, kFloat, kPointer };
    Kind kind = kInteger;
    int64_t integer = 0;
    float number = 0.0f;
    const void* pointer = nullptr;

    RenderCommandTestValue(int value) : integer(value) {}
    RenderCommandTestValue(int64_t value) : integer(value) {}
    RenderCommandTestValue(uint32_t value) : integer(int64_t(value)) {}
    RenderCommandTestValue(float value) : kind(kFloat), number(value) {}
    RenderCommandTestValue(const void* value) : kind(kPointer), pointer(value) {}
};

class RenderCommandTestWriter
{
public:
    explicit RenderCommandTestWriter(RenderingCommandBuffer& buffer) : m_Buffer(buffer) {}

    // The fields after the id, one letter each: 'i' a 32-bit value, 'f' an f32, 'h' an i16, 'b' a
    // byte, '_' a padding byte, 'p' an 8-byte value (pointers), 'm' a matrix (16 f32); a leading
    // '8' starts the arguments at the next 8-byte boundary. Variable-length kinds list their
    // fixed part; their elements follow through AppendVariable.
    static const char* GetFieldLayout(uint32_t id)
    {
        static constexpr const char* kLayouts[kRenderCommandCount] = {
            "ihhi", "mihhii", "miiiiii", "miiiiii", "ihhii", "ihhiiii", "iii", "iiiiii", "iiii", "iiiiiii",
            "8ppi____", "iiiiiibbbb",
            "i" "iiiiiiii" "iiiiiiii" "iiiiiiii" "iii" "iii" "bbbbbbbb" "bbbbbbbb" "bb" "__",
            "iiii", "8ib___p", "", "iiii", "iiii", "", "iiiiiiiiiiiiiiiii", "iiii", "iiiiiiih__ffff", "ffffifi",
            "iiiiiiiiiiiiib___", "i", "if", "iffff", "im", "iiii", "ii", "ii", "ii", "ii", "ib___", "mmbb__", "ff",
            "iiii", "8pi____", "8p", "8p", "8pi____", "8pi____", "i", "8pi____p", "8piiiiiiiii____", "8pii", "b",
            "8piip", "8piiiiiiiip"};
        return id < kRenderCommandCount ? kLayouts[id] : "";
    }

    // Appends one command; missing values are zero, a null matrix is the identity. Returns the
    // offset of its id.
    size_t Append(uint32_t id, std::initializer_list<RenderCommandTestValue> values = {})
    {
        return AppendVariable(id, values, nullptr, 0);
    }
    // Appends a command whose fixed fields are followed by element bytes (the kinds with a count).
    size_t AppendVariable(uint32_t id, std::initializer_list<RenderCommandTestValue> values, const void* elements, size_t bytes)
    {
        PadTo(4);
        const size_t start = Stream().size();
        PutBytes(&id, 4);
        const char* layout = GetFieldLayout(id);
        const RenderCommandTestValue* value = values.begin();
        auto next = [&]() -> RenderCommandTestValue {
            return value != values.end() ? *value++ : RenderCommandTestValue(0);
        };
        for (const char* field = layout; *field != 0; ++field)
        {
            switch (*field)
            {
            case '8': PadTo(8); break;
            case '_': PutInteger(0, 1); break;
            case 'b': PutInteger(next().integer, 1); break;
            case 'h': PutInteger(next().integer, 2); break;
            case 'i': PutInteger(next().integer, 4); break;
            case 'p':
            {
                const RenderCommandTestValue v = next();
                const uint64_t bits = v.kind == RenderCommandTestValue::kPointer ? uint64_t(uintptr_t(v.pointer)) : uint64_t(v.integer);
                PutBytes(&bits, 8);
                break;
            }
            case 'f':
            {
                const RenderCommandTestValue v = next();
                const float f = v.kind == RenderCommandTestValue::kFloat ? v.number : float(v.integer);
                PutBytes(&f, 4);
                break;
            }
            case 'm':
            {
                const RenderCommandTestValue v = next();
                const Matrix4x4f& matrix = v.pointer != nullptr ? *static_cast<const Matrix4x4f*>(v.pointer) : Matrix4x4f::identity;
                PutBytes(&matrix, 64);
                break;
            }
            default: break;
            }
        }
        if (bytes != 0)
            PutBytes(elements, bytes);
        return start;
    }
    // GetTemporaryRT of that name: the descriptor's eleven fields, the filter mode and the stereo flag.
    size_t AppendGetTemporaryRT(int32_t nameID, const RenderTextureDescriptor& desc, int32_t filterMode = 1, bool stereo = false)
    {
        const size_t at = Append(kRenderCommandGetTemporaryRT, {nameID});
        Truncate(at + 8);
        AppendBytes(&desc, sizeof(desc));
        AppendBytes(&filterMode, 4);
        const uint32_t stereoWord = stereo ? 1u : 0u;
        AppendBytes(&stereoWord, 4);
        return at;
    }
    // Raw bytes at the stream's end (for streams a writer would never make).
    void AppendBytes(const void* bytes, size_t count) { PutBytes(bytes, count); }
    void Truncate(size_t size) { Stream().resize_uninitialized(size); }

    int AddMaterial(int32_t instanceID) { return Add(m_Buffer.m_MaterialRefs, PPtr<Material>(instanceID)); }
    int AddTexture(int32_t instanceID) { return Add(m_Buffer.m_TextureRefs, PPtr<Texture>(instanceID)); }
    int AddRenderTexture(int32_t instanceID) { return Add(m_Buffer.m_RenderTextureRefs, PPtr<RenderTexture>(instanceID)); }
    int AddDrawRecord(int32_t renderer, int32_t mesh, int32_t materialIndex, uint8_t flags = 0)
    {
        RenderCommandDrawRecord record;
        record.renderer = PPtr<Renderer>(renderer);
        record.mesh = PPtr<Mesh>(mesh);
        record.materialIndex = materialIndex;
        record.flags = flags;
        return Add(m_Buffer.m_DrawRecords, record);
    }
    // The buffer takes a reference of its own.
    int AddPropertySheet(ShaderPropertySheet* sheet)
    {
        sheet->AddRef();
        return Add(m_Buffer.m_PropertySheets, sheet);
    }
    int AddFence(GpuFence* fence)
    {
        fence->referenceCount.fetch_add(1, std::memory_order_relaxed);
        return Add(m_Buffer.m_Fences, fence);
    }
    void AddManagedHandle() { m_Buffer.m_ManagedHandles.emplace_back(); }
    void SetQueueType(int32_t queueType) { m_Buffer.m_QueueType = queueType; }

private:
    dynamic_array<uint8_t, 64>& Stream() { return m_Buffer.m_CommandStream; }
    void PutBytes(const void* bytes, size_t count)
    {
        dynamic_array<uint8_t, 64>& stream = Stream();
        const size_t at = stream.size();
        stream.resize_uninitialized(at + count);
        std::memcpy(stream.data() + at, bytes, count);
    }
    void PutInteger(int64_t value, size_t count)
    {
        const uint64_t bits = uint64_t(value);
        PutBytes(&bits, count);
    }
    void PadTo(size_t alignment)
    {
        while (Stream().size() % alignment != 0)
            PutInteger(0, 1);
    }
    template<class T>
    static int Add(dynamic_array<T>& array, const T& value)
    {
        array.push_back(value);
        return int(array.size() - 1);
    }

    RenderingCommandBuffer& m_Buffer;
};
