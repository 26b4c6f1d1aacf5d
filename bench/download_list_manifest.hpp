#pragma once
// A manifest of `count` one-byte bundles b<i> in folders d<i % 100>/, every
// other one already present in the storable folder: what GetDownloadList
// benchmarks walk.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "framework/bundles/bundle_folders.hpp"
#include "framework/bundles/bundle_manifest.hpp"

namespace ferlow_bench {

inline std::shared_ptr<framework::BundleManifest> HalfPresentManifest(int count) {
    namespace fs = std::filesystem;
    const std::string storable = framework::BundleFolders::StorableFolder();
    std::vector<framework::BundleInfoPtr> infos;
    for (int i = 0; i < count; ++i) {
        auto info = std::make_shared<framework::BundleInfo>();
        info->Name = fmt::format("b{}", i);
        info->Filename = fmt::format("d{}/b{}.bundle", i % 100, i);
        info->FileSize = 1;
        if (i % 2 == 0) {
            fs::create_directories(fs::path(storable + info->Filename).parent_path());
            std::ofstream(storable + info->Filename) << "x";
        }
        infos.push_back(info);
    }
    return std::make_shared<framework::BundleManifest>(1, "", infos);
}

}  // namespace ferlow_bench
