#pragma once
// The staged switch from one installed manifest to the next: files replaced
// in one rename after their bytes are on disk, and the bundles only the
// replaced manifests named removed once the new one is installed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/bundles/bundle_manifest.hpp"

namespace Script::Downloader {

// Writes `data` to "<path>.tmp", flushes it to disk and renames it over
// `path`, then flushes the folder: after a crash at any moment `path` holds
// its old content or all of the new. Throws engine::IOException.
void ReplaceFileAtomically(const std::string& path, std::string_view data);

// The manifest in the file at `path`, or none when it is absent or damaged.
std::optional<framework::BundleManifest> ReadManifestIfAny(const std::string& path);

// Deletes from `storableFolder` the bundle files (with any kept partial
// transfer) named by `replaced` but by neither `saved` nor any installed
// manifest ("manifest_*.dat") of the folder. Nothing is
// deleted when an installed manifest of the folder cannot be read, as its
// bundles are then unknown. Problems are logged, never thrown: the switch
// itself is already done.
void RemoveReplacedBundles(const std::string& storableFolder, const std::vector<framework::BundleManifest>& replaced,
                           const framework::BundleManifest& saved);

}  // namespace Script::Downloader
