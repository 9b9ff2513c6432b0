{
    "name": "Hidden/CubeCopy",
    "properties": [
        {
            "name": "_MainTex",
            "description": "_MainTex",
            "kind": "texture",
            "default": "white",
            "dimension": "Cube"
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
                    "name": "COPY",
                    "zTest": 8,
                    "zWrite": 0,
                    "cull": 0,
                    "lighting": false,
                    "program": "CubeFilters.glsl",
                    "defines": [
                        "CUBE_COPY"
                    ]
                }
            ]
        }
    ]
}
