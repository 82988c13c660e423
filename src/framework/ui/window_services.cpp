/*
 * Forwards template loads and the click sound to two singletons, so callers need neither manager's
 * header.
 */
#include "framework/ui/window_services.h"

#include "framework/resources/resource_manager.h"
#include "framework/resources/sound_manager.h"

namespace qd {

const Node* LoadWindowTemplate(std::string_view path) { return ResourceManager::Instance().Load<Node>(path); }

void PlayClickSound() { SoundManager::Instance().PlaySound2D("ButtonTap", 1); }

}  // namespace qd
