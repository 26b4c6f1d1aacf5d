/*
 * Turns scene and template JSON into game objects that belong to no scene yet, then connects the
 * references between them. ParseScene and ParseTemplate parse the text under a depth limit and
 * hand the nodes to one Builder per document, which makes the objects and reads component fields
 * as it goes. References wait in a shared resolver that runs only after the last root is built, so
 * a field may name an object further down the text. LoadSceneFile adds the file reading and puts
 * the finished roots into a new scene.
 */
#include "engine/object_tree.hpp"

#include <fstream>
#include <unordered_map>
#include <sstream>

#include "engine/component_registry.hpp"
#include "engine/engine.hpp"
#include "engine/json_document.hpp"
#include "engine/scene.hpp"

namespace engine {

namespace {

// Builds objects without recursion, so the depth of the tree costs no stack.
// The place of each object ("objects[0].children[3]") is kept as one step per
// object, linked to its parent's step, and spelled out only for an error:
// a deep tree holds one short step per level rather than one ever longer
// string per level.
class Builder {
public:
    explicit Builder(std::string file) : file_(std::move(file)) {}

    [[noreturn]] void Fail(const std::string& place, const std::string& problem) const {
        throw ObjectTreeError(file_, place, problem);
    }

    // Walks the tree depth first with its own stack. A frame without `go` has not been built yet;
    // each pass builds the top object if needed, then either descends into its next child or pops
    // it. The frames point into the JSON document, so the document must stay alive until this
    // returns.
    std::shared_ptr<GameObject> BuildTree(const rapidjson::Value& node, std::string rootPlace) {
        steps_.push_back({kNoStep, std::move(rootPlace)});
        struct Frame {
            const rapidjson::Value* node;
            size_t step;
            std::shared_ptr<GameObject> go;
            const rapidjson::Value* children = nullptr;
            rapidjson::SizeType next_child = 0;
        };
        std::vector<Frame> stack;
        stack.push_back({&node, steps_.size() - 1, nullptr});
        std::shared_ptr<GameObject> root;
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (!top.go) {
                // The call sets `children` only if the node has such a list. Otherwise it stays
                // null and the frame is popped in this same pass.
                top.go = BuildObject(*top.node, top.step, top.children);
                // Linked under its parent as soon as it is made, before its own
                // children: a placement that follows the parent (a stretched
                // rectangle) is then worked out once per object rather than
                // again for a whole subtree at every level. Nothing in a tree
                // outside any scene is awake, so no lifecycle walk runs either.
                if (stack.size() > 1) top.go->transform()->AttachBuiltChildTo(*stack[stack.size() - 2].go->transform());
            }
            if (top.children && top.next_child < top.children->Size()) {
                rapidjson::SizeType i = top.next_child++;
                steps_.push_back({top.step, ".children[" + std::to_string(i) + "]"});
                // This push may move the frames in memory and leave `top` dangling, so the loop
                // restarts at once and takes a fresh reference.
                stack.push_back({&(*top.children)[i], steps_.size() - 1, nullptr});
                continue;
            }
            // The bottom frame is the root. Its pointer is copied out before the pop destroys the
            // frame.
            if (stack.size() == 1) root = top.go;
            stack.pop_back();
        }
        return root;
    }

    // Call once, after every BuildTree of the document: the lookup finds only ids already in
    // by_id_. An unknown id or a component that is not on the object yields null.
    void Resolve() {
        resolver_.lookup = [this](int id, const std::string& component,
                                  const std::string&) -> std::shared_ptr<Object> {
            auto it = by_id_.find(id);
            if (it == by_id_.end()) return nullptr;
            // A reference without a component name, such as {"ref": 3}, means the game object
            // itself.
            if (component.empty()) return it->second->SharedFromThis();
            // By the type's registered name or its own name, first match in
            // the object's order.
            for (auto& c : it->second->Components()) {
                if (component == c->TypeName()) return c;
                if (auto a = aliases_.find(c.get()); a != aliases_.end() && a->second == component) return c;
            }
            return nullptr;
        };
        resolver_.Run();
    }

private:
    // The largest size_t marks a root's step, which has no parent, and ends the walk in PlaceOf.
    static constexpr size_t kNoStep = static_cast<size_t>(-1);
    struct Step {
        size_t parent;
        std::string text;
    };

