/*
 * Builds the notice on first use and afterwards only rewrites and toggles it. No pointer is kept:
 * each call looks the node up by name under the scene root, so a notice that went away with its
 * scene is simply made again by the next Show.
 */
#include "screens/save_failed_notice/save_failed_notice.h"

#include "data/localization.h"
#include "engine/components.h"
#include "engine/engine.h"

namespace qd {

namespace {
// Above the windows, below the start-up's failure message.
constexpr int kSortingOrder = 9000;
constexpr float kBandHeight = 230;

Node* Find() { return Engine::Current().scene.root().Find(SaveFailedNotice::kNodeName); }

Node* Make() {
    Node* canvas = Engine::Current().scene.CreateNode(SaveFailedNotice::kNodeName);
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>()->sortingOrder = kSortingOrder;
    canvas->AddComponent<CanvasScaler>();
    Node* band = canvas->AddChild("Band");
    auto* r = band->AddComponent<RectTransform>();
    r->anchorMin = {0, 1};
    r->anchorMax = {1, 1};
    r->pivot = {0.5f, 1};
    // The anchors span the parent's top edge, so width 0 means full width, and the top pivot lets
    // the band hang down from there.
    r->sizeDelta = {0, kBandHeight};
    auto* bg = band->AddComponent<Image>();
    bg->color = {0.55f, 0.08f, 0.08f, 0.92f};
    bg->raycastTarget = false;
    Node* message = band->AddChild("Message");
    auto* mr = message->AddComponent<RectTransform>();
    mr->Fill();
    // Relative to the filled band: 80 narrower and 30 lower, which leaves the text a height of
    // 200.
    mr->sizeDelta = {-80, -30};
    auto* t = message->AddComponent<Text>();
    t->fontSize = 40;
    t->color = Color::White();
    return canvas;
}
}  // namespace

void SaveFailedNotice::Show(const std::filesystem::path& folder) {
    Node* notice = Find();
    if (!notice) notice = Make();
    const std::string message = LocalizationMgr::Instance().GetString(kTextKey).value_or(
        "Your progress could not be saved in this folder:");
    // This path must match the node names given in Make.
    notice->Find("Band/Message")->GetComponent<Text>()->text = message + "\n" + folder.string();
    notice->SetActive(true);
}

void SaveFailedNotice::Hide() {
    if (Node* notice = Find()) notice->SetActive(false);
}

bool SaveFailedNotice::IsShown() {
    const Node* notice = Find();
    return notice && notice->activeSelf();
}

}  // namespace qd
