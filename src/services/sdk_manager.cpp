#include "services/sdk_manager.h"

#include <utility>

#include "context/settings.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "framework/ui/ui_manager.h"
#include "services/admob_mgr.h"
#include "services/desktop_ad_sdk.h"
#include "services/main_thread_dispatcher.h"
#include "services/sdk_third_part.h"

namespace qd {

namespace {
constexpr const char* kVideoOverlay = "UIPrefabs/Panel_AdVideo/Panel_AdVideo";
// The manager's clock hand-over runs before the dispatcher's drain, so what the advert thread
// reported by this frame's clock is handled in this frame.
constexpr int kAdvertClockOrder = -300;
}  // namespace

SDKManager& SDKManager::Instance() {
    if (SDKManager* m = InstanceNotAutoCreate()) return *m;
    Engine& e = GameContext::Current().engine();
    Node* n = e.scene.CreateNode(kNodeName);
    SDKManager* m = nullptr;
    // A missing setting reads as "admob", so only an explicit "none" gives the base kind.
    if (Settings::Instance().GetString("ads.sdk", "admob") == "none")
        m = n->AddComponent<SDKManager>();
    else
        m = n->AddComponent<ADMediation_SDK>();
    // Registered under the base class: one manager, whichever kind.
    m->Awake();
    log::Info("{} is instance", m->ClassName());
    return *m;
}

bool SDKManager::InitSDKManager(std::function<void()> onComplete) {
    // With nothing to start, the callback runs before this returns; the mediation kind calls it
    // later, from the queue.
    if (onComplete) onComplete();
    return true;
}

void SDKManager::onVideoComplete(const std::string&) {
    // The slot is emptied before the call, so a second report finds nothing to call, and a
    // callback may register the next one without losing it.
    if (auto done = std::exchange(playVideoComplete_, nullptr)) done(true);
}

void SDKManager::onVideoFailed(const std::string&) {
    if (auto done = std::exchange(playVideoComplete_, nullptr)) done(false);
}

bool ADMediation_SDK::InitSDKManager(std::function<void()> onComplete) {
    ADMobMgr& ads = ADMobMgr::Instance();
    ads.OnVideoFinished.push_back([](bool success) {
        if (auto* m = dynamic_cast<ADMediation_SDK*>(SDKManager::Existing())) m->OnVideoFinished(success);
    });
    ads.OnInterstitialFinished.push_back([] {
        if (SDKManager* m = SDKManager::Existing()) m->OnInterstitialDidShow();
    });
    // Made now, on the main thread, before the SDK can report anything.
    std::shared_ptr<ActionQueue> main = MainThreadDispatcher::Instance().queue();
    if (!sdk_) {
        Settings& s = Settings::Instance();
        DesktopAdOptions o;
        o.loadSeconds = s.GetNumber("ads.desktop.loadSeconds", 1);
        o.fill = s.GetNumber("ads.desktop.fill", 1);
        o.videoSeconds = s.GetNumber("ads.desktop.videoSeconds", 5);
        o.seed = GameContext::Current().options().seed;
        o.present = [this](double endsAt, bool rewarded) {
            videoEndsAt_ = endsAt;
            showingRewarded_ = rewarded;
            UIManager::Instance().ShowWindow(kVideoOverlay);
        };
        sdk_ = std::make_unique<DesktopAdSdk>(std::move(o));
    }
    ads.SetSdk(sdk_.get());
    std::atomic<bool>* isInit = &isInit_;
    sdk_->Initialize([main, isInit, onComplete = std::move(onComplete)](const AdInitStatus* status) {
        log::Info("advert SDK: start begun");
        *isInit = true;
        if (status) {
            log::Info("init status");
            log::Info("init status success");
            for (auto& [name, state] : status->adapters)
                log::Info("chanel:{};status:{}", name, AdapterStateName(state));
            log::Info("init adpater");
        }
        main->Enqueue([onComplete] {
            if (ADMobMgr* ads = ADMobMgr::InstanceNotAutoCreate()) ads->Init();
            log::Info("init ADMobMgr");
            if (onComplete) onComplete();
        });
    });
    log::Info("Init SDK_ThirdPart");
    SDK_ThirdPart::Instance().Init();
    log::Info("Init SDK_ThirdPart end");
    return true;
}

bool ADMediation_SDK::IsCanShowInterstitialAD(const std::string&) {
    if (!isInit_) return false;
    ADMobMgr* ads = ADMobMgr::InstanceNotAutoCreate();
    return ads && ads->IsCanShowInterstitial();
}

bool ADMediation_SDK::ShowInterstitialAD(const std::string&) {
    if (!isInit_) return false;
    ADMobMgr* ads = ADMobMgr::InstanceNotAutoCreate();
    return ads && ads->ShowInterstitial();
}

bool ADMediation_SDK::ShowOrHideBannerAD(bool flag, const std::string&) {
    if (!isInit_) return false;
    if (ADMobMgr* ads = ADMobMgr::InstanceNotAutoCreate()) {
        if (flag)
            ads->ShowBanner();
        else
            ads->HideBanner();
    }
    return true;
}

bool ADMediation_SDK::IsCanPlayVideo(const std::string&) {
    // The flag turns true slightly before the queues' Init has run, so the queues are asked as
    // well.
    if (!isInit_) return false;
    ADMobMgr* ads = ADMobMgr::InstanceNotAutoCreate();
    return ads && ads->IsCanShowVideo();
}

bool ADMediation_SDK::ShowRewardVideo(const std::string&) {
    ADMobMgr* ads = ADMobMgr::InstanceNotAutoCreate();
    return ads && ads->ShowVideo();
}

bool ADMediation_SDK::VideoReady() const {
    ADMobMgr* ads = ADMobMgr::InstanceNotAutoCreate();
    return isInit_ && ads && ads->HasLoadedVideo();
}

bool ADMediation_SDK::VideoShowing() const { return sdk_ && sdk_->IsShowing(); }

void ADMediation_SDK::SendEvent(const std::string& eventName, const EventParams& dict) {
    SDK_ThirdPart::Instance().SendEvent(eventName, dict);
}

void ADMediation_SDK::OnVideoFinished(bool success) {
    // The overlay is hidden before the callback runs, so whatever that callback opens is not
    // covered by it. During the quit there may be no UI left.
    if (UIManager* ui = UIManager::InstanceNotAutoCreate())
        ui->HideWindow(std::string_view(kVideoOverlay), false);
    if (success)
        onVideoComplete({});
    else
        onVideoFailed({});
}

void ADMediation_SDK::CloseVideo() {
    if (sdk_) sdk_->CloseShowing();
}

void ADMediation_SDK::Update() {
    // The same clock as videoEndsAt_, so a video runs on in real time whatever game time does.
    if (sdk_) sdk_->AdvanceClock(Engine::Current().clock.realtime());
    if (SDK_ThirdPart* services = SDK_ThirdPart::InstanceNotAutoCreate())
        services->Tick(Engine::Current().clock.realtime());
}

int ADMediation_SDK::ExecutionOrder() const { return kAdvertClockOrder; }

void ADMediation_SDK::OnDestroy() {
    // The SDK's thread stops before the queues it reports to go away.
    sdk_.reset();
    SDKManager::OnDestroy();
}

}  // namespace qd
