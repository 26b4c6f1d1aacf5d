/*
 * Reads typed values out of one JSON object and reports bad data as an ObjectTreeError naming the
 * file and place. The getters go through Find, which records the member as read; RequireAllRead
 * then rejects whatever was never asked for, so it has to be called after the last getter.
 * References to other objects are only checked for shape here, then queued on the resolver and
 * looked up when it runs them.
 */
#include "engine/serialized_fields.hpp"

namespace engine {

// Null or a value that is not an object is kept as null, so lookups find nothing and
// RequireAllRead passes.
SerializedFields::SerializedFields(const rapidjson::Value* fields, std::string file, PlaceFn place,
                                   ReferenceResolver* resolver)
    : fields_(fields && fields->IsObject() ? fields : nullptr),
      file_(std::move(file)),
      place_(std::move(place)),
      resolver_(resolver),
      read_(fields_ ? fields_->MemberCount() : 0, false) {}

// The read flag is indexed by the member's position, so members must not be added or removed while
// this reader is in use. A member counts as read even if its value is null or of the wrong type.
// For a repeated key only the first copy is found, and the second is later reported as unknown.
const rapidjson::Value* SerializedFields::Find(const char* key) const {
    if (!fields_) return nullptr;
    auto it = fields_->FindMember(key);
    if (it == fields_->MemberEnd()) return nullptr;
    read_[static_cast<size_t>(it - fields_->MemberBegin())] = true;
    return &it->value;
}

void SerializedFields::RequireAllRead(const std::string& typeName) const {
    if (!fields_) return;
    for (auto it = fields_->MemberBegin(); it != fields_->MemberEnd(); ++it) {
        if (read_[static_cast<size_t>(it - fields_->MemberBegin())]) continue;
        std::string key(it->name.GetString(), it->name.GetStringLength());
        throw ObjectTreeError(file_, PlaceOf(key.c_str()), "unknown field \"" + key + "\" for " + typeName);
    }
}

// This always throws, which is why getters can call it on a type mismatch and go on without a
// return.
void SerializedFields::Fail(const char* key, const std::string& problem) const {
    throw ObjectTreeError(file_, PlaceOf(key), problem);
}

std::string SerializedFields::String(const char* key, const std::string& fallback) const {
    const auto* v = Find(key);
    if (!v || v->IsNull()) return fallback;
    if (!v->IsString()) Fail(key, "expected a string");
    return std::string(v->GetString(), v->GetStringLength());
}

double SerializedFields::Number(const char* key, double fallback) const {
    const auto* v = Find(key);
    if (!v || v->IsNull()) return fallback;
    if (!v->IsNumber()) Fail(key, "expected a number");
    return v->GetDouble();
}

int SerializedFields::Int(const char* key, int fallback) const {
    const auto* v = Find(key);
    if (!v || v->IsNull()) return fallback;
    // A parsed 3 passes, while 3.0 and 2147483648 fail: the first is held as a double, the second
    // does not fit an int.
    if (!v->IsInt()) Fail(key, "expected an integer");
    return v->GetInt();
}

bool SerializedFields::Bool(const char* key, bool fallback) const {
    const auto* v = Find(key);
    if (!v || v->IsNull()) return fallback;
    if (!v->IsBool()) Fail(key, "expected true or false");
    return v->GetBool();
}

namespace {
// A missing component is 0, but one that is present must be a number, so an explicit null fails
// here although a null for the whole field gives the fallback. obj must already be known to be an
// object.
float Component(const SerializedFields& f, const rapidjson::Value& obj, const char* key, const char* name) {
    auto it = obj.FindMember(name);
    if (it == obj.MemberEnd()) return 0;
    if (!it->value.IsNumber()) f.Fail(key, std::string("field \"") + name + "\" must be a number");
    return static_cast<float>(it->value.GetDouble());
}
}  // namespace

// The names passed in set the loop count, the error text and the order of out, which has room for
// four. The fallback is used whole or not at all: {"x": 3} read as a Vec2 gives (3, 0), whatever
// the fallback's y.
#define FERLOW_VECTOR_FIELD(Fn, Type, ...)                                                   \
    Type SerializedFields::Fn(const char* key, Type fallback) const {                        \
        const auto* v = Find(key);                                                           \
        if (!v || v->IsNull()) return fallback;                                              \
        if (!v->IsObject()) Fail(key, "expected an object with the fields " #__VA_ARGS__);  \
        const char* names[] = {__VA_ARGS__};                                                 \
        float out[4] = {0, 0, 0, 0};                                                         \
        for (size_t i = 0; i < sizeof names / sizeof *names; ++i)                           \
            out[i] = Component(*this, *v, key, names[i]);                                    \
        return Type{MakeArgs};                                                               \
    }

// MakeArgs is resolved where FERLOW_VECTOR_FIELD is used, not where it is defined, so it must be
// set before each use and undefined before the next.
#define MakeArgs out[0], out[1]
FERLOW_VECTOR_FIELD(Vec2, Vector2, "x", "y")
#undef MakeArgs
#define MakeArgs out[0], out[1], out[2]
FERLOW_VECTOR_FIELD(Vec3, Vector3, "x", "y", "z")
#undef MakeArgs
#define MakeArgs out[0], out[1], out[2], out[3]
FERLOW_VECTOR_FIELD(Vec4, Vector4, "x", "y", "z", "w")
#undef MakeArgs
#undef FERLOW_VECTOR_FIELD

Color SerializedFields::ColorValue(const char* key, Color fallback) const {
    const auto* v = Find(key);
    if (!v || v->IsNull()) return fallback;
    if (!v->IsObject()) Fail(key, "expected an object with the fields r, g, b, a");
    // Unlike the other components, a missing alpha means opaque: {"r": 1} gives (1, 0, 0, 1).
    auto a = v->FindMember("a");
    return Color{Component(*this, *v, key, "r"), Component(*this, *v, key, "g"), Component(*this, *v, key, "b"),
                 a == v->MemberEnd() ? 1.f : Component(*this, *v, key, "a")};
}

std::vector<std::string> SerializedFields::Strings(const char* key) const {
    std::vector<std::string> out;
    const auto* v = Find(key);
    if (!v || v->IsNull()) return out;
    if (!v->IsArray()) Fail(key, "expected a list of strings");
    for (auto& e : v->GetArray()) {
        if (!e.IsString()) Fail(key, "expected a list of strings");
        out.emplace_back(e.GetString(), e.GetStringLength());
    }
    return out;
}

void SerializedFields::DeferRef(const char* key, const rapidjson::Value& v,
                                std::function<bool(std::shared_ptr<Object>)> set) const {
    // A null reference never reaches set, so the field keeps what it had; this holds even without
    // a resolver.
    if (v.IsNull()) return;
    if (!v.IsObject() || !v.HasMember("ref") || !v["ref"].IsInt())
        Fail(key, "expected a reference {\"ref\": <id>}");
    int id = v["ref"].GetInt();
    std::string component;
    if (auto it = v.FindMember("component"); it != v.MemberEnd()) {
        if (!it->value.IsString()) Fail(key, "\"component\" must be a type name");
        component = it->value.GetString();
    }
    if (!resolver_) Fail(key, "references are not allowed here");
    // The place is spelled out only if the reference turns out dangling.
    std::string field = key, file = file_;
    // The queued function runs later, so it holds copies and captures neither this reader nor the
    // JSON value. The resolver is held as a plain pointer and must still exist when the function
    // runs.
    PlaceFn place = place_;
    ReferenceResolver* resolver = resolver_;
    resolver_->Defer([resolver, id, component, field, place, file, set] {
        // set can refuse a target by returning false, which throws just as a failed lookup does;
        // the wording depends only on whether a component was named.
        auto target = resolver->lookup(id, component, field);
        if (!target || !set(target))
            throw ObjectTreeError(file, place() + "." + field,
                                  component.empty()
                                      ? "dangling reference to object id " + std::to_string(id)
                                      : "reference to object id " + std::to_string(id) + " whose \"" + component +
                                            "\" does not fit this field");
    });
}

}  // namespace engine
