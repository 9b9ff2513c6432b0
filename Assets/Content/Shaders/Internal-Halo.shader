{
    "name": "Hidden/Internal-Halo",
    "properties": [
        {
            "name": "_HaloFalloff",
            "description": "Halo falloff",
            "kind": "texture",
            "default": "white",
            "dimension": "2D"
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
                    "name": "HALO",
                    "blend": {
                        "src": 1,
                        "dst": 1
                    },
                    "zWrite": 0,
                    "cull": 0,
                    "lighting": false,
                    "program": "Internal-HaloAndFlare.glsl"
                }
            ]
        }
    ]
}
