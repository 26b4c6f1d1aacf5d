#pragma once
// Read-only files of an application package: a folder, or a zip file whose
// entries may sit under a prefix ("game/app.json"). Paths are relative to
// the package root and use '/'.
#include <optional>
#include <string>
#include <vector>

namespace framework {

class PackageResources {
public:
    // A folder, or a zip file (entries at the archive's top level). Throws
    // engine::DirectoryNotFoundException when `root` is neither.
    static PackageResources FromPath(const std::string& root);
    static PackageResources FromFolder(std::string folder);
    // `entryPrefix` is "" or a folder inside the archive ("game" or "game/").
    static PackageResources FromZip(std::string zipPath, std::string entryPrefix = {});

    bool IsZip() const { return zipped_; }
    const std::string& Root() const { return root_; }

    // Whether `folder` exists (in a zip: some entry lies under it).
    bool HasFolder(const std::string& folder) const;
    // Names of the files directly inside `folder`, sorted; empty when it is absent.
    std::vector<std::string> ListFiles(const std::string& folder) const;
    // The file's bytes, none when it is absent. Throws engine::IOException
    // when it exists but cannot be read.
    std::optional<std::string> Read(const std::string& file) const;
    // Where a file is, for messages: "/pkg/Resources/a.xml" or "/pkg.zip!/game/Resources/a.xml".
    std::string Describe(const std::string& path) const;

private:
    PackageResources() = default;
    std::string EntryName(const std::string& path) const;
    std::string root_;
    std::string prefix_;  // zip only: "" or ending in '/'
    bool zipped_ = false;
};

}  // namespace framework
