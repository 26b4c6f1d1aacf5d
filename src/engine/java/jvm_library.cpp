// The VM's library, opened on first use: a host that never reaches Java
// never maps libjvm (tens of megabytes, and its start-up cost) and runs where
// no Java runtime is installed.
#ifdef FERLOW_HAS_JNI
#include <dlfcn.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/java/jvm.hpp"

namespace engine::jvm {

namespace {

VmEntryPoints Resolve(void* handle) {
    VmEntryPoints e;
    e.createJavaVM = reinterpret_cast<decltype(e.createJavaVM)>(dlsym(handle, "JNI_CreateJavaVM"));
    e.getCreatedJavaVMs = reinterpret_cast<decltype(e.getCreatedJavaVMs)>(dlsym(handle, "JNI_GetCreatedJavaVMs"));
    return e;
}

std::vector<std::string> Candidates() {
    std::vector<std::string> paths;
    // A runtime the user names comes first, then the one the build was made
    // against, then whatever the loader finds on its own search path.
    if (const char* home = std::getenv("JAVA_HOME"); home && *home)
        paths.push_back(std::string(home) + "/lib/server/libjvm.so");
#ifdef FERLOW_JVM_LIBRARY
    paths.push_back(FERLOW_JVM_LIBRARY);
#endif
    paths.push_back("libjvm.so");
    return paths;
}

}  // namespace

VmEntryPoints LoadVmLibrary() {
    // Already in the process (linked in, or loaded by other code that may
    // have made a VM to share): use that copy, never a second one.
    if (auto e = Resolve(RTLD_DEFAULT); e) return e;
    std::string tried;
    for (const auto& path : Candidates()) {
        // Global: the VM's own libraries (libjava, libjimage) bind to its symbols.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
        if (!handle) {
            const char* why = dlerror();
            tried += (tried.empty() ? "" : "; ") + std::string(why ? why : path + ": not loadable");
            continue;
        }
        if (auto e = Resolve(handle); e) return e;  // kept open for the life of the process
        tried += (tried.empty() ? "" : "; ") + path + ": no JNI entry points";
        dlclose(handle);
    }
    throw JavaException("cannot load the Java VM library (" + tried + ")");
}

}  // namespace engine::jvm
#endif
