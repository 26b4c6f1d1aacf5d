// What the binding guide's fragment uses: a script text, an environment table
// and a component.
#include <optional>
#include <string>

#include "engine/component.hpp"
#include "lua/lua_env.hpp"

void DocsBlock(const std::string& text, lua::LuaTable envTable, engine::Component* component) {
// BLOCK
}
