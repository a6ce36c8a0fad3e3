-- Greeter: an example Lua plugin.
--
-- It keeps a log of its own in its data directory (plugins/lua_Greeter/greeter.log), counts the game's
-- ticks, and offers the console commands "greeter_greet <name> [times]", which also greets on the
-- screen with a subtitle, and "greeter_weapon <tag path> [zoom levels]", which reads a weapon tag of the
-- loaded map, and can change it, through its tag data. On the game client it has the framework import a
-- plasma rifle from the map "arsenal" into every map that the game loads.

-- The plugin's description. The framework reads it right after running this file: the name prefixes
-- the plugin's console commands and names its data directory, and targetApi must have the major
-- version 1.
function PluginMetadata()
    return {
        name = "Greeter",
        author = "The Vornelt developers",
        version = "1.0.0",
        targetApi = "1.0.0",
        reloadable = true,
    }
end

local log
local ticks = 0
local tick_handle
local map_load_handle

-- The tag that Greeter brings into every map, from the map file maps\arsenal.map.
local rifle_map = "arsenal"
local rifle_path = "weapons\\plasma rifle\\plasma rifle"

-- Counts the ticks and writes a line every 30 of them (a second of game time).
local function on_tick(event)
    if event.time ~= "after" then
        return
    end
    ticks = ticks + 1
    if ticks % 30 == 0 then
        log:info("{} ticks so far (game tick {})", ticks, event.args.tickCount)
    end
end

-- After each map load (on the thread that loads the map, while the loading screen shows): where the
-- imported rifle landed in the loaded map's tags.
local function on_map_load(event)
    if event.time ~= "after" then
        return
    end
    local rifle = Vornelt.features.getImportedTag(rifle_map, rifle_path, "weapon")
    if rifle ~= nil then
        log:info("{} has {} of {} as its tag {}", event.args.mapName, rifle.path, rifle_map, rifle.handle.index)
    else
        log:warning("{} has no plasma rifle of {}", event.args.mapName, rifle_map)
    end
end

-- greeter_greet <name> [times]: the arguments arrive as a table of strings.
local function greet(arguments)
    local times = tonumber(arguments[2] or "1")
    if times == nil or times < 1 or times > 5 then
        log:warning("greet: times must be a number from 1 to 5, not {}", arguments[2])
        return false
    end
    for i = 1, times do
        log:info("Hello, {}! ({}/{})", arguments[1], i, times)
    end
    if Vornelt.output ~= nil then
        -- Client only: for four seconds, in a light green.
        Vornelt.output.addSubtitle("Hello, " .. arguments[1] .. "!", 4000, {red = 0.6, green = 1, blue = 0.6, alpha = 1})
    end
    return true
end

-- greeter_weapon <tag path> [zoom levels]: the path with "/" or "\\" (the console takes "\" as an escape).
-- The tag's data is a proxy of its root structure: indexing it reads the game's tag data, assigning to it
-- writes there, at once. A weapon has its own keys and those of the item and the object it extends.
local function weapon(arguments)
    local path = arguments[1]:gsub("/", "\\")
    local tag = Engine.tag.getTag(path, "weapon")
    if tag == nil then
        log:warning("weapon: no weapon tag {} in this map", path)
        return false
    end
    local data = tag.data
    if arguments[2] ~= nil then
        local levels = math.tointeger(tonumber(arguments[2]))
        if levels == nil then
            log:warning("weapon: zoom levels are a whole number, not {}", arguments[2])
            return false
        end
        data.zoomLevels = levels
    end
    local zoom = data.zoomMagnificationRange
    log:info("{}: \"{}\", {} zoom levels from {}x to {}x, {} magazine(s), secondary trigger {}", tag.path,
        data.label:match("^[^%z]*"), data.zoomLevels, zoom[1], zoom[2], #data.magazines,
        data.secondaryTriggerMode)
    return true
end

-- Start-up (and every reload): the framework's functions work from here on, not in the file's main
-- chunk. Return true for success.
function PluginInit()
    log = Vornelt.logger.createLogger("Greeter")
    log:setFile("greeter.log", false)
    log:info("Greeter initialised")

    tick_handle = Vornelt.event.tick.subscribe(on_tick, "default")
    if Vornelt.features ~= nil then
        -- Client only. The request holds from now on: the rifle is imported at every map load.
        Vornelt.features.importTagFromMap(rifle_map, rifle_path, "weapon")
        map_load_handle = Vornelt.event.mapLoad.subscribe(on_map_load, "default")
    end
    Vornelt.command.registerCommand("greet", "greeter", "Greets someone in the Greeter's log.",
        "<name: string> [times: number]", false, 1, 2, true, true, greet)
    Vornelt.command.registerCommand("weapon", "greeter", "Shows a weapon tag of the loaded map, and sets its zoom levels.",
        "<tag path: string> [zoom levels: number]", false, 1, 2, true, true, weapon)
    return true
end

-- The first tick after PluginInit.
function PluginLoad()
    log:info("Greeter loaded")
end

-- reload_plugins: the framework removes the plugin's commands and closes its state afterwards.
function PluginUnload()
    tick_handle:remove()
    if map_load_handle ~= nil then
        map_load_handle:remove()
    end
    log:info("Greeter unloaded after {} ticks", ticks)
end
