-- json: JSON text from Lua values and Lua values from JSON text.
--
--   local json = require "json"
--   json.encode({name = "bloodgulch", teams = {"red", "blue"}})  --> {"name":"bloodgulch","teams":["red","blue"]}
--   json.decode('[1, 2.5, "x", true, null]')                     --> {1, 2.5, "x", true} (null is nil)
--
-- A table is a JSON array when its keys are exactly 1 to n (an empty table is the empty array) and a
-- JSON object when all its keys are strings. Both functions raise an error for what has no JSON form
-- or is not JSON: cycles, tables with other keys, NaN and infinities, functions and other values; text
-- with bad syntax, bad escapes or anything after the value. Decoding errors tell where the text went
-- wrong ("... at line L col C").

local json = { _version = "0.1.2" }

-------------------------------------------------------------------------------
-- Encoding
-------------------------------------------------------------------------------

local short_escapes = {
  ['"'] = '\\"', ["\\"] = "\\\\", ["\b"] = "\\b", ["\f"] = "\\f",
  ["\n"] = "\\n", ["\r"] = "\\r", ["\t"] = "\\t",
}

local function escape_character(character)
  return short_escapes[character] or string.format("\\u%04x", character:byte())
end

local function encode_string(text)
  return '"' .. text:gsub('[%c"\\]', escape_character) .. '"'
end

local function encode_number(number)
  if number ~= number or number == math.huge or number == -math.huge then
    error("unexpected number value '" .. tostring(number) .. "'")
  end
  if math.type(number) == "integer" then
    return string.format("%d", number)
  end
  return string.format("%.14g", number)
end

local encode_value

