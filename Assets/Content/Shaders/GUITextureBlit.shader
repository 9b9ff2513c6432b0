{"name": "Hidden/Internal-GUITextureBlit"}