    // Collects the texts from the step up to its root, then joins them backwards: ".children[1]",
    // ".children[3]", "objects[0]" becomes "objects[0].children[3].children[1]".
    std::string PlaceOf(size_t step) const {
        std::vector<const std::string*> parts;
        for (size_t s = step; s != kNoStep; s = steps_[s].parent) parts.push_back(&steps_[s].text);
        std::string out;
        for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += **it;
        return out;
    }

    // Makes one object with its components but not its children, which are only checked to be a
    // list and handed back for BuildTree to walk. Every member is optional; one of the wrong type
    // fails the whole parse.
    std::shared_ptr<GameObject> BuildObject(const rapidjson::Value& node, size_t step,
                                            const rapidjson::Value*& children) {
        // A lambda, so that the place is put together only when something fails.
        auto place = [this, step](const char* suffix = "") { return PlaceOf(step) + suffix; };
        if (!node.IsObject()) Fail(place(), "expected an object");
        std::string name = "GameObject";
        if (auto it = node.FindMember("name"); it != node.MemberEnd()) {
            if (!it->value.IsString()) Fail(place(".name"), "expected a string");
            name = it->value.GetString();
        }
        auto go = GameObject::Create(name);
        if (auto it = node.FindMember("id"); it != node.MemberEnd()) {
            // IsInt accepts only whole numbers that fit an int: 1.5 and 3000000000 both fail here.
            if (!it->value.IsInt()) Fail(place(".id"), "expected an integer");
            int id = it->value.GetInt();
            // One Builder serves all roots of a scene, so an id repeated under a different root is
            // a duplicate too.
            if (!by_id_.emplace(id, go.get()).second) Fail(place(".id"), "duplicate object id " + std::to_string(id));
        }
        if (auto it = node.FindMember("active"); it != node.MemberEnd()) {
            if (!it->value.IsBool()) Fail(place(".active"), "expected true or false");
            go->SetActive(it->value.GetBool());
        }
        if (auto it = node.FindMember("components"); it != node.MemberEnd()) {
            if (!it->value.IsArray()) Fail(place(".components"), "expected a list");
            for (rapidjson::SizeType i = 0; i < it->value.Size(); ++i) BuildComponent(*go, it->value[i], step, i);
        }
        if (auto it = node.FindMember("children"); it != node.MemberEnd()) {
            if (!it->value.IsArray()) Fail(place(".children"), "expected a list");
            children = &it->value;
        }
        return go;
    }

    // Finds or creates the component named by "type", attaches it and reads its fields. Any
    // failure on the way is reported with the component's index in the list.
    void BuildComponent(GameObject& go, const rapidjson::Value& cnode, size_t step, rapidjson::SizeType index) {
        auto cplace = [this, step, index](const char* suffix = "") {
            return PlaceOf(step) + ".components[" + std::to_string(index) + "]" + suffix;
        };
        if (!cnode.IsObject()) Fail(cplace(), "expected an object");
        auto t = cnode.FindMember("type");
        if (t == cnode.MemberEnd() || !t->value.IsString()) Fail(cplace(".type"), "missing component type name");
        std::string type = t->value.GetString();
        auto& registry = ComponentRegistry::Instance();
        std::shared_ptr<Component> component;
        if (type == "Transform") {
            // The object already has its transform, so this entry fills in that one instead of
            // adding a second.
            component = go.transform_shared();
        } else {
            if (!registry.Has(type)) Fail(cplace(".type"), "unknown component type \"" + type + "\"");
            component = registry.Create(type);
            try {
                go.AddComponent(component);
            } catch (const Exception& e) {
                // Gives the refusal a place in the document, which the caught exception lacks.
                Fail(cplace(), e.what());
            }
        }
        const rapidjson::Value* fields = nullptr;
        if (auto f = cnode.FindMember("fields"); f != cnode.MemberEnd()) {
            if (!f->value.IsObject()) Fail(cplace(".fields"), "expected an object");
            fields = &f->value;
        }
        // Without a "fields" member the reader gets null, and the component's read still runs. The
        // reader also gets the resolver, which ties references found now to the later Resolve.
        SerializedFields reader(fields, file_, [cplace] { return cplace(".fields"); }, &resolver_);
        try {
            registry.Read(type, *component, reader);
        } catch (const ObjectTreeError&) {
            // Already names its place, so it passes unchanged; the general handler below would
            // wrap it again under the broader ".fields" place.
            throw;
        } catch (const std::exception& e) {
            Fail(cplace(".fields"), e.what());
        }
        reader.RequireAllRead(type);
        // Remembers the registered name when the component reports another, so that a reference
        // may use either. `type` is moved from here, so this has to stay its last use.
        if (type != component->TypeName()) aliases_.emplace(component.get(), std::move(type));
    }

