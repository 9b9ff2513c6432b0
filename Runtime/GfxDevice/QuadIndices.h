#pragma once

// Two triangles per quad of four consecutive vertices, 4k, 4k+1, 4k+2, 4k, 4k+2, 4k+3, for
// quadCount quads from out on: the index list that quads drawn as triangle lists share, with
// 16-bit or 32-bit indices. Writes only there; any thread.
template<class Index>
void WriteQuadIndices(Index* out, int quadCount)
{
    for (int q = 0; q < quadCount; ++q, out += 6)
    {
        const Index base = Index(4 * q);
        out[0] = base;
        out[1] = Index(base + 1);
        out[2] = Index(base + 2);
        out[3] = base;
        out[4] = Index(base + 2);
        out[5] = Index(base + 3);
    }
}
