{
    "name": "Hidden/CubeBlur",
    "properties": [
        {
            "name": "_MainTex",
            "description": "_MainTex",
            "kind": "texture",
            "default": "white",
            "dimension": "Cube"
        },
        {
            "name": "_Texel",
            "description": "_Texel",
            "kind": "float",
            "default": 0
        },
        {
            "name": "_Scale",
            "description": "_Scale",
            "kind": "float",
            "default": 1
        },
        {
            "name": "_Radius",
            "description": "_Radius",
            "kind": "float",
            "default": 3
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
                    "name": "BLUR",
                    "zTest": 8,
                    "zWrite": 0,
                    "cull": 0,
                    "lighting": false,
                    "program": "CubeFilters.glsl",
                    "defines": [
                        "CUBE_BLUR"
                    ]
                }
            ]
        }
    ]
}
