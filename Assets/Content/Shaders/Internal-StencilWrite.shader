{
    "name": "Hidden/Internal-StencilWrite",
    "properties": [
        {
            "name": "_StencilRef",
            "description": "Stencil Reference",
            "kind": "float",
            "default": 1
        }
    ],
    "subShaders": [
        {
            "passes": [
                {
                    "name": "StencilWrite",
                    "blend": {
                        "colorMask": 0
                    },
                    "stencil": {
                        "ref": "_StencilRef",
                        "comp": 8,
                        "pass": 2
                    },
                    "zTest": 8,
                    "zWrite": 0,
                    "cull": 0,
                    "lighting": false,
                    "program": "Internal-StencilWrite.glsl"
                }
            ]
        }
    ]
}
