/*
 * Gives each engine object, copies included, its own id from one atomic counter that starts at 1.
 */
#include "engine/object.hpp"

namespace engine {

namespace {
std::atomic<int> g_next_id{1};
}

Object::Object(std::string name) : name_(std::move(name)), id_(g_next_id.fetch_add(1)) {}

Object::Object(const Object& other) : enable_shared_from_this(), name_(other.name_), id_(g_next_id.fetch_add(1)) {}

Object::~Object() = default;

}  // namespace engine
