/*
 * Holds one Lua chunk as a string constant; running it in a Lua state defines the global `schema`,
 * while its helpers stay local to the chunk. A call sorts the type names, turns each type's fields
 * into records, adds protocol records if there are some, and returns the whole as one binary
 * string. Each record has the same shape: a 16-bit slot count, the 16-bit slots, then
 * length-prefixed data for the slots that hold zero. Fields and protocols keep the order in which
 * the caller lists them, so fields must be listed by ascending tag, or the core refuses the
 * schema.
 */
#pragma once
// A Lua function `schema{ types = {...}, protocols = {...} }` that writes binary sproto schemas with the
// exact byte layout the schema parser emits, so tests can describe schemas the way the text syntax does.
//
//   schema{ types = { Person = { {'name', 0, 'string'}, {'children', 3, '*Person'} } },
//           protocols = { {'foo', 1, request = 'Q', response = 'Q'}, {'bar', 2, response = 'nil'} } }
//
// Field types: integer, boolean, string, binary, double, integer(p), a type name, *T, *T(key), *T().

namespace skiff::luamods::test {

inline constexpr const char* SPROTO_SCHEMA_BUILDER = R"lua(
    local function u16(v) return string.char(v % 256, math.floor(v / 256)) end
    local function u32(v)
        return string.char(v % 256, math.floor(v / 256) % 256, math.floor(v / 65536) % 256,
                           math.floor(v / 16777216) % 256)
    end
    local function S(v) return u16((v + 1) * 2) end
    local function L(x) return u32(#x) .. x end
    local BUILDIN = { integer = 0, boolean = 1, string = 2, binary = 2, double = 3 }

    function schema(spec)
        local names = {}
        for name in pairs(spec.types or {}) do names[#names + 1] = name end
        table.sort(names)
        local index = {}
        for i, name in ipairs(names) do index[name] = i - 1 end
        local function tagOf(typeName, fieldName)
            for _, f in ipairs(spec.types[typeName]) do
                if f[1] == fieldName then return f[2] end
            end
            error('no field ' .. fieldName .. ' in ' .. typeName)
        end
        local function fieldRecord(f)
            local name, tag, kind = f[1], f[2], f[3]
            local array = kind:sub(1, 1) == '*'
            if array then kind = kind:sub(2) end
            local base, paren = kind:match('^(.-)%((.*)%)$')
            base = base or kind
            local slots = { u16(0) }
            local key, map
            if BUILDIN[base] then
                slots[#slots + 1] = S(BUILDIN[base])
                if base == 'binary' then slots[#slots + 1] = S(1)
                elseif paren then slots[#slots + 1] = S(tonumber(paren))
                else slots[#slots + 1] = u16(1) end
            else
                slots[#slots + 1] = u16(1)
                slots[#slots + 1] = S(assert(index[base], base))
                if paren == '' then
                    local lowest
                    for _, ef in ipairs(spec.types[base]) do lowest = math.min(lowest or ef[2], ef[2]) end
                    key, map = lowest, true
                elseif paren then
                    key = tagOf(base, paren)
                end
            end
            slots[#slots + 1] = S(tag)
            if array then
                slots[#slots + 1] = u16(4)
                if key then slots[#slots + 1] = S(key) end
                if map then slots[#slots + 1] = u16(4) end
            end
            return u16(#slots) .. table.concat(slots) .. L(name)
        end
        local types = {}
        for _, name in ipairs(names) do
            local fields = spec.types[name]
            if #fields == 0 then
                types[#types + 1] = L(u16(1) .. u16(0) .. L(name))
            else
                local records = {}
                for i, f in ipairs(fields) do records[i] = L(fieldRecord(f)) end
                types[#types + 1] = L(u16(2) .. u16(0) .. u16(0) .. L(name) .. L(table.concat(records)))
            end
        end
        local protocols = {}
        for _, p in ipairs(spec.protocols or {}) do
            local slots = { u16(0), S(p[2]) }
            if p.response == 'nil' then
                slots[#slots + 1] = p.request and S(index[p.request]) or u16(1)
                slots[#slots + 1] = u16(1)
                slots[#slots + 1] = u16(4)
            elseif p.response then
                slots[#slots + 1] = p.request and S(index[p.request]) or u16(1)
                slots[#slots + 1] = S(index[p.response])
            elseif p.request then
                slots[#slots + 1] = S(index[p.request])
            end
            protocols[#protocols + 1] = L(u16(#slots) .. table.concat(slots) .. L(p[1]))
        end
        if #protocols == 0 then
            return u16(1) .. u16(0) .. L(table.concat(types))
        end
        return u16(2) .. u16(0) .. u16(0) .. L(table.concat(types)) .. L(table.concat(protocols))
    end
)lua";

} // namespace skiff::luamods::test
