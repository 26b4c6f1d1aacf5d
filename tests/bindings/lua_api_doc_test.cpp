// docs/lua-api.md against the registry, both ways: every class it lists is
// reachable from Lua and registered, every listed member is published with
// the kind and access its {tag} states, every published member and every
// class is listed, and the listed modules hold exactly the fields listed.
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "bindings_fixture.hpp"
#include "lua/type_registry.hpp"

namespace {

// One name from a member line. kind stays empty when the line's tag is missing or unknown, and
// Compare then reports which tag the member should carry.
struct DocMember {
    std::string kind;  // the {tag} of its line
    int line = 0;
};

// Members are keyed by bare name, with "()" standing for the constructor. A name listed twice
// keeps the kind and line of its last listing.
struct DocSection {
    int line = 0;
    std::map<std::string, DocMember> members;
};

// ParseDoc fills this and Compare checks it. Format errors travel along in problems, so they end
// up in the same report as the mismatches.
struct ApiDoc {
    std::map<std::string, DocSection> classes;  // "Engine.Vector2" -> members
    std::map<std::string, DocSection> modules;  // "rapidjson" -> fields
    std::vector<std::string> problems;          // lines the format cannot read
};

// The tags a member line may end with. They must match, letter for letter, the strings
// PublishedTag returns and the function and value that moduleFields writes, since Compare checks
// them by plain string equality.
const std::set<std::string>& KnownTags() {
    static const std::set<std::string> tags = {
        "constructor",     "method",   "static method", "property", "property, read only", "property, write only",
        "static property", "static property, read only", "constant", "function",            "value",
    };
    return tags;
}

// Reads "## `Full.Name`" class headings and "## The `name` module" headings,
// and the "- `a`, `b(x)` — text {tag}" lines below them: the backticked
// identifiers before the dash are the members, the tag says what they are.
ApiDoc ParseDoc(std::istream& in, const std::string& file) {
    ApiDoc doc;
    const std::regex classHeading(R"(^## `([A-Za-z_][A-Za-z0-9_.]*)`\s*$)");
    const std::regex moduleHeading(R"(^## The `([A-Za-z_][A-Za-z0-9_]*)` module\s*$)");
    const std::regex token("`([^`]+)`");
    // Group 1 leaves out an argument list, so "Lerp(a, b, t)" gives "Lerp". Text with spaces
    // outside parentheses, such as "q * q2", does not match and is no member.
    const std::regex identifier(R"(^([A-Za-z_][A-Za-z0-9_.]*)(\(.*\))?$)");
    // Anchored to the end of the line, so braces earlier in the description are not taken for the
    // tag.
    const std::regex tag(R"(\{([a-z ,]+)\}\s*$)");
    std::string line;
    // Points into a map of doc, whose elements stay put when later headings add more. Null means
    // that list lines belong to no section and are skipped.
    DocSection* section = nullptr;
    std::string sectionName;
    bool isModule = false;
    for (int number = 1; std::getline(in, line); ++number) {
        std::smatch m;
        const std::string where = file + ":" + std::to_string(number) + ": ";
        if (std::regex_match(line, m, classHeading)) {
            sectionName = m[1];
            // A heading that appears twice reopens the same section, and its line becomes that of
            // the later heading.
            section = &doc.classes[sectionName];
            section->line = number;
            isModule = false;
        } else if (std::regex_match(line, m, moduleHeading)) {
            sectionName = m[1];
            section = &doc.modules[sectionName];
            section->line = number;
            isModule = true;
        } else if (line.rfind("## ", 0) == 0) {
            // Another second-level heading ends the section, so lists below it are not read as
            // members. This test has to follow the two specific heading patterns, which begin with
            // the same characters.
            section = nullptr;
        } else if (section && line.rfind("- ", 0) == 0) {
            // Without a dash, find gives npos and substr takes the whole line. With one,
            // backticked words in the description are left out of the members.
            const auto dash = line.find(" — ");
            const std::string names = line.substr(0, dash);
            std::vector<std::string> found;
            for (std::sregex_iterator it(names.begin(), names.end(), token), end; it != end; ++it) {
                std::smatch id;
                const std::string t = (*it)[1];
                if (std::regex_match(t, id, identifier)) found.push_back(id[1]);
            }
            if (found.empty()) continue;  // an operator line: "`q * q2` combines rotations"
            // A line without a readable tag still lists its members, so they
            // are not reported a second time as missing.
            std::smatch t;
            std::string kind;
            if (!std::regex_search(line, t, tag))
                doc.problems.push_back(where + "member line has no {kind} tag at its end (tags: docs/writing-docs.md)");
            else if (!KnownTags().count(t[1]))
                doc.problems.push_back(where + "unknown tag {" + t[1].str() + "}");
            else
                kind = t[1];
            // Takes a copy because the name is rewritten before it is stored. For a module,
            // "json.decode" becomes "decode"; a name without a dot stays whole, since npos + 1
            // wraps to 0.
            for (std::string name : found) {
                if (name == sectionName) {
                    // Constructors are written as calls of the class: "Readme.Section()".
                    if (!kind.empty() && kind != "constructor")
                        doc.problems.push_back(where + name + " is a call of the class but not tagged {constructor}");
                    // Overloads share this one key: "Engine.Vector2()" and "Engine.Vector2(x, y)"
                    // both reduce to the section's name and are stored as a single "()".
                    name = "()";
                } else if (kind == "constructor") {
                    doc.problems.push_back(where + name + " is tagged {constructor} but is not a call of " + sectionName);
                } else if (isModule) {
                    // Module fields are written through the local the page requires it as.
                    name = name.substr(name.find('.') + 1);
                }
                section->members[name] = {kind, number};
            }
        }
    }
    return doc;
}

// The tag a published member deserves: its kinds as recorded by the first
// class along the base chain that publishes the name.
std::string PublishedTag(lua::TypeId id, const std::string& member) {
    const auto& reg = lua::TypeRegistry::Instance();
    // A set, because one name can have several records: a readable and writable property is a
    // Getter and a Setter.
    std::set<lua::MemberKind> kinds;
    for (const auto& m : reg.Get(id).members)
        if (m.name == member) kinds.insert(m.kind);
    // Bases are asked only when the class itself has no record of the name, so a getter redeclared
    // here without a setter reads as read only even if a base has both. The first base with an
    // answer wins, and an empty result means none had one.
    if (kinds.empty()) {
        for (const auto& b : reg.Get(id).bases) {
            std::string base = PublishedTag(b.base, member);
            if (!base.empty()) return base;
        }
        return {};
    }
    using K = lua::MemberKind;
    auto has = [&](K k) { return kinds.count(k) > 0; };
    // The order decides when a name has records of several kinds: a name that is both Method and
    // Static counts as a method.
    if (has(K::Method)) return "method";
    if (has(K::Static)) return "static method";
    if (has(K::Constant)) return "constant";
    if (has(K::Getter)) return has(K::Setter) ? "property" : "property, read only";
    if (has(K::Setter)) return "property, write only";
    if (has(K::StaticGetter)) return has(K::StaticSetter) ? "static property" : "static property, read only";
    return {};
}

// Looks at the class's own records, not at its bases, so an inherited constructor does not count.
bool PublishesConstructor(lua::TypeId id) {
    for (const auto& m : lua::TypeRegistry::Instance().Get(id).members)
        if (m.kind == lua::MemberKind::Constructor) return true;
    return false;
}

class LuaApiDocTest : public BindingsTest {
protected:
    void SetUp() override {
        BindingsTest::SetUp();
        // Defines the two Lua globals that Compare calls. reach follows a dotted name down from _G
        // and gives nil as soon as a step is not a table. moduleFields returns the module's fields
        // as words like "decode=function", which Compare splits again.
        Run(R"(
            function reach(name)
                local v = _G
                for part in name:gmatch("[^.]+") do
                    if type(v) ~= "table" then return nil end
                    v = v[part]
                end
                return v
            end
            function moduleFields(name)
                local keys = {}
                for k, v in pairs(require(name)) do
                    keys[#keys + 1] = k .. "=" .. (type(v) == "function" and "function" or "value")
                end
                return table.concat(keys, " ")
            end)");
    }

    // Every disagreement between the page and what Lua sees, one line each.
    std::vector<std::string> Compare(const ApiDoc& doc, const std::string& file) {
        std::vector<std::string> out = doc.problems;
        const auto& reg = lua::TypeRegistry::Instance();
        for (const auto& [name, section] : doc.classes) {
            const std::string at = file + ":" + std::to_string(section.line) + ": ";
            // The name is pasted into Lua source between single quotes. That works because the
            // heading pattern admits nothing but letters, digits, underscores and dots; a wider
            // pattern would need escaping here.
            if (!Eval<bool>("return reach('" + name + "') ~= nil")) {
                out.push_back(at + name + " is listed but not reachable from Lua");
                continue;
            }
            const lua::TypeId id = reg.Find(name);
            if (id == lua::kNoType) {
                out.push_back(at + name + " is reachable but not a registered class");
                continue;
            }
            for (const auto& [member, m] : section.members) {
                const std::string here = file + ":" + std::to_string(m.line) + ": " + name + ".";
                if (member == "()") {
                    // A wrong tag on a constructor was already reported by ParseDoc, so just a
                    // missing constructor or an empty tag is left to check.
                    if (!PublishesConstructor(id)) out.push_back(here + "() is listed as a constructor but none is published");
                    else if (m.kind.empty()) out.push_back(here + "() has no tag; it is published as {constructor}");
                    continue;
                }
                // For example, magnitude listed as {property} but recorded with a Getter alone
                // gives "property, read only", and the two strings differ. When no record exists,
                // rawget looks in the class's own table, so a function found through a metatable
                // does not count.
                std::string published = PublishedTag(id, member);
                // Functions a unit adds to the class table in Lua are static methods.
                if (published.empty() &&
                    Eval<bool>("return type(rawget(reach('" + name + "'), '" + member + "')) == 'function'"))
                    published = "static method";
                if (published.empty())
                    out.push_back(here + member + " is listed but not published");
                else if (m.kind.empty())
                    out.push_back(here + member + " has no tag; it is published as {" + published + "}");
                else if (published != m.kind)
                    out.push_back(here + member + " is listed as {" + m.kind + "} but published as {" + published + "}");
            }
            if (PublishesConstructor(id) && !section.members.count("()"))
                out.push_back(at + name + " publishes a constructor that is not listed");
            // The way back from registry to page. It covers the class's own records, so inherited
            // members may be left out of its section. Constructors were handled just above, and
            // Meta records need no entry.
            for (const auto& rec : reg.Get(id).members) {
                if (rec.kind == lua::MemberKind::Meta || rec.kind == lua::MemberKind::Constructor) continue;
                if (!section.members.count(rec.name))
                    out.push_back(at + name + "." + rec.name + " is published as {" + PublishedTag(id, rec.name) +
                                  "} but not listed");
            }
        }
        for (const auto& [name, section] : doc.modules) {
            const std::string at = file + ":" + std::to_string(section.line) + ": ";
            std::map<std::string, std::string> fields;
            std::istringstream words(Eval<std::string>("return moduleFields('" + name + "')"));
            // Cuts each word at its first equals sign: "decode=function" becomes the field decode
            // with kind function.
            for (std::string w; words >> w;) fields[w.substr(0, w.find('='))] = w.substr(w.find('=') + 1);
            for (const auto& [field, m] : section.members) {
                const std::string here = file + ":" + std::to_string(m.line) + ": " + name + ".";
                auto f = fields.find(field);
                if (f == fields.end())
                    out.push_back(here + field + " is listed but the module has no such field");
                else if (m.kind.empty())
                    out.push_back(here + field + " has no tag; it is a {" + f->second + "}");
                else if (f->second != m.kind)
                    out.push_back(here + field + " is listed as {" + m.kind + "} but is a {" + f->second + "}");
            }
            for (const auto& [field, kind] : fields)
                if (!section.members.count(field))
                    out.push_back(at + "the module's field " + field + " {" + kind + "} is not listed");
        }
        return out;
    }
};

// Ends each line with a newline, which the planted-mistake test relies on to match messages up to
// their end.
std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

TEST_F(LuaApiDocTest, DocumentMatchesThePublishedClassesAndModules) {
    std::ifstream in(FERLOW_LUA_API_DOC);
    // Stops at a page that cannot be opened, which would otherwise parse as an empty document.
    ASSERT_TRUE(in.good()) << FERLOW_LUA_API_DOC;
    const ApiDoc doc = ParseDoc(in, "docs/lua-api.md");
    ASSERT_FALSE(doc.classes.empty());
    std::vector<std::string> problems = Compare(doc, "docs/lua-api.md");

    const auto& reg = lua::TypeRegistry::Instance();
    // Compare visits just the classes the page has, so a registered class without a section has to
    // be found here.
    for (lua::TypeId id = 1; id < reg.Count(); ++id)
        if (!doc.classes.count(reg.Get(id).fullName))
            problems.push_back("docs/lua-api.md: " + reg.Get(id).fullName + " is published but not listed");
    EXPECT_TRUE(problems.empty()) << Joined(problems);
}

// The comparison itself, on a small page with one planted mistake of each
// kind next to correct lines.
TEST_F(LuaApiDocTest, ComparisonNamesEachPlantedMistake) {
    std::istringstream page(R"(# fixture
## `Engine.Vector2`
- `Engine.Vector2()`, `Engine.Vector2(x, y)` — constructors {constructor}
- `x`, `y` — components {property}
- `magnitude` — length {property}
- `sqrMagnitude`, `normalized` — derived {property, read only}
- `Set(x, y)`, `Normalise()` — in place {method}
- `ToString()` — text
- `Dot(a, b)`, `Distance(a, b)`, `Lerp(a, b, t)`, `Scale(a, b)` — helpers {method}
- `zero`, `one` — constants {static property, readable}

## The `rapidjson` module
- `json.decode(text)`, `json.encode(v)`, `json.load(p)`, `json.dump(v, p)` — functions {function}
- `json.object(t)`, `json.array(t)`, `json.isobject(t)`, `json.isarray(t)` — marks {function}
- `json.null`, `json.nil` — values {value}
)");
    const ApiDoc doc = ParseDoc(page, "fixture.md");
    const std::string report = Joined(Compare(doc, "fixture.md"));
    // Each message is searched for on its own, so order does not matter and further lines are
    // allowed: Distance, for one, shares Dot's wrong tag. Normalise yields two messages, one for
    // the unknown name and one for the unlisted Normalize.
    const std::vector<std::string> expected = {
        "fixture.md:5: Engine.Vector2.magnitude is listed as {property} but published as {property, read only}",
        "fixture.md:7: Engine.Vector2.Normalise is listed but not published",
        "fixture.md:8: member line has no {kind} tag at its end (tags: docs/writing-docs.md)",
        "fixture.md:9: Engine.Vector2.Dot is listed as {method} but published as {static method}",
        "fixture.md:10: unknown tag {static property, readable}",
        "fixture.md:2: Engine.Vector2.Normalize is published as {method} but not listed",
        "fixture.md:15: rapidjson.nil is listed but the module has no such field",
        "fixture.md:12: the module's field _VERSION {value} is not listed",
    };
    for (const auto& line : expected) EXPECT_NE(report.find(line + "\n"), std::string::npos) << line << "\nin:\n" << report;
    // The space after x limits the search to messages about that member. The next check works
    // because each message about a constructor contains that word, so none may appear for the
    // correctly tagged overloads.
    EXPECT_EQ(report.find("Engine.Vector2.x "), std::string::npos) << report;
    EXPECT_EQ(report.find("constructor"), std::string::npos) << report;
}

}  // namespace
