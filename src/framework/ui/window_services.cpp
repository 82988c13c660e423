#include "framework/ui/window_services.h"

#include "engine/engine.h"

namespace qd {

// Placeholder until the resource cache and the sound manager join the framework: templates come
// straight from the asset store (which caches them too) and clicks are silent.
std::shared_ptr<const nlohmann::json> LoadWindowTemplate(std::string_view path) {
    return Engine::Current().assets.Prefab(path);
}

void PlayClickSound() {}

}  // namespace qd
