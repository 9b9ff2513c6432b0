#pragma once
// Meshes the physics tests cook from.
class Mesh;

// A cube of half size 1 as a renderer keeps it: four vertices per face (24, only 8 positions),
// two triangles per face, the faces split over two submeshes. The caller destroys it.
Mesh* MakeTestCube(const char* name);
