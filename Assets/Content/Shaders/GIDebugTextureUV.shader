{
    "name": "Hidden/GIDebug/TextureUV",
    "properties": [
        {
            "name": "_MainTex",
            "description": "GI texture",
            "kind": "texture",
            "default": "white",
            "dimension": "2D"
        },
        {
            "name": "_StaticUV1",
            "description": "Static UV1",
            "kind": "float",
            "default": 0
        },
        {
            "name": "_Decode_HDR",
            "description": "HDR decode",
            "kind": "vector",
            "default": [
                -1,
                1,
                0,
                0
            ]
        },
        {
            "name": "_ConvertToLinearSpace",
            "description": "Convert to linear space",
            "kind": "float",
            "default": 0
        }
    ],
    "subShaders": [
        {
            "passes": [
                {
                    "name": "GIDEBUG",
                    "zTest": 8,
                    "zWrite": 0,
                    "cull": 0,
                    "program": "GIDebug.glsl",
                    "defines": [
                        "GIDEBUG_TEXTURE_UV"
                    ]
                }
            ]
        }
    ]
}