    std::string file_;
    // Only ever grows, so the step indices held by frames and by parent links stay valid.
    std::vector<Step> steps_;
    ReferenceResolver resolver_;
    // The built objects by id (the tree being built holds them), and the
    // registered names of components whose own type name differs.
    std::unordered_map<int, GameObject*> by_id_;
    std::unordered_map<const Component*, std::string> aliases_;
};

// A syntax error or too deep a nesting is reported by its offset in the text, since no object
// place exists yet.
rapidjson::Document ReadTreeJson(const std::string& json, const std::string& file) {
    rapidjson::Document doc;
    if (auto failure = ParseJson(doc, json, ObjectTree::kMaxJsonDepth))
        throw ObjectTreeError(file, "offset " + std::to_string(failure->offset), failure->problem);
    return doc;
}

}  // namespace

// All roots go through the same Builder, so references may cross from one root to another. A
// "name" that is missing or not a string gives an empty `sceneName`, which is written before the
// object list is checked.
std::vector<std::shared_ptr<GameObject>> ObjectTree::ParseScene(const std::string& json, const std::string& file,
                                                                std::string* sceneName) {
    auto doc = ReadTreeJson(json, file);
    Builder b(file);
    if (!doc.IsObject()) b.Fail("(top)", "expected an object with \"objects\"");
    if (sceneName) {
        auto n = doc.FindMember("name");
        *sceneName = (n != doc.MemberEnd() && n->value.IsString()) ? n->value.GetString() : std::string();
    }
    auto objs = doc.FindMember("objects");
    if (objs == doc.MemberEnd() || !objs->value.IsArray()) b.Fail("objects", "missing list of objects");
    std::vector<std::shared_ptr<GameObject>> roots;
    for (rapidjson::SizeType i = 0; i < objs->value.Size(); ++i)
        roots.push_back(b.BuildTree(objs->value[i], "objects[" + std::to_string(i) + "]"));
    b.Resolve();
    return roots;
}

// The document itself is the object node, so places in errors start with "(root)".
std::shared_ptr<GameObject> ObjectTree::ParseTemplate(const std::string& json, const std::string& file) {
    auto doc = ReadTreeJson(json, file);
    Builder b(file);
    auto root = b.BuildTree(doc, "(root)");
    b.Resolve();
    return root;
}

// The objects are built before a scene is created, so a file that fails to parse leaves no
// half-filled scene in the engine.
std::shared_ptr<Scene> ObjectTree::LoadSceneFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ObjectTreeError(path, "(file)", "cannot be read (missing or not accessible)");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string name;
    auto roots = ParseScene(ss.str(), path, &name);
    auto* eng = Engine::Current();
    if (!eng) throw InvalidOperationException("No engine is running.");
    // Falls back to the file name without its last extension: "maps/Main.scene.json" becomes
    // "Main.scene". Only '/' counts as a separator.
    if (name.empty()) {
        auto slash = path.find_last_of('/');
        name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        if (auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
    }
    auto scene = eng->CreateScene(name);
    scene->AddRoots(roots);
    return scene;
}

}  // namespace engine
