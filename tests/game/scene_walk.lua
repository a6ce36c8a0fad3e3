-- A Lua plugin that walks a scene of the game through the proxies of the engine records: the player, the
-- body it controls, the vehicle the body sits in and the weapons it carries. It writes what it sees into
-- its log, and changes one thing that the game must see.

function PluginMetadata()
    return {name = "SceneWalk", author = "The Vornelt tests", version = "1.0.0", targetApi = "1.0.0",
            reloadable = false}
end

local log

function PluginInit()
    log = Vornelt.logger.createLogger("SceneWalk")
    log:setFile("walk.txt", false)
    return true
end

function PluginLoad()
end

-- An object as the game lists its objects.
local function describe(handle, object)
    local position = object.position
    local seat = -1
    if object.type == "biped" or object.type == "vehicle" then
        seat = object.vehicleSeatId
    end
    return string.format("object 0x%08X: %s at (%.2f, %.2f, %.2f), health %.2f, parent 0x%08X, seat %d", handle,
        object.type, position.x, position.y, position.z, object.vitals.health, object.parentObject.handle, seat)
end

-- player: the player's proxy; objects: the proxy of every object by its handle. The lines of the walk.
function WalkScene(player, objects)
    local lines = {}
    local function say(line)
        lines[#lines + 1] = line
        log:info("{}", line)
    end
    local body_handle = player.objectHandle.handle
    say(string.format('player 0x%04X%04X "%s" controls object 0x%08X', player.playerId, player.localHandle,
        player.name, body_handle))
    local body = objects[body_handle]
    say(describe(body_handle, body))
    local vehicle = objects[body.parentObject.handle]
    say(describe(body.parentObject.handle, vehicle))
    local handles = {}
    for handle in pairs(objects) do
        handles[#handles + 1] = handle
    end
    table.sort(handles)
    for _, handle in ipairs(handles) do
        local object = objects[handle]
        if object.parentObject.handle == body_handle then
            say(describe(handle, object))
            say(string.format("  a %s of tag 0x%08X, heat %.2f, %s", object.type, object.tagHandle.handle,
                object.heat, object.weaponState))
        end
    end
    -- The game sees what a plugin writes.
    vehicle.vitals.health = 0.25
    return table.concat(lines, "\n")
end
