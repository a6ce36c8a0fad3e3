-- inspect: a readable text of any Lua value, for logs and debugging.
--
--   local inspect = require "inspect"
--   inspect({1, 2, name = "x"})            --> { 1, 2,\n  name = "x"\n}
--   inspect(value, {depth = 2, newline = " ", indent = ""})
--
-- Options:
--   depth    how many levels of tables are shown; deeper tables print as {...} (default: all)
--   newline  the text that ends a line (default "\n")
--   indent   the text of one level of indentation (default two blanks)
--   process  function(item, path): called for the value, every key, value and metatable inside it
--            before anything is printed; its result is printed in the item's place, and an entry whose
--            key or value it turns into nil is left out. `path` lists the keys from the root; the
--            path of a key ends with inspect.KEY, that of a metatable with inspect.METATABLE.
--
-- Keys come in a fixed order: numbers, booleans, strings, tables, functions, userdata, threads, with
-- numbers and strings in their own order. A table found more than once is marked <n> where it is
-- printed first and printed as <table n> everywhere else, so that cycles end; functions, userdata and
-- threads print as <function n> and so on, numbered in the order in which they are met.

local inspect = { _VERSION = "inspect.lua 3.1.0" }

local function marker(name)
  return setmetatable({}, { __tostring = function() return name end })
end

inspect.KEY = marker("inspect.KEY")
inspect.METATABLE = marker("inspect.METATABLE")

-------------------------------------------------------------------------------
-- Texts of strings and keys
-------------------------------------------------------------------------------

local control_escapes = {
  ["\a"] = "\\a", ["\b"] = "\\b", ["\f"] = "\\f", ["\n"] = "\\n",
  ["\r"] = "\\r", ["\t"] = "\\t", ["\v"] = "\\v",
}

-- A control character without a letter escape is written as its decimal code; before a digit the
-- code takes three digits, so that the digit cannot be read as part of it.
local function escape_control(character, next_character)
  local escape = control_escapes[character]
  if escape == nil then
    local format = next_character:match("^%d") and "\\%03d" or "\\%d"
    escape = string.format(format, character:byte())
  end
  return escape .. next_character
end

local function quote(text)
  text = text:gsub("\\", "\\\\"):gsub("([\0-\31])(%d?)", escape_control)
  if text:find('"', 1, true) and not text:find("'", 1, true) then
    return "'" .. text .. "'"
  end
  return '"' .. text:gsub('"', '\\"') .. '"'
end

local function is_identifier(key)
  return type(key) == "string" and key:match("^[_%a][_%a%d]*$") ~= nil
end

-------------------------------------------------------------------------------
-- Key order
-------------------------------------------------------------------------------

local type_order = {
  number = 1, boolean = 2, string = 3, table = 4, ["function"] = 5, userdata = 6, thread = 7,
}

local function key_before(a, b)
  local type_a, type_b = type(a), type(b)
  if type_a == type_b and (type_a == "number" or type_a == "string") then
    return a < b
  end
  local order_a, order_b = type_order[type_a], type_order[type_b]
  if order_a and order_b then
    return order_a < order_b
  elseif order_a or order_b then
    return order_a ~= nil
  end
  return type_a < type_b
end

-- How many of t[1], t[2], ... there are before the first nil.
local function sequence_length(t)
  local length = 0
  while rawget(t, length + 1) ~= nil do
    length = length + 1
  end
  return length
end

