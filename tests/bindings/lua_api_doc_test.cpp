// docs/lua-api.md against the registry: every class it lists is reachable
// from Lua, every registered class and published member is listed, and every
// listed member exists.
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "bindings_fixture.hpp"
#include "lua/type_registry.hpp"

namespace {

// Class name -> member names, from "## `Full.Name`" headings and the
// backticked identifiers of the "- " lines below them.
std::map<std::string, std::set<std::string>> ParseDoc(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::map<std::string, std::set<std::string>> classes;
    const std::regex heading(R"(^## `([A-Za-z_][A-Za-z0-9_.]*)`\s*$)");
    const std::regex token("`([^`]+)`");
    const std::regex identifier(R"(^([A-Za-z_][A-Za-z0-9_]*)(\(.*\))?$)");
    std::string line, current;
    while (std::getline(in, line)) {
        std::smatch m;
        if (std::regex_match(line, m, heading)) {
            current = m[1];
            classes[current];
        } else if (line.rfind("## ", 0) == 0) {
            current.clear();
        } else if (!current.empty() && line.rfind("- ", 0) == 0) {
            for (std::sregex_iterator it(line.begin(), line.end(), token), end; it != end; ++it) {
                std::string t = (*it)[1];
                std::smatch id;
                const std::string shortName = current.substr(current.rfind('.') + 1);
                // Constructors are written as calls of the class: "Readme()".
                if (std::regex_match(t, id, identifier) && id[1] != shortName) classes[current].insert(id[1]);
            }
        }
    }
    return classes;
}

bool Publishes(lua::TypeId id, const std::string& member) {
    const auto& reg = lua::TypeRegistry::Instance();
    for (const auto& m : reg.Get(id).members)
        if (m.name == member) return true;
    for (const auto& b : reg.Get(id).bases)
        if (Publishes(b.base, member)) return true;
    return false;
}

TEST_F(BindingsTest, LuaApiDocumentMatchesThePublishedClasses) {
    auto doc = ParseDoc(FERLOW_LUA_API_DOC);
    ASSERT_FALSE(doc.empty());
    const auto& reg = lua::TypeRegistry::Instance();
    Env().DoString(R"(
        function reach(name)
            local v = _G
            for part in name:gmatch("[^.]+") do
                if type(v) ~= "table" then return nil end
                v = v[part]
            end
            return v
        end)");

    for (const auto& [name, members] : doc) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Eval<bool>("return reach('" + name + "') ~= nil")) << name << " is listed but not reachable";
        lua::TypeId id = reg.Find(name);
        ASSERT_NE(id, lua::kNoType) << name << " is reachable but not a registered class";
        for (const auto& m : members) {
            bool ok = Publishes(id, m) || Eval<bool>("return reach('" + name + "')['" + m + "'] ~= nil");
            EXPECT_TRUE(ok) << name << "." << m << " is listed but not published";
        }
        for (const auto& rec : reg.Get(id).members) {
            if (rec.kind == lua::MemberKind::Meta || rec.kind == lua::MemberKind::Constructor) continue;
            EXPECT_TRUE(members.count(rec.name)) << name << "." << rec.name << " is published but not listed";
        }
    }
    for (lua::TypeId id = 1; id < reg.Count(); ++id)
        EXPECT_TRUE(doc.count(reg.Get(id).fullName)) << reg.Get(id).fullName << " is published but not listed";
}

}  // namespace
