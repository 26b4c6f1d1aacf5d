#pragma once
// A development aid: an information asset shown by editors, with an icon,
// a title and sections of heading, text and link.
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset.hpp"
#include "engine/assets/texture_2d.hpp"

namespace Script {

class Readme : public engine::Asset {
public:
    struct Section {
        std::string heading;
        std::string text;
        std::string linkText;
        std::string url;
    };

    explicit Readme(std::string path = "Readme") : engine::Asset(std::move(path)) {}
    const char* TypeName() const override { return "Readme"; }

    std::shared_ptr<engine::Texture2D> icon;
    std::string title;
    std::vector<Section> sections;
    bool loadedLayout = false;
};

}  // namespace Script
