/*
 * Turns JSON node objects into detached node trees, creating components by name from a registry of
 * factories. Build does the work recursively: it starts from a nested prefab or an empty node,
 * lays the object's own fields over it, adds components, then children, and sets the active flag
 * last. Local faults are logged and cost only the part concerned, while excessive tree depth sets
 * a flag in the shared build state that abandons the whole build. The Read functions change their
 * target only when the member is present and well formed, so defaults and inherited values
 * survive.
 */
#include "engine/prefab.h"

#include <map>
#include <nlohmann/json.hpp>

#include "engine/assets.h"
#include "engine/components.h"
#include "engine/log.h"

namespace qd {

namespace {
// A function-local static is constructed on first use, so registrations running during static
// initialisation find a live map whatever order the source files are initialised in. The
// transparent comparator lets CreateComponent look up a string_view without building a string.
std::map<std::string, ComponentFactory, std::less<>>& Registry() {
    static std::map<std::string, ComponentFactory, std::less<>> r;
    return r;
}

constexpr int kMaxNesting = 16;
// Nodes within nodes, through "children" and nested prefabs alike: the tree code recurses, so a
// hostile file must not reach the stack's end.
constexpr int kMaxTreeDepth = 64;

struct BuildState {
    AssetStore& assets;
    bool tooDeep = false;  // set once: the whole build is refused
};

void Wrong(const char* key, const char* want) { log::Error("prefab field \"{}\" should be {}", key, want); }

// `depth` counts prefabs within prefabs, `level` the node's place in the tree (the root is 1).
std::unique_ptr<Node> Build(const nlohmann::json& doc, BuildState& state, std::string_view source, int depth,
                            int level);

// Each field starts from the node's current value, so a member absent from the JSON keeps what the
// nested prefab set.
void ApplyNodeFields(Node& n, const nlohmann::json& doc, std::string_view source) {
    if (auto it = doc.find("name"); it != doc.end() && it->is_string()) n.name = it->get<std::string>();
    if (auto it = doc.find("tag"); it != doc.end() && it->is_string()) n.tag = it->get<std::string>();
    Vec3 p = n.localPosition();
    prefab::Read(doc, "position", p);
    n.SetLocalPosition(p);
    Vec3 s = n.localScale();
    // A single number scales all three axes, so 2 becomes (2, 2, 2). An array goes through the
    // Vec3 reader, where [2, 3] leaves z as it was.
    if (auto it = doc.find("scale"); it != doc.end() && it->is_number()) {
        float k = it->get<float>();
        s = {k, k, k};
    } else {
        prefab::Read(doc, "scale", s);
    }
    n.SetLocalScale(s);
    float rot = n.localRotation();
    prefab::Read(doc, "rotation", rot);
    n.SetLocalRotation(rot);
    (void)source;
}

std::unique_ptr<Node> Build(const nlohmann::json& doc, BuildState& state, std::string_view source, int depth,
                            int level) {
    // Level 64 is still built and 65 is refused. The flag tells callers that this null must end
    // the build, unlike the other nulls, which only drop one node.
    if (level > kMaxTreeDepth) {
        log::Error(
            "{}: nodes nested deeper than {} (\"children\" or nested prefabs); the prefab is not built",
            source, kMaxTreeDepth);
        state.tooDeep = true;
        return nullptr;
    }
    if (!doc.is_object()) {
        log::Error("{}: a node must be a JSON object", source);
        return nullptr;
    }
    // Needed besides the level check: a prefab whose root names itself as its prefab stays on the
    // same level forever, and only depth grows. The outermost document has depth 0, so 16 nested
    // prefabs pass and the next is refused.
    if (depth > kMaxNesting) {
        log::Error("{}: prefabs nested too deep (a prefab that contains itself?)", source);
        return nullptr;
    }
    std::unique_ptr<Node> n;
    if (auto it = doc.find("prefab"); it != doc.end()) {
        if (!it->is_string()) {
            log::Error("{}: \"prefab\" must be a resource path", source);
            return nullptr;
        }
        const std::string path = it->get<std::string>();
        auto inner = state.assets.Prefab(path);
        if (!inner) return nullptr;
        // The nested root becomes this node rather than a child of it, so level stays the same
        // while depth goes up by one.
        n = Build(*inner, state, path, depth + 1, level);
        if (!n) return nullptr;
    } else {
        n = std::make_unique<Node>();
    }
    ApplyNodeFields(*n, doc, source);
    // Not inherited: a nested prefab whose root is inactive becomes active here unless this object
    // says otherwise.
    bool active = true;
    prefab::Read(doc, "active", active);
    if (auto it = doc.find("components"); it != doc.end()) {
        if (!it->is_array()) {
            log::Error("{}: \"components\" of node \"{}\" must be an array", source, n->name);
        } else {
            for (auto& c : *it) {
                const auto type = c.is_object() && c.contains("type") && c["type"].is_string()
                                      ? c["type"].get<std::string>()
                                      : std::string();
                auto comp = CreateComponent(type);
                if (!comp) {
                    log::Error("{}: node \"{}\" has an unknown component type \"{}\"", source, n->name, type);
                    continue;
                }
                // Load runs before the component is attached, so node() is still null inside it;
                // anything that needs the node has to wait for a later callback.
                comp->Load(c);
                bool enabled = true;
                prefab::Read(c, "enabled", enabled);
                Component* added = n->AddComponent(std::move(comp));
                // Adding a rectangle keeps the node where it was; a layout's node is placed by
                // its anchored position instead.
                if (auto* rect = dynamic_cast<RectTransform*>(added)) rect->Load(c);
                if (!enabled) added->SetEnabled(false);
            }
        }
    }
    if (auto it = doc.find("children"); it != doc.end()) {
        if (!it->is_array()) {
            log::Error("{}: \"children\" of node \"{}\" must be an array", source, n->name);
        } else {
            for (auto& ch : *it) {
                auto child = Build(ch, state, source, depth, level + 1);
                // Tested before the child itself, since a plain null child is skipped and its
                // siblings are still built.
                if (state.tooDeep) return nullptr;
                if (child) n->AddChild(std::move(child));
            }
        }
    }
    n->SetActive(active);
    return n;
}
}  // namespace

void RegisterComponentType(std::string name, ComponentFactory factory) {
    // Registering a name again replaces the earlier factory.
    Registry()[std::move(name)] = std::move(factory);
}

std::unique_ptr<Component> CreateComponent(std::string_view type) {
    // Runs before every lookup, so it must tolerate repeated calls.
    RegisterBuiltinComponents();
    auto& r = Registry();
    auto it = r.find(type);
    return it == r.end() ? nullptr : it->second();
}

std::unique_ptr<Node> BuildPrefab(const nlohmann::json& doc, AssetStore& assets, std::string_view source) {
    BuildState state{assets};
    auto tree = Build(doc, state, source, 0, 1);
    return state.tooDeep ? nullptr : std::move(tree);
}

namespace prefab {

void Read(const nlohmann::json& f, const char* key, float& out) {
    auto it = f.find(key);
    if (it == f.end()) return;
    if (it->is_number())
        out = it->get<float>();
    else
        Wrong(key, "a number");
}

void Read(const nlohmann::json& f, const char* key, int& out) {
    auto it = f.find(key);
    if (it == f.end()) return;
    // A value written as 3.0 is parsed as a floating-point number and is refused here, even though
    // it is whole.
    if (it->is_number_integer())
        out = it->get<int>();
    else
        Wrong(key, "an integer");
}

void Read(const nlohmann::json& f, const char* key, bool& out) {
    auto it = f.find(key);
    if (it == f.end()) return;
    if (it->is_boolean())
        out = it->get<bool>();
    else
        Wrong(key, "true or false");
}

void Read(const nlohmann::json& f, const char* key, std::string& out) {
    auto it = f.find(key);
    if (it == f.end()) return;
    if (it->is_string())
        out = it->get<std::string>();
    else
        Wrong(key, "a text");
}

namespace {
// The size is checked before anything is written, so out needs room for maxN floats. Elements
// beyond the array's length keep the caller's presets. A failure midway leaves out partly written,
// which is why callers pass a local buffer and copy it only on success.
bool Floats(const nlohmann::json& a, size_t minN, size_t maxN, float* out) {
    if (!a.is_array() || a.size() < minN || a.size() > maxN) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (!a[i].is_number()) return false;
        out[i] = a[i].get<float>();
    }
    return true;
}
}  // namespace

void Read(const nlohmann::json& f, const char* key, Vec2& out) {
    auto it = f.find(key);
    if (it == f.end()) return;
    float v[2];
    if (Floats(*it, 2, 2, v))
        out = {v[0], v[1]};
    else
        Wrong(key, "[x, y]");
}

void Read(const nlohmann::json& f, const char* key, Vec3& out) {
    auto it = f.find(key);
    if (it == f.end()) return;
    // Presetting z lets a two-element array change x and y alone.
    float v[3] = {0, 0, out.z};
    if (Floats(*it, 2, 3, v))
        out = {v[0], v[1], v[2]};
    else
        Wrong(key, "[x, y] or [x, y, z]");
}

void Read(const nlohmann::json& f, const char* key, Color& out) {
    auto it = f.find(key);
    if (it == f.end()) return;
    // The last preset is alpha, so three numbers give an opaque colour.
    float v[4] = {1, 1, 1, 1};
    // Text that does not parse falls through to Floats, which rejects it for not being an array,
    // and so ends in the error below.
    if (it->is_string() && Color::Parse(it->get<std::string>(), &out)) return;
    if (Floats(*it, 3, 4, v)) {
        out = {v[0], v[1], v[2], v[3]};
        return;
    }
    Wrong(key, "\"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a] in 0..1");
}

}  // namespace prefab

}  // namespace qd
