/*
 * Keeps a template as JSON text and turns it into an object tree on demand. The constructor parses
 * only to reject bad input early and drops the parsed document; Root has ObjectTree parse the text
 * again and keeps the result for later calls.
 */
#include "engine/assets/template_asset.hpp"

#include <rapidjson/document.h>

#include <fmt/format.h>

#include "engine/exceptions.hpp"
#include "engine/game_object.hpp"
#include "engine/json_document.hpp"
#include "engine/object_tree.hpp"

namespace engine {

TemplateAsset::TemplateAsset(std::string path, std::vector<uint8_t> bytes)
    : Asset(std::move(path)), json_(bytes.begin(), bytes.end()) {
    rapidjson::Document doc;
    if (auto failure = ParseJson(doc, json_, ObjectTree::kMaxJsonDepth))
        throw FormatException(fmt::format("Template '{}' is {} (at offset {}).", Path(),
                                          failure->tooDeep ? failure->problem : "not valid JSON: " + failure->reason,
                                          failure->offset));
    if (!doc.IsObject()) throw FormatException(fmt::format("Template '{}' is not a JSON object.", Path()));
}

std::shared_ptr<GameObject> TemplateAsset::Root() {
    if (IsDestroyed()) throw InvalidOperationException(fmt::format("Template '{}' has been unloaded.", Path()));
    // A destroyed tree is built anew, so the asset keeps serving its template.
    if (!root_ || root_->IsDestroyed()) {
        // If parsing throws, root_ is left as it was and the next call tries again.
        root_ = ObjectTree::ParseTemplate(json_, Path());
    }
    return root_;
}

void TemplateAsset::ReleaseData() {
    root_.reset();
    // Swapping with an empty string lets go of the buffer, which clear() may keep.
    std::string().swap(json_);
}

}  // namespace engine
