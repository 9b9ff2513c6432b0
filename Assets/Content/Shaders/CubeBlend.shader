{
    "name": "Hidden/CubeBlend",
    "properties": [
        {
            "name": "_TexA",
            "description": "_TexA",
            "kind": "texture",
            "default": "white",
            "dimension": "Cube"
        },
        {
            "name": "_TexB",
            "description": "_TexB",
            "kind": "texture",
            "default": "white",
            "dimension": "Cube"
        },
        {
            "name": "_value",
            "description": "_value",
            "kind": "float",
            "default": 0.5
        },
        {
            "name": "_Level",
            "description": "_Level",
            "kind": "float",
            "default": 0
        }
    ],
    "subShaders": [
        {
            "passes": [
                {
                    "name": "BLEND",
                    "zTest": 8,
                    "zWrite": 0,
                    "cull": 0,
                    "lighting": false,
                    "program": "CubeFilters.glsl",
                    "defines": [
                        "CUBE_BLEND"
                    ]
                }
            ]
        }
    ]
}
