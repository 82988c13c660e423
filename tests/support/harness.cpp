/*
 * Builds a game context and a loop over it, then hands out scene pieces for tests to assemble by
 * hand. The context must exist before the loop, and the member order destroys them the other way
 * round. Temporary folders are separate objects that delete their contents when they go.
 */
#include "support/harness.h"

#include <atomic>
#include <fstream>
#include <random>

namespace qd::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    // The counter keeps folders of one process apart even if the random numbers repeat.
    path_ = fs::temp_directory_path() /
            ("quadrille-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error code form does not throw on a failed removal, which in a destructor would end the
    // test program.
    fs::remove_all(path_, ec);
}

fs::path TempDir::Write(const std::string& relative, const std::string& content) const {
    const fs::path p = path_ / relative;
    fs::create_directories(p.parent_path());
    // The unnamed stream is closed at the end of this statement, so the content is flushed before
    // the path is returned.
    std::ofstream(p, std::ios::binary) << content;
    return p;
}

Harness::Harness(ContextOptions options) {
    context_ = std::make_unique<GameContext>(std::move(options));
    loop_ = std::make_unique<GameLoop>(*context_, platform_);
}

void Harness::Step(int frames) {
    for (int i = 0; i < frames; ++i) loop_->Frame();
}

Camera* Harness::AddMainCamera(float orthoSize) {
    Node* n = scene().CreateNode("Main Camera");
    n->SetLocalPosition({0, 0, -10});
    auto* c = n->AddComponent<Camera>();
    c->orthographicSize = orthoSize;
    c->role = Camera::Role::Main;
    return c;
}

Camera* Harness::AddInterfaceCamera(float orthoSize) {
    Node* n = scene().CreateNode("UICamera");
    n->SetLocalPosition({0, 0, -10});
    auto* c = n->AddComponent<Camera>();
    c->orthographicSize = orthoSize;
    c->role = Camera::Role::Interface;
    return c;
}

Node* Harness::AddRootCanvas(float match) {
    Node* n = scene().CreateNode("Canvas");
    n->AddComponent<RectTransform>();
    n->AddComponent<Canvas>();
    auto* s = n->AddComponent<CanvasScaler>();
    s->matchWidthOrHeight = match;
    return n;
}

Node* Harness::AddRect(Node* parent, const std::string& name, Vec2 size, Vec2 pos) {
    Node* n = parent->AddChild(name);
    auto* r = n->AddComponent<RectTransform>();
    r->sizeDelta = size;
    r->anchoredPosition = pos;
    return n;
}

}  // namespace qd::test
