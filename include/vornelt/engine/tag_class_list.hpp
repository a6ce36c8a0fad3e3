// The game's tag classes: every class code with its one name, in the order of their codes.
//
// VORNELT_TAG_CLASSES(X) calls X(IDENTIFIER, "code", "name") once per class; the enumeration
// TagClassInt and the name conversions are made from it.
#pragma once

// clang-format off
#define VORNELT_TAG_CLASSES(X) \
    X(UI_WIDGET_DEFINITION, "DeLa", "ui_widget_definition") \
    X(UI_WIDGET_COLLECTION, "Soul", "ui_widget_collection") \
    X(ACTOR, "actr", "actor") \
    X(ACTOR_VARIANT, "actv", "actor_variant") \
    X(ANTENNA, "ant!", "antenna") \
    X(MODEL_ANIMATIONS, "antr", "model_animations") \
    X(BIPED, "bipd", "biped") \
    X(BITMAP, "bitm", "bitmap") \
    X(SPHEROID, "boom", "spheroid") \
    X(CONTINUOUS_DAMAGE_EFFECT, "cdmg", "continuous_damage_effect") \
    X(MODEL_COLLISION_GEOMETRY, "coll", "model_collision_geometry") \
    X(COLOR_TABLE, "colo", "color_table") \
    X(CONTRAIL, "cont", "contrail") \
    X(DEVICE_CONTROL, "ctrl", "device_control") \
    X(DECAL, "deca", "decal") \
    X(INPUT_DEVICE_DEFAULTS, "devc", "input_device_defaults") \
    X(DEVICE, "devi", "device") \
    X(DETAIL_OBJECT_COLLECTION, "dobc", "detail_object_collection") \
    X(EFFECT, "effe", "effect") \
    X(LIGHTNING, "elec", "lightning") \
    X(EQUIPMENT, "eqip", "equipment") \
    X(FLAG, "flag", "flag") \
    X(FOG, "fog ", "fog") \
    X(FONT, "font", "font") \
    X(MATERIAL_EFFECTS, "foot", "material_effects") \
    X(GARBAGE, "garb", "garbage") \
    X(GLOW, "glw!", "glow") \
    X(GRENADE_HUD_INTERFACE, "grhi", "grenade_hud_interface") \
    X(HUD_MESSAGE_TEXT, "hmt ", "hud_message_text") \
    X(HUD_NUMBER, "hud#", "hud_number") \
    X(HUD_GLOBALS, "hudg", "hud_globals") \
    X(ITEM, "item", "item") \
    X(ITEM_COLLECTION, "itmc", "item_collection") \
    X(DAMAGE_EFFECT, "jpt!", "damage_effect") \
    X(LENS_FLARE, "lens", "lens_flare") \
    X(DEVICE_LIGHT_FIXTURE, "lifi", "device_light_fixture") \
    X(LIGHT, "ligh", "light") \
    X(SOUND_LOOPING, "lsnd", "sound_looping") \
    X(DEVICE_MACHINE, "mach", "device_machine") \
    X(GLOBALS, "matg", "globals") \
    X(METER, "metr", "meter") \
    X(LIGHT_VOLUME, "mgs2", "light_volume") \
    X(GBXMODEL, "mod2", "gbxmodel") \
    X(MODEL, "mode", "model") \
    X(MULTIPLAYER_SCENARIO_DESCRIPTION, "mply", "multiplayer_scenario_description") \
    X(PREFERENCES_NETWORK_GAME, "ngpr", "preferences_network_game") \
    X(OBJECT, "obje", "object") \
    X(PARTICLE, "part", "particle") \
    X(PARTICLE_SYSTEM, "pctl", "particle_system") \
    X(PHYSICS, "phys", "physics") \
    X(PLACEHOLDER, "plac", "placeholder") \
    X(POINT_PHYSICS, "pphy", "point_physics") \
    X(PROJECTILE, "proj", "projectile") \
    X(WEATHER, "rain", "weather") \
    X(SCENARIO_STRUCTURE_BSP, "sbsp", "scenario_structure_bsp") \
    X(SCENERY, "scen", "scenery") \
    X(SHADER_TRANSPARENT_CHICAGO_EXTENDED, "scex", "shader_transparent_chicago_extended") \
    X(SHADER_TRANSPARENT_CHICAGO, "schi", "shader_transparent_chicago") \
    X(SCENARIO, "scnr", "scenario") \
    X(SHADER_ENVIRONMENT, "senv", "shader_environment") \
    X(TRANSPARENT_GLASS, "sgla", "transparent_glass") \
    X(SHADER, "shdr", "shader") \
    X(SKY, "sky ", "sky") \
    X(SHADER_TRANSPARENT_METER, "smet", "shader_transparent_meter") \
    X(SOUND, "snd!", "sound") \
    X(SOUND_ENVIRONMENT, "snde", "sound_environment") \
    X(SHADER_MODEL, "soso", "shader_model") \
    X(SHADER_TRANSPARENT_GENERIC, "sotr", "shader_transparent_generic") \
    X(SHADER_TRANSPARENT_PLASMA, "spla", "shader_transparent_plasma") \
    X(SOUND_SCENERY, "ssce", "sound_scenery") \
    X(STRING_LIST, "str#", "string_list") \
    X(SHADER_TRANSPARENT_WATER, "swat", "shader_transparent_water") \
    X(TAG_COLLECTION, "tagc", "tag_collection") \
    X(CAMERA_TRACK, "trak", "camera_track") \
    X(UNIT_DIALOGUE, "udlg", "unit_dialogue") \
    X(UNIT_HUD_INTERFACE, "unhi", "unit_hud_interface") \
    X(UNIT, "unit", "unit") \
    X(UNICODE_STRING_LIST, "ustr", "unicode_string_list") \
    X(VIRTUAL_KEYBOARD, "vcky", "virtual_keyboard") \
    X(VEHICLE, "vehi", "vehicle") \
    X(WEAPON, "weap", "weapon") \
    X(WIND, "wind", "wind") \
    X(WEAPON_HUD_INTERFACE, "wphi", "weapon_hud_interface")
// clang-format on
