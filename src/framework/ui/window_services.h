// What the window framework takes from the resource cache and the sound manager.
#pragma once

#include <string_view>

namespace qd {

class Node;

// The window's template by resource path, loaded once and kept by the resource cache.
const Node* LoadWindowTemplate(std::string_view path);
// Every window button click plays "ButtonTap" at volume 1.
void PlayClickSound();

}  // namespace qd