-- The keys of t that are not part of its sequence, in key order.
local function other_keys(t, length)
  local keys = {}
  for key in next, t do
    if not (math.type(key) == "integer" and key >= 1 and key <= length) then
      keys[#keys + 1] = key
    end
  end
  table.sort(keys, key_before)
  return keys
end

-------------------------------------------------------------------------------
-- The process option
-------------------------------------------------------------------------------

local function extended(path, ...)
  local result = { table.unpack(path) }
  for index = 1, select("#", ...) do
    result[#result + 1] = select(index, ...)
  end
  return result
end

-- The value that `process` makes of `item` and of everything inside it. A table is replaced by a new
-- one, made once per original table (`made`), so that shared tables and cycles stay what they were.
local function processed(process, item, path, made)
  if item == nil then
    return nil
  end
  if made[item] ~= nil then
    return made[item]
  end
  local result = process(item, path)
  if type(result) ~= "table" then
    return result
  end
  local copy = {}
  made[item] = copy
  for key, value in next, result do
    local new_key = processed(process, key, extended(path, key, inspect.KEY), made)
    if new_key ~= nil then
      copy[new_key] = processed(process, value, extended(path, new_key), made)
    end
  end
  local metatable = processed(process, getmetatable(result), extended(path, inspect.METATABLE), made)
  if type(metatable) == "table" then
    setmetatable(copy, metatable)
  end
  return copy
end

-------------------------------------------------------------------------------
-- Printing
-------------------------------------------------------------------------------

-- How often each table is reached from the root, through keys, values and metatables; a table reached
-- more than once gets a number.
local function count_references(value, counts)
  if type(value) ~= "table" then
    return
  end
  counts[value] = (counts[value] or 0) + 1
  if counts[value] > 1 then
    return
  end
  for key, member in next, value do
    count_references(key, counts)
    count_references(member, counts)
  end
  count_references(getmetatable(value), counts)
end

local Printer = {}
Printer.__index = Printer

function Printer:write(...)
  local output = self.output
  for index = 1, select("#", ...) do
    output[#output + 1] = select(index, ...)
  end
end

function Printer:number_of(value)
  local number = self.numbers[value]
  if number == nil then
    local kind = type(value)
    number = (self.last_numbers[kind] or 0) + 1
    self.last_numbers[kind] = number
    self.numbers[value] = number
  end
  return tostring(number)
end

function Printer:new_line()
  self:write(self.newline, string.rep(self.indent, self.level))
end

function Printer:key(key)
  if is_identifier(key) then
    self:write(key)
  else
    self:write("[")
    self:value(key)
    self:write("]")
  end
end

function Printer:table(t)
  if t == inspect.KEY or t == inspect.METATABLE then
    self:write(tostring(t))
    return
  elseif self.numbers[t] ~= nil then
    self:write("<table ", self:number_of(t), ">")
    return
  elseif self.level >= self.depth then
    self:write("{...}")
    return
  end
  if self.references[t] > 1 then
    self:write("<", self:number_of(t), ">")
  end
  local length = sequence_length(t)
  local keys = other_keys(t, length)
  local metatable = getmetatable(t)
  local has_metatable = type(metatable) == "table"

  self:write("{")
  self.level = self.level + 1
  for index = 1, length do
    self:write(index > 1 and ", " or " ")
    self:value(t[index])
  end
  for index, key in ipairs(keys) do
    if length > 0 or index > 1 then
      self:write(",")
    end
    self:new_line()
    self:key(key)
    self:write(" = ")
    self:value(t[key])
  end
  if has_metatable then
    if length > 0 or #keys > 0 then
      self:write(",")
    end
    self:new_line()
    self:write("<metatable> = ")
    self:value(metatable)
  end
  self.level = self.level - 1

  if #keys > 0 or has_metatable then
    self:new_line()
  elseif length > 0 then
    self:write(" ")
  end
  self:write("}")
end

function Printer:value(value)
  local kind = type(value)
  if kind == "string" then
    self:write(quote(value))
  elseif kind == "number" or kind == "boolean" or kind == "nil" then
    self:write(tostring(value))
  elseif kind == "table" then
    self:table(value)
  else
    self:write("<", kind, " ", self:number_of(value), ">")
  end
end

--- The readable text of `value`; see the top of this file for the options.
function inspect.inspect(value, options)
  options = options or {}
  if options.process then
    value = processed(options.process, value, {}, {})
  end
  local references = {}
  count_references(value, references)
  local printer = setmetatable({
    depth = options.depth or math.huge,
    newline = options.newline or "\n",
    indent = options.indent or "  ",
    level = 0,
    output = {},
    numbers = {},
    last_numbers = {},
    references = references,
  }, Printer)
  printer:value(value)
  return table.concat(printer.output)
end

setmetatable(inspect, {
  __call = function(_, value, options)
    return inspect.inspect(value, options)
  end,
})

return inspect
