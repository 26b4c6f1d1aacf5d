#include "engine/object_tree.hpp"

#include <fstream>
#include <map>
#include <sstream>

#include <rapidjson/error/en.h>

#include "engine/component_registry.hpp"
#include "engine/engine.hpp"
#include "engine/scene.hpp"

namespace engine {

namespace {

struct Builder {
    std::string file;
    ReferenceResolver resolver;
    std::map<int, std::shared_ptr<GameObject>> by_id;
    std::map<int, std::vector<std::pair<std::string, std::shared_ptr<Component>>>> components_by_id;

    [[noreturn]] void Fail(const std::string& place, const std::string& problem) {
        throw ObjectTreeError(file, place, problem);
    }

    std::shared_ptr<GameObject> Build(const rapidjson::Value& node, const std::string& place) {
        if (!node.IsObject()) Fail(place, "expected an object");
        std::string name = "GameObject";
        if (auto it = node.FindMember("name"); it != node.MemberEnd()) {
            if (!it->value.IsString()) Fail(place + ".name", "expected a string");
            name = it->value.GetString();
        }
        auto go = GameObject::Create(name);
        int id = 0;
        bool has_id = false;
        if (auto it = node.FindMember("id"); it != node.MemberEnd()) {
            if (!it->value.IsInt()) Fail(place + ".id", "expected an integer");
            id = it->value.GetInt();
            has_id = true;
            if (!by_id.emplace(id, go).second) Fail(place + ".id", "duplicate object id " + std::to_string(id));
        }
        if (auto it = node.FindMember("active"); it != node.MemberEnd()) {
            if (!it->value.IsBool()) Fail(place + ".active", "expected true or false");
            go->SetActive(it->value.GetBool());
        }
        auto& registry = ComponentRegistry::Instance();
        if (auto it = node.FindMember("components"); it != node.MemberEnd()) {
            if (!it->value.IsArray()) Fail(place + ".components", "expected a list");
            for (rapidjson::SizeType i = 0; i < it->value.Size(); ++i) {
                const auto& cnode = it->value[i];
                std::string cplace = place + ".components[" + std::to_string(i) + "]";
                if (!cnode.IsObject()) Fail(cplace, "expected an object");
                auto t = cnode.FindMember("type");
                if (t == cnode.MemberEnd() || !t->value.IsString())
                    Fail(cplace + ".type", "missing component type name");
                std::string type = t->value.GetString();
                std::shared_ptr<Component> component;
                if (type == "Transform") {
                    component = go->transform_shared();
                } else {
                    if (!registry.Has(type)) Fail(cplace + ".type", "unknown component type \"" + type + "\"");
                    component = registry.Create(type);
                    try {
                        go->AddComponent(component);
                    } catch (const Exception& e) {
                        Fail(cplace, e.what());
                    }
                }
                const rapidjson::Value* fields = nullptr;
                if (auto f = cnode.FindMember("fields"); f != cnode.MemberEnd()) {
                    if (!f->value.IsObject()) Fail(cplace + ".fields", "expected an object");
                    fields = &f->value;
                }
                SerializedFields reader(fields, file, cplace + ".fields", &resolver);
                try {
                    registry.Read(type, *component, reader);
                } catch (const ObjectTreeError&) {
                    throw;
                } catch (const std::exception& e) {
                    Fail(cplace + ".fields", e.what());
                }
                if (has_id) components_by_id[id].emplace_back(type, component);
            }
        }
        if (auto it = node.FindMember("children"); it != node.MemberEnd()) {
            if (!it->value.IsArray()) Fail(place + ".children", "expected a list");
            for (rapidjson::SizeType i = 0; i < it->value.Size(); ++i) {
                auto child = Build(it->value[i], place + ".children[" + std::to_string(i) + "]");
                child->transform()->SetParent(go->transform(), false);
            }
        }
        return go;
    }

    void Resolve() {
        resolver.lookup = [this](int id, const std::string& component, const std::string&) -> std::shared_ptr<Object> {
            if (component.empty()) {
                auto it = by_id.find(id);
                return it == by_id.end() ? nullptr : it->second;
            }
            auto it = components_by_id.find(id);
            if (it == components_by_id.end()) return nullptr;
            for (auto& [type, c] : it->second)
                if (type == component || component == c->TypeName()) return c;
            return nullptr;
        };
        resolver.Run();
    }
};

rapidjson::Document ParseJson(const std::string& json, const std::string& file) {
    rapidjson::Document doc;
    doc.Parse(json.data(), json.size());
    if (doc.HasParseError())
        throw ObjectTreeError(file, "offset " + std::to_string(doc.GetErrorOffset()),
                              std::string("not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()));
    return doc;
}

}  // namespace

std::vector<std::shared_ptr<GameObject>> ObjectTree::ParseScene(const std::string& json, const std::string& file,
                                                                std::string* sceneName) {
    auto doc = ParseJson(json, file);
    Builder b{file, {}, {}, {}};
    if (!doc.IsObject()) b.Fail("(top)", "expected an object with \"objects\"");
    if (sceneName) {
        auto n = doc.FindMember("name");
        *sceneName = (n != doc.MemberEnd() && n->value.IsString()) ? n->value.GetString() : std::string();
    }
    auto objs = doc.FindMember("objects");
    if (objs == doc.MemberEnd() || !objs->value.IsArray()) b.Fail("objects", "missing list of objects");
    std::vector<std::shared_ptr<GameObject>> roots;
    for (rapidjson::SizeType i = 0; i < objs->value.Size(); ++i)
        roots.push_back(b.Build(objs->value[i], "objects[" + std::to_string(i) + "]"));
    b.Resolve();
    return roots;
}

std::shared_ptr<GameObject> ObjectTree::ParseTemplate(const std::string& json, const std::string& file) {
    auto doc = ParseJson(json, file);
    Builder b{file, {}, {}, {}};
    auto root = b.Build(doc, "(root)");
    b.Resolve();
    return root;
}

std::shared_ptr<Scene> ObjectTree::LoadSceneFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ObjectTreeError(path, "(file)", "cannot be read (missing or not accessible)");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string name;
    auto roots = ParseScene(ss.str(), path, &name);
    auto* eng = Engine::Current();
    if (!eng) throw InvalidOperationException("No engine is running.");
    if (name.empty()) {
        auto slash = path.find_last_of('/');
        name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        if (auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    }
    auto scene = eng->CreateScene(name);
    for (auto& r : roots) scene->AddRoot(r);
    return scene;
}

}  // namespace engine
