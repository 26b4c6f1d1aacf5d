// The platform object and the request the Java bridge page passes along.
#include <memory>

#include "engine/java/java_bridge.hpp"

void DocsBlock(const engine::JavaObject& platform, const engine::JavaValue& request) {
// BLOCK
}
