#pragma once
// Reads one localization document:
//   <resources>
//     <string name="greeting">Hello</string>
//     <int name="max">3</int>  <float name="speed">1.5</float>  <bool name="on">true</bool>
//     <color name="tint">#FF8000C0</color>  <vector2 name="offset">1.5,-2</vector2>
//     <group name="ui"><string name="title">Title</string></group>   -> key "ui.title"
//   </resources>
// Any fault throws engine::FormatException naming `file`, with the line.
#include <string>
#include <string_view>

#include "framework/localization/localization_table.hpp"

namespace framework {

LocalizationTable ParseLocalizationDocument(std::string_view text, const std::string& file);

}  // namespace framework
