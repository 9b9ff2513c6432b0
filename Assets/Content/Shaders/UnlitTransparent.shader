{
    "name": "Unlit/Transparent Color",
    "properties": [
        {
            "name": "_Color",
            "description": "Color",
            "kind": "colour",
            "default": [
                1,
                1,
                1,
                0.5
            ]
        }
    ],
    "subShaders": [
        {
            "tags": {
                "Queue": "Transparent",
                "RenderType": "Transparent"
            },
            "passes": [
                {
                    "name": "UNLIT",
                    "tags": {
                        "LIGHTMODE": "ALWAYS"
                    },
                    "blend": {
                        "src": 5,
                        "dst": 10
                    },
                    "zWrite": 0,
                    "cull": 0,
                    "program": "UnlitTransparent.glsl"
                }
            ]
        }
    ]
}
