// Prefabs built into a live scene: the input is a prefab's JSON. A tree that builds is copied as
// the game copies its templates (the copy has the same nodes and components); both are put under
// the interface canvas of a running scene with both cameras, live through a few frames and are
// destroyed.
#include <nlohmann/json.hpp>

#include "context/context.h"
#include "engine/components.h"
#include "engine/prefab.h"
#include "fuzz_support.h"
#include "game/game_loop.h"
#include "platform/headless/headless_platform.h"

namespace {

using namespace qd;

// A tree's shape below its root's name: activity, component types and the children, depth first.
std::string Shape(const Node& n) {
    std::string out = n.activeSelf() ? "+[" : "-[";
    for (const auto& c : n.components()) out += std::string(c->TypeName()) + ",";
    out += "](";
    for (const auto& child : n.children()) out += child->name + Shape(*child);
    return out + ")";
}

Node* AddCamera(Scene& scene, const char* name, Camera::Role role) {
    Node* n = scene.CreateNode(name);
    n->SetLocalPosition({0, 0, -10});
    auto* c = n->AddComponent<Camera>();
    c->orthographicSize = 9.6f;
    c->role = role;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qd::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto doc = nlohmann::json::parse(fuzz::Text(data, size), nullptr, false);
    if (doc.is_discarded()) return 0;
    HeadlessPlatform platform;
    GameContext context;
    GameLoop loop(context, platform);
    Engine& engine = context.engine();
    AddCamera(engine.scene, "Main Camera", Camera::Role::Main);
    AddCamera(engine.scene, "UICamera", Camera::Role::Interface);
    Node* canvas = engine.scene.CreateNode("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>();

    std::unique_ptr<Node> tree = BuildPrefab(doc, engine.assets, "fuzz");
    if (!tree) return 0;
    // The game copies built trees as templates (pools, list items, the board): a copy is the same.
    const std::unique_ptr<Node> copy = tree->CloneTree();
    FUZZ_CHECK(Shape(*copy) == Shape(*tree), "a copy of a built tree differs from it:\n%s\n%s",
               Shape(*copy).c_str(), Shape(*tree).c_str());
    Node* live = engine.scene.Adopt(std::move(tree), canvas);
    Node* second = engine.Instantiate(*copy, canvas);
    FUZZ_CHECK(second && second->name == copy->name + "(Clone)");
    for (int i = 0; i < 3; ++i) loop.Frame();
    live->Destroy();
    second->Destroy();
    loop.Frame();
    return 0;
}
