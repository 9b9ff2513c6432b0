#pragma once
// The stored fields of a Mesh made from a ".mesh" description (GeneratedAssets.h): the engine's
// own mesh is filled with the made positions, normals, colour, UVs and triangle lists and written
// by its own transfer, then read back as fields by the Mesh layout, so the builder stores exactly
// what the player reads. A mesh a collider cooks from stays readable with the collider's usage
// bit; any other is stored unreadable, so the player drops its CPU copy once it is uploaded. Main
// thread; needs the engine started (ClassLayouts).
#include <cstdint>
#include <string>
#include <unordered_map>
#include "Modules/JSON/JSONForward.h"
#include "Runtime/Utilities/CoreString.h"

class ClassLayouts;
class SerializedFile;

// False with error when the description makes no mesh or the mesh class gives no layout.
// colliderUsage: the usage bits of the colliders that name the mesh (8 triangle, 16 convex), 0
// for a mesh only drawn.
bool MakeMeshFields(const JSONValue& description, const char* name, ClassLayouts& layouts, JSONValue& fields, JSONAllocator& allocator,
                    core::string& error, uint32_t colliderUsage = 0);

// The usage bits the mesh colliders of a scene or prefab document ask of the mesh source key.
uint32_t MeshColliderUsageOf(const JSONValue& document, const char* meshKey);
// The same for every mesh source at once: adds each one's bits from the document to usages, so
// a build walks its documents once rather than once per mesh.
typedef std::unordered_map<std::string, uint32_t> MeshColliderUsages;
void AddMeshColliderUsages(const JSONValue& document, MeshColliderUsages& usages);

// The check of a built mesh: the mesh localID is read back from the built file through the
// player's reader, and its stored form written again must be exactly the bytes the builder wrote
// (a stored form the reader refuses loads as an empty mesh, which differs). False with error,
// which names the mesh, otherwise.
bool CheckMeshReadsBack(SerializedFile& file, int64_t localID, const uint8_t* written, size_t size, core::string& error);
