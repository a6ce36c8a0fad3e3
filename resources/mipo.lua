-- mipo: string, table and file helpers for Lua plugins.
--
--   local mipo = require "mipo"
--   ("a,b,,c"):split(",")                        --> {"a", "b", "", "c"}
--   mipo.table.map({1, 2}, function(v) return v * 2 end)  --> {2, 4}
--   mipo.file.write("notes.txt", "hello")        --> true
--
-- Loading it also puts the string functions into the string library (so that they work as methods
-- of strings) and the table functions, with table.kfilter, into the table library.
--
-- Every function checks its arguments with assert; the message names the function and the argument,
-- for example "string.split: s must not be nil" or "table.slice: start must be a number".

local mipo = { _VERSION = "2.0.0" }

local function not_nil(value, name)
  assert(value ~= nil, name .. " must not be nil")
end

local function of_type(value, kind, name)
  assert(type(value) == kind, name .. " must be a " .. kind)
end

-------------------------------------------------------------------------------
-- Strings
-------------------------------------------------------------------------------

local strings = {}

--- The pieces of `s` between the plain occurrences of `sep`, empty ones kept; without a separator
--- (nil or ""), the characters of `s`.
function strings.split(s, sep)
  not_nil(s, "string.split: s")
  local pieces = {}
  if sep == nil or sep == "" then
    for index = 1, string.len(s) do
      pieces[index] = string.sub(s, index, index)
    end
    return pieces
  end
  local start = 1
  while true do
    local first, last = string.find(s, sep, start, true)
    if first == nil then
      pieces[#pieces + 1] = string.sub(s, start)
      return pieces
    end
    pieces[#pieces + 1] = string.sub(s, start, first - 1)
    start = last + 1
  end
end

--- `s` without leading white space.
function strings.ltrim(s)
  not_nil(s, "string.ltrim: s")
  return string.sub(s, string.find(s, "%S") or string.len(s) + 1)
end

--- `s` without trailing white space.
function strings.rtrim(s)
  not_nil(s, "string.rtrim: s")
  local last = string.len(s)
  while last > 0 and string.find(s, "^%s", last) do
    last = last - 1
  end
  return string.sub(s, 1, last)
end

--- `s` without leading and trailing white space.
function strings.trim(s)
  not_nil(s, "string.trim: s")
  return strings.ltrim(strings.rtrim(s))
end

--- `s` with every character that has a meaning in a Lua pattern escaped with '%' (NUL too), so that
--- the result matches `s` as plain text.
function strings.escapep(s)
  not_nil(s, "string.escape: s")
  return (string.gsub(s, "[%%%^%$%(%)%.%[%]%*%+%-%?\0]", "%%%0"))
end

--- `s` with every plain occurrence of `pattern` replaced by `replacement`, which is read as gsub reads
--- a replacement text ("%%" for a percent sign, "%0" for the match).
function strings.replace(s, pattern, replacement)
  not_nil(s, "string.replace: s")
  not_nil(pattern, "string.replace: pattern")
  not_nil(replacement, "string.replace: replacement")
  return (string.gsub(s, strings.escapep(pattern), replacement))
end

--- A number as at least eight lower-case hexadecimal digits; a string as two digits per byte.
function strings.tohex(s)
  not_nil(s, "string.hex: s")
  if type(s) == "number" then
    return string.format("%08.8x", s)
  end
  return (string.gsub(s, ".", function(character)
    return string.format("%02x", string.byte(character))
  end))
end

--- Each pair of hexadecimal digits of `s` as the byte of that value; a last single character is kept.
function strings.fromhex(s)
  not_nil(s, "string.fromhex: s")
  return (string.gsub(s, "..", function(pair)
    return string.char(tonumber(pair, 16))
  end))
end

--- Whether `s` begins with `start`.
function strings.startswith(s, start)
  not_nil(s, "string.startswith: s")
  not_nil(start, "string.startswith: start")
  return string.sub(s, 1, string.len(start)) == start
end

--- Whether `s` ends with `ending` (always, for the empty ending).
function strings.endswith(s, ending)
  not_nil(s, "string.endswith: s")
  not_nil(ending, "string.endswith: ending")
  return ending == "" or string.sub(s, -string.len(ending)) == ending
end

--- `s` with each {key} replaced by t[key] (a string or a number), or removed when t has no such key.
function strings.template(s, t)
  not_nil(s, "string.template: s")
  not_nil(t, "string.template: t")
  return (string.gsub(s, "{(.-)}", function(key)
    local value = t[key]
    if value == nil or value == false then
      return ""
    end
    return value
  end))
end

--- Whether `substring` occurs in `s` as plain text.
function strings.includes(s, substring)
  not_nil(s, "string.includes: s")
  not_nil(substring, "string.includes: substring")
  return string.find(s, substring, 1, true) ~= nil
end

-------------------------------------------------------------------------------
-- Tables
-------------------------------------------------------------------------------

local tables = {}

local function deep_copy(t)
  local copy = {}
  for key, value in pairs(t) do
    if type(value) == "table" then
      value = deep_copy(value)
    end
    copy[key] = value
  end
  return setmetatable(copy, getmetatable(t))
end

--- A deep copy of `t`: nested tables are copied, keys are not, and every copy shares the metatable of
--- the table it copies. A table that contains itself cannot be copied.
function tables.copy(t)
  of_type(t, "table", "table.copy: t")
  return deep_copy(t)
end

--- The first index i of t's sequence with t[i] == value, or nothing.
function tables.indexof(t, value)
  of_type(t, "table", "table.indexof: t")
  for index, element in ipairs(t) do
    if element == value then
      return index
    end
  end
end

--- A table that maps each value of `t` to its key.
function tables.flip(t)
  of_type(t, "table", "table.flip: t")
  local flipped = {}
  for key, value in pairs(t) do
    flipped[value] = key
  end
  return flipped
end

--- The first value v of `t` (in pairs order) for which f(v, k) is true, or nothing.
function tables.find(t, f)
  of_type(t, "table", "table.find: t")
  of_type(f, "function", "table.find: f")
  for key, value in pairs(t) do
    if f(value, key) then
      return value
    end
  end
end

--- The keys of `t`, in pairs order.
function tables.keys(t)
  of_type(t, "table", "table.keys: t")
  local keys = {}
  for key in pairs(t) do
    keys[#keys + 1] = key
  end
  return keys
end

--- The values of `t`, in pairs order.
function tables.values(t)
  of_type(t, "table", "table.values: t")
  local values = {}
  for _, value in pairs(t) do
    values[#values + 1] = value
  end
  return values
end

--- The values v of `t` for which f(v, k) is true, numbered from 1.
function tables.filter(t, f)
  of_type(t, "table", "table.filter: t")
  of_type(f, "function", "table.filter: f")
  local kept = {}
  for key, value in pairs(t) do
    if f(value, key) then
      kept[#kept + 1] = value
    end
  end
  return kept
end

--- The entries of `t` for which f(v, k) is true, under their own keys.
local function kfilter(t, f)
  of_type(t, "table", "table.kfilter: t")
  of_type(f, "function", "table.kfilter: f")
  local kept = {}
  for key, value in pairs(t) do
    if f(value, key) then
      kept[key] = value
    end
  end
  return kept
end

--- A table with the keys of `t` and the values f(v, k).
function tables.map(t, f)
  of_type(t, "table", "table.map: t")
  of_type(f, "function", "table.map: f")
  local mapped = {}
  for key, value in pairs(t) do
    mapped[key] = f(value, key)
  end
  return mapped
end

--- One table with the entries of all the tables given (up to the first nil), later ones winning.
function tables.merge(...)
  local merged = {}
  for _, t in ipairs({ ... }) do
    for key, value in pairs(t) do
      merged[key] = value
    end
  end
  return merged
end

--- t[#t] down to t[1].
function tables.reverse(t)
  of_type(t, "table", "table.reverse: t")
  local reversed = {}
  local count = 0
  for index = #t, 1, -1 do
    count = count + 1
    reversed[count] = t[index]
  end
  return reversed
end

--- t[start] up to t[stop] (to the end of the sequence without `stop`), nil elements left out.
function tables.slice(t, start, stop)
  of_type(t, "table", "table.slice: t")
  of_type(start, "number", "table.slice: start")
  if stop ~= nil then
    of_type(stop, "number", "table.slice: stop")
  end
  local slice = {}
  for index = start, stop or #t do
    slice[#slice + 1] = t[index]
  end
  return slice
end

--- The sequence of `t` cut into slices of `size` elements, the last one shorter.
function tables.chunks(t, size)
  of_type(t, "table", "table.chunks: t")
  of_type(size, "number", "table.chunks: size")
  local chunks = {}
  for start = 1, #t, size do
    chunks[#chunks + 1] = tables.slice(t, start, start + size - 1)
  end
  return chunks
end

-------------------------------------------------------------------------------
-- Files
-------------------------------------------------------------------------------

local files = {}

-- Byte values are written and read in pieces, which keep table.unpack and string.byte within the
-- number of values that Lua can pass at once.
local piece_size = 4096

local function with_file(path, mode, use)
  local file = io.open(path, mode)
  if file == nil then
    return nil
  end
  local result = use(file)
  file:close()
  return result
end

--- The whole file as text, or nothing when it cannot be opened.
function files.read(path)
  not_nil(path, "file.read: path")
  return with_file(path, "r", function(file) return file:read("a") end)
end

local function put(path, mode, content)
  return with_file(path, mode, function(file)
    file:write(content)
    return true
  end) or false
end

--- Writes `content` into the file (replacing it); false when it cannot be opened.
function files.write(path, content)
  not_nil(path, "file.write: path")
  not_nil(content, "file.write: content")
  return put(path, "w", content)
end

--- Adds `content` at the end of the file; false when it cannot be opened.
function files.append(path, content)
  not_nil(path, "file.append: path")
  not_nil(content, "file.append: content")
  return put(path, "a", content)
end

--- Whether the file can be opened for reading.
function files.exists(path)
  not_nil(path, "file.exists: path")
  return with_file(path, "r", function() return true end) or false
end

--- Removes the file: what os.remove gives.
function files.remove(path)
  not_nil(path, "file.remove: path")
  return os.remove(path)
end

--- Writes the bytes of the array `bytes` (numbers 0 to 255) into the file; false when it cannot be opened.
function files.frombytes(path, bytes)
  not_nil(path, "file.frombytes: path")
  not_nil(bytes, "file.frombytes: bytes")
  return with_file(path, "wb", function(file)
    for first = 1, #bytes, piece_size do
      file:write(string.char(table.unpack(bytes, first, math.min(first + piece_size - 1, #bytes))))
    end
    return true
  end) or false
end

--- The byte values of the whole file, or nothing when it cannot be opened.
function files.tobytes(path)
  not_nil(path, "file.tobytes: path")
  local content = with_file(path, "rb", function(file) return file:read("a") end)
  if content == nil then
    return nil
  end
  local bytes = {}
  for first = 1, #content, piece_size do
    local piece = { string.byte(content, first, first + piece_size - 1) }
    table.move(piece, 1, #piece, first, bytes)
  end
  return bytes
end

-------------------------------------------------------------------------------
-- Values
-------------------------------------------------------------------------------

--- Whether `v` means yes: true, "true", 1 or "1".
function mipo.bool(v)
  not_nil(v, "bool: v")
  return v == true or v == "true" or v == 1 or v == "1"
end

mipo.string = strings
mipo.table = tables
mipo.file = files

for name, f in pairs(strings) do
  string[name] = f
end
for name, f in pairs(tables) do
  table[name] = f
end
table.kfilter = kfilter

return mipo
