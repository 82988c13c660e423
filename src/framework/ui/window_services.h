// What the window framework needs from the resource cache and the sound manager.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string_view>

namespace qd {

// The window's template by resource path, loaded once and kept.
std::shared_ptr<const nlohmann::json> LoadWindowTemplate(std::string_view path);
// Every window button click plays "ButtonTap" at volume 1.
void PlayClickSound();

}  // namespace qd
