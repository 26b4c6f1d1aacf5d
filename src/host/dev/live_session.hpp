#pragma once
// What a running game under `ferlow dev` does with the files that changed:
// once a frame (Poll, on the main thread) modules are reloaded, the culture
// is loaded again, and for any other file of the content the bundles are
// built again, given back, and the views made from changed templates (or
// from templates in the bundles of a changed image or font) are remade.
// Failures are logged and open the log console; the run goes on.
#include <memory>
#include <string>
#include <vector>

#include "host/dev/file_watcher.hpp"
#include "host/dev/module_reloader.hpp"
#include "host/run_command.hpp"

namespace Script {
class FerlowUIViewLocator;
}

namespace host::dev {

class DevPackage;

class LiveSession {
public:
    // Watches the content root and the package's localisation documents.
    LiveSession(DevPackage& package, RunCommandOptions::Console console);
    void Poll();

private:
    std::filesystem::path Localisations() const;
    void ReloadCulture();
    bool Rebuild();
    void ReloadAssets(const std::vector<std::string>& assets);
    void RemakeViews(Script::FerlowUIViewLocator& locator, const std::string& name);
    void Failed();

    DevPackage& package_;
    RunCommandOptions::Console console_;
    bool failed_ = false;  // a step of this frame's changes failed
    FileWatcher watcher_;
    std::unique_ptr<ModuleReloader> reloader_;
};

}  // namespace host::dev