-- `open` holds the tables being encoded around this one: meeting one of them again is a cycle.
local function encode_table(value, open)
  if open[value] then
    error("circular reference")
  end
  open[value] = true
  local parts = {}
  if rawget(value, 1) ~= nil or next(value) == nil then
    local count = 0
    for key in pairs(value) do
      if type(key) ~= "number" then
        error("invalid table: mixed or invalid key types")
      end
      count = count + 1
    end
    if count ~= #value then
      error("invalid table: sparse array")
    end
    for index = 1, count do
      parts[index] = encode_value(value[index], open)
    end
    open[value] = nil
    return "[" .. table.concat(parts, ",") .. "]"
  end
  for key, member in pairs(value) do
    if type(key) ~= "string" then
      error("invalid table: mixed or invalid key types")
    end
    parts[#parts + 1] = encode_string(key) .. ":" .. encode_value(member, open)
  end
  open[value] = nil
  return "{" .. table.concat(parts, ",") .. "}"
end

local encoders = {
  ["nil"] = function() return "null" end,
  boolean = tostring,
  number = encode_number,
  string = encode_string,
  table = encode_table,
}

encode_value = function(value, open)
  local encoder = encoders[type(value)]
  if encoder == nil then
    error("unexpected type '" .. type(value) .. "'")
  end
  return encoder(value, open)
end

--- The JSON text of `value`.
function json.encode(value)
  return (encode_value(value, {}))
end

-------------------------------------------------------------------------------
-- Decoding
-------------------------------------------------------------------------------

local function decode_error(text, position, message)
  local line, line_start = 1, 1
  for newline in text:sub(1, position - 1):gmatch("()\n") do
    line, line_start = line + 1, newline + 1
  end
  error(string.format("%s at line %d col %d", message, line, position - line_start + 1))
end

-- The position of the first character at or after `position` that is not white space.
local function skip_space(text, position)
  return text:find("[^ \t\r\n]", position) or #text + 1
end

-- The end (exclusive) of a bare word (a number or a literal) that begins at `position`.
local function word_end(text, position)
  return text:find("[ \t\r\n,%]}]", position) or #text + 1
end

local escaped_characters = {
  ['"'] = '"', ["\\"] = "\\", ["/"] = "/", b = "\b", f = "\f", n = "\n", r = "\r", t = "\t",
}

-- The code point of the \u escape at `position` (the backslash), and the position after it: a high
-- surrogate must be followed by the escape of a low one, and the pair gives one code point.
local function unicode_escape(text, position)
  local hex = text:match("^\\u(%x%x%x%x)", position)
  if hex == nil then
    decode_error(text, position, "invalid unicode escape in string")
  end
  local code = tonumber(hex, 16)
  if code >= 0xDC00 and code <= 0xDFFF then
    decode_error(text, position, "invalid unicode escape in string")
  end
  if code < 0xD800 or code > 0xDBFF then
    return code, position + 6
  end
  local low = text:match("^\\u(%x%x%x%x)", position + 6)
  low = low and tonumber(low, 16)
  if low == nil or low < 0xDC00 or low > 0xDFFF then
    decode_error(text, position, "invalid unicode escape in string")
  end
  return 0x10000 + (code - 0xD800) * 0x400 + (low - 0xDC00), position + 12
end

local function decode_string(text, start)
  local parts = {}
  local position = start + 1
  while true do
    local special = text:find('["\\\0-\31]', position)
    if special == nil then
      decode_error(text, start, "expected closing quote for string")
    end
    parts[#parts + 1] = text:sub(position, special - 1)
    local character = text:sub(special, special)
    if character == '"' then
      return table.concat(parts), special + 1
    elseif character ~= "\\" then
      decode_error(text, special, "control character in string")
    end
    local escape = text:sub(special + 1, special + 1)
    if escape == "u" then
      local code
      code, position = unicode_escape(text, special)
      parts[#parts + 1] = utf8.char(code)
    elseif escaped_characters[escape] then
      parts[#parts + 1] = escaped_characters[escape]
      position = special + 2
    elseif escape == "" then
      decode_error(text, start, "expected closing quote for string")
    else
      decode_error(text, special, "invalid escape char '" .. escape .. "' in string")
    end
  end
end

-- Whether `word` is a number as JSON writes it: an optional minus, an integer part without leading
-- zeros, an optional fraction and an optional exponent.
local function is_json_number(word)
  local rest = word:match("^-?0(.*)$") or word:match("^-?[1-9]%d*(.*)$")
  if rest == nil then
    return false
  end
  rest = rest:match("^%.%d+(.*)$") or rest
  rest = rest:match("^[eE][-+]?%d+(.*)$") or rest
  return rest == ""
end

local function decode_number(text, start)
  local stop = word_end(text, start)
  local word = text:sub(start, stop - 1)
  if not is_json_number(word) then
    decode_error(text, start, "invalid number '" .. word .. "'")
  end
  return tonumber(word), stop
end

local literals = { ["true"] = true, ["false"] = false }

local function decode_literal(text, start)
  local stop = word_end(text, start)
  local word = text:sub(start, stop - 1)
  if literals[word] == nil and word ~= "null" then
    decode_error(text, start, "invalid literal '" .. word .. "'")
  end
  return literals[word], stop
end

local decode_value

local function decode_array(text, start)
  local array, count = {}, 0
  local position = skip_space(text, start + 1)
  if text:sub(position, position) == "]" then
    return array, position + 1
  end
  while true do
    local value
    value, position = decode_value(text, position)
    count = count + 1
    array[count] = value
    position = skip_space(text, position)
    local delimiter = text:sub(position, position)
    if delimiter == "]" then
      return array, position + 1
    elseif delimiter ~= "," then
      decode_error(text, position, "expected ']' or ','")
    end
    position = skip_space(text, position + 1)
  end
end

local function decode_object(text, start)
  local object = {}
  local position = skip_space(text, start + 1)
  if text:sub(position, position) == "}" then
    return object, position + 1
  end
  while true do
    if text:sub(position, position) ~= '"' then
      decode_error(text, position, "expected string for key")
    end
    local key
    key, position = decode_string(text, position)
    position = skip_space(text, position)
    if text:sub(position, position) ~= ":" then
      decode_error(text, position, "expected ':' after key")
    end
    position = skip_space(text, position + 1)
    object[key], position = decode_value(text, position)
    position = skip_space(text, position)
    local delimiter = text:sub(position, position)
    if delimiter == "}" then
      return object, position + 1
    elseif delimiter ~= "," then
      decode_error(text, position, "expected '}' or ','")
    end
    position = skip_space(text, position + 1)
  end
end

local decoders = {
  ['"'] = decode_string, ["["] = decode_array, ["{"] = decode_object,
  ["-"] = decode_number, t = decode_literal, f = decode_literal, n = decode_literal,
}
for digit = 0, 9 do
  decoders[tostring(digit)] = decode_number
end

-- The value that begins at `position` (no white space there) and the position after it.
decode_value = function(text, position)
  local character = text:sub(position, position)
  local decoder = decoders[character]
  if decoder == nil then
    decode_error(text, position, "unexpected character '" .. character .. "'")
  end
  return decoder(text, position)
end

--- The Lua value of the JSON text `text`.
function json.decode(text)
  if type(text) ~= "string" then
    error("expected argument of type string, got " .. type(text))
  end
  local value, position = decode_value(text, skip_space(text, 1))
  position = skip_space(text, position)
  if position <= #text then
    decode_error(text, position, "trailing garbage")
  end
  return value
end

return json
