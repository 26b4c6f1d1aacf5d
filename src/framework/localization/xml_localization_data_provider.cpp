/*
 * Loads a culture's entries from layered folders in a coroutine spread over frames. Load starts
 * LoadAll, which resolves the package, then runs ReadFolder for the default folder and each folder
 * of the fallback chain. Each folder fills its own table, where a repeated key is an error, and
 * that table is merged over the earlier ones, where a repeated key is an override. The shared
 * result receives the table only after the last folder.
 */
#include "framework/localization/xml_localization_data_provider.hpp"

#include <algorithm>
#include <cctype>
#include <map>

#include "engine/exceptions.hpp"
#include "framework/localization/xml_localization_parser.hpp"
#include "framework/routine.hpp"

namespace framework {

namespace {

// At least one character must precede the extension, so ".xml" alone is refused while "a.XML"
// passes. The lambda takes unsigned char because std::tolower is undefined for negative values.
bool IsXmlFile(const std::string& name) {
    if (name.size() < 5) return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".xml";
}

// One folder's documents, each key defined at most once among them.
// `first` is shared by the folders of one load: every document after its
// first waits for the next frame.
Routine ReadFolder(const PackageResources& package, const std::string& folder, LocalizationTable& into, bool& first) {
    // Kept beside the table so that the error can name both documents. It is local to one folder,
    // which is why the same key in "default" and "zh" is no conflict.
    std::map<std::string, std::string, std::less<>> origin;  // key -> document that defined it
    for (const auto& name : package.ListFiles(folder)) {
        if (!IsXmlFile(name)) continue;
        // The wait comes before the read, so the first document loads without delay and none is
        // followed by an idle frame.
        if (!first) co_await NextFrame{};
        first = false;
        std::string path = folder + "/" + name;
        std::string where = package.Describe(path);
        auto text = package.Read(path);
        // Frames may pass between listing the folder and reading this name, so a listed file can
        // be gone by now.
        if (!text) throw engine::FileNotFoundException("The localization document is missing: " + where);
        LocalizationTable doc = ParseLocalizationDocument(*text, where);
        for (const auto& [key, value] : doc.Entries()) {
            if (auto it = origin.find(key); it != origin.end())
                throw engine::FormatException(where + ": duplicate key \"" + key + "\" (also defined in " + it->second +
                                              ")");
            origin.emplace(key, where);
            into.Insert(key, value);
        }
    }
}

// The parameters are taken by value because the coroutine resumes after Load has returned.
// ReadFolder can take references, since they point into this coroutine's frame, which stays alive
// while it is awaited.
Routine LoadAll(std::optional<PackageResources> package, std::string packageRoot, std::vector<std::string> folders,
                AsyncResultPtr<LocalizationTablePtr> result) {
    if (!package) package = PackageResources::FromPath(packageRoot);
    // Only the first folder, the default one, is required. A missing culture folder lists no files
    // and adds nothing, so "zh-CN" may exist without "zh".
    if (!package->HasFolder(folders.front()))
        throw engine::DirectoryNotFoundException("The localization folder \"" +
                                                 std::string(XmlLocalizationDataProvider::DefaultFolderName) +
                                                 "\" is missing: " + package->Describe(folders.front()));
    auto table = std::make_shared<LocalizationTable>();
    bool first = true;
    for (const auto& folder : folders) {
        // A fresh table per folder keeps its entries apart until the folder is complete. If
        // "default" and "zh" both define "hello", the Merge after "zh" leaves the "zh" value.
        LocalizationTable level;
        co_await ReadFolder(*package, folder, level, first);
        table->Merge(level);
    }
    result->SetResult(std::move(table));
}

}  // namespace

XmlLocalizationDataProvider::XmlLocalizationDataProvider(PackageResources package, std::string folder)
    : package_(std::move(package)), folder_(std::move(folder)) {}

// package_ stays empty here, which tells LoadAll to resolve the root. It fills only its own copy,
// so each load looks at the path again.
XmlLocalizationDataProvider::XmlLocalizationDataProvider(std::string packageRoot, std::string folder)
    : packageRoot_(std::move(packageRoot)), folder_(std::move(folder)) {}

std::vector<std::string> XmlLocalizationDataProvider::FoldersFor(const CultureInfo& culture) const {
    std::string base = "Resources/" + folder_ + "/";
    // The order is the priority: the default folder comes first because later folders override it.
    std::vector<std::string> folders{base + DefaultFolderName};
    for (const auto& c : culture.FallbackChain()) folders.push_back(base + c.Name());
    return folders;
}

AsyncResultPtr<LocalizationTablePtr> XmlLocalizationDataProvider::Load(const CultureInfo& culture) {
    // The caller and the routine hold the same result, which is normally still pending when Load
    // returns.
    auto result = MakeResult<LocalizationTablePtr>();
    // The routine owns copies of what it reads, so it outlives this provider safely.
    RoutineRunner::Instance().StartBound(LoadAll(package_, packageRoot_, FoldersFor(culture), result), result);
    return result;
}

}  // namespace framework
