// Prefabs: node trees written as JSON (see docs/prefabs.md). Component types are found by the
// "type" member in a registry; the built-in ones are registered by the engine, game scripts
// register themselves (QD_REGISTER_COMPONENT) so a prefab can name them.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/node.h"

namespace qd {

class AssetStore;

using ComponentFactory = std::function<std::unique_ptr<Component>()>;

void RegisterComponentType(std::string name, ComponentFactory factory);
template <class T>
void RegisterComponentType(std::string name) {
    RegisterComponentType(std::move(name), [] { return std::unique_ptr<Component>(new T()); });
}
// Null for an unknown name.
std::unique_ptr<Component> CreateComponent(std::string_view type);

// Builds a detached tree from a prefab object. Problems (an unknown component type, a member of
// the wrong type, a missing nested prefab) are logged with `source` and the part is skipped;
// null only when `doc` is not a node object at all, or when its nodes nest more than 64 deep
// (through "children" and nested prefabs; logged).
std::unique_ptr<Node> BuildPrefab(const nlohmann::json& doc, AssetStore& assets, std::string_view source);

// Field readers for Component::Load: each leaves `out` alone when the member is absent or of the
// wrong type (the latter logged).
namespace prefab {
void Read(const nlohmann::json& f, const char* key, float& out);
void Read(const nlohmann::json& f, const char* key, int& out);
void Read(const nlohmann::json& f, const char* key, bool& out);
void Read(const nlohmann::json& f, const char* key, std::string& out);
void Read(const nlohmann::json& f, const char* key, Vec2& out);
void Read(const nlohmann::json& f, const char* key, Vec3& out);
void Read(const nlohmann::json& f, const char* key, Color& out);
}  // namespace prefab

}  // namespace qd

namespace qd {
// "qd::Board" -> "Board": prefabs name classes without their namespace.
constexpr std::string_view UnqualifiedName(std::string_view n) {
    const size_t at = n.rfind("::");
    return at == std::string_view::npos ? n : n.substr(at + 2);
}
}  // namespace qd

#define QD_CONCAT_INNER(a, b) a##b
#define QD_CONCAT(a, b) QD_CONCAT_INNER(a, b)
// Registers a component class under its class name (without namespace) at static-initialisation
// time. The core is linked whole into every program, so these registrations are never dropped.
#define QD_REGISTER_COMPONENT(T)                                                \
    namespace {                                                                 \
    const bool QD_CONCAT(qd_registered_, __LINE__) = [] {                       \
        ::qd::RegisterComponentType<T>(std::string(::qd::UnqualifiedName(#T))); \
        return true;                                                            \
    }();                                                                        \
    }
