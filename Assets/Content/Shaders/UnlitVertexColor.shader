{
    "name": "Unlit/Vertex Color",
    "properties": [],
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
                    "program": "UnlitVertexColor.glsl"
                }
            ]
        }
    ]
}
