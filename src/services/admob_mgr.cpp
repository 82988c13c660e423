#include "services/admob_mgr.h"

#include "context/settings.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "services/event_manager.h"

namespace qd {

namespace {
// For the SDK's threads: runs fn on the main thread, during the next drain, on the manager as it
// is then (it may be gone).
auto QueuedOn(std::shared_ptr<ActionQueue> main) {
    return [main = std::move(main)](std::function<void(ADMobMgr&)> fn) {
        main->Enqueue([fn = std::move(fn)] {
            if (ADMobMgr* m = ADMobMgr::InstanceNotAutoCreate()) fn(*m);
        });
    };
}

// The refill check of a queue: units that failed or were watched give their place and record to
// a fresh load. `drop` runs on each old unit before it goes.
template <class Queue, class Unit, class Load, class Drop>
void Refill(Queue& queue, std::vector<Unit>& scratch, Load load, Drop drop) {
    for (const Unit& old : scratch) {
        for (auto& entry : queue) {
            if (entry.first != old) continue;
            entry.second.adState = AdState::Loading;
            drop(old);
            entry.first = load();
            break;
        }
    }
}
}  // namespace

const char* AdStateName(AdState s) {
    switch (s) {
        case AdState::Loading: return "Loading";
        case AdState::LoadFailed: return "LoadFailed";
        case AdState::Loaded: return "Loaded";
        case AdState::Watched: return "Watched";
    }
    return "";
}

void ADMobMgr::OnInit() {
    // The Android ids serve every platform.
    Settings& s = Settings::Instance();
    bannerID = s.GetString("ads.android.banner");
    interstitialID = s.GetString("ads.android.interstitial");
    videoID = s.GetString("ads.android.video");
    main_ = MainThreadDispatcher::Instance().queue();
    InitVideo();
}

void ADMobMgr::OnDestroy() {
    if (Engine* e = Engine::CurrentOrNull())
        for (TimerId t : {refillTimer_, interRefillTimer_})
            if (t) e->scheduler.Cancel(t);
    SceneSingleton<ADMobMgr>::OnDestroy();
}

void ADMobMgr::InitVideo() {
    for (int id = 0; id < cachedVideoNumber; ++id)
        videoQueues_.emplace_back(LoadRewardAd(), VideoAdExtend(id, AdState::Loading));
    refillTimer_ = Engine::Current().scheduler.Every(
        videoUpdateSeconds, [this] { CheckVideoFill(); }, TimeDomain::Real);
}

RewardedAdPtr ADMobMgr::LoadRewardAd() {
    EventManager::RequestAd(VornixEventName::s_video_request);
    if (!sdk_) return nullptr;
    // Reports run on the SDK's thread; all but the reward flag wait for the main thread, where the
    // manager is looked up again (it may be gone by then).
    auto earned = earnedReward_;
    auto queued = QueuedOn(main_);
    RewardedAdHandlers h;
    h.loaded = [queued](const RewardedAdPtr& u) {
        queued([u](ADMobMgr& m) { m.UpdateVideoState(u, AdState::Loaded); });
    };
    h.failedToLoad = [queued](const RewardedAdPtr& u) {
        queued([u](ADMobMgr& m) {
            m.UpdateVideoState(u, AdState::LoadFailed);
            EventManager::RequestAdFail(VornixEventName::s_video_request_fail);
        });
    };
    h.failedToShow = [queued](const RewardedAdPtr&) {
        queued([](ADMobMgr& m) { m.RaiseVideoFinished(false); });
    };
    h.opening = [queued, earned](const RewardedAdPtr& u) {
        *earned = false;
        log::Info("HandleRewardVideoOpened");
        queued([u](ADMobMgr& m) {
            EventManager::SendStandard_AdCompression(AppEventParameterNameExtend::Video);
            m.UpdateVideoState(u, AdState::Watched);
        });
    };
    h.earnedReward = [earned](const RewardedAdPtr&) {
        *earned = true;
        log::Info("HandleRewardVideoRewarded");
    };
    h.closed = [queued, earned](const RewardedAdPtr&) {
        const bool isReward = *earned;
        queued([isReward, earned](ADMobMgr& m) {
            log::Info("HandleRewardVideoClosed {}", earned->load());
            m.RaiseVideoFinished(isReward);
            m.CheckVideoFill();
        });
        *earned = false;
    };
    h.paid = [queued](const RewardedAdPtr&) {
        queued([](ADMobMgr&) { EventManager::SendStandard_AdClick(AppEventParameterNameExtend::Video); });
    };
    RewardedAdPtr unit = sdk_->CreateRewarded(videoID, std::move(h));
    unit->Load();
    return unit;
}

VideoAdExtend* ADMobMgr::Find(const RewardedAdPtr& unit) {
    if (!unit) return nullptr;
    for (auto& [u, record] : videoQueues_)
        if (u == unit) return &record;
    return nullptr;
}

void ADMobMgr::UpdateVideoState(const RewardedAdPtr& unit, AdState state) {
    // A report from a unit that has already been replaced finds no record and is ignored.
    if (VideoAdExtend* record = Find(unit)) record->Update(record->ID, state);
}

bool ADMobMgr::IsCanShowVideo() {
    // The first loaded unit in queue order wins: with unit 0 still Loading and unit 1 Loaded, unit
    // 1 is picked.
    for (auto& [unit, record] : videoQueues_) {
        if (record.adState == AdState::Loaded) {
            rewardVideo_ = unit;
            return true;
        }
    }
    return false;
}

bool ADMobMgr::HasLoadedVideo() const {
    for (auto& entry : videoQueues_)
        if (entry.second.adState == AdState::Loaded) return true;
    return false;
}

namespace {
// Shows the chosen unit of a queue and lets it go. It may have lost its load since it was chosen;
// another loaded unit of the queue shows instead.
template <typename UnitPtr, typename Queue>
bool ShowChosen(UnitPtr& chosen, const Queue& queue) {
    if (!chosen) return false;
    if (!chosen->IsLoaded())
        for (auto& [unit, record] : queue)
            if (record.adState == AdState::Loaded && unit && unit->IsLoaded()) {
                chosen = unit;
                break;
            }
    if (!chosen->IsLoaded()) return false;
    std::exchange(chosen, nullptr)->Show();
    return true;
}
}  // namespace

bool ADMobMgr::ShowVideo() { return ShowChosen(rewardVideo_, videoQueues_); }

void ADMobMgr::CheckVideoFill() {
    removeVideos_.clear();
    log::Info("开始查询激励视频填充情况:");
    for (auto& [unit, record] : videoQueues_) {
        log::Info("{}激励的状态是:{}", record.ID, AdStateName(record.adState));
        if (record.adState == AdState::LoadFailed || record.adState == AdState::Watched)
            removeVideos_.push_back(unit);
    }
    // The old unit is dropped, not destroyed; the record keeps its ID and its place.
    Refill(
        videoQueues_, removeVideos_, [this] { return LoadRewardAd(); }, [](const RewardedAdPtr&) {});
}

void ADMobMgr::InitInterstitial() {
    interQueues_.clear();
    for (int id = 0; id < cachedInterNumber; ++id)
        interQueues_.emplace_back(LoadInterstitialAd(), InterstitialAdExtend(id, AdState::Loading));
    if (interRefillTimer_) Engine::Current().scheduler.Cancel(interRefillTimer_);
    interRefillTimer_ = Engine::Current().scheduler.Every(
        interstitialUpdateSeconds, [this] { CheckInterstitialFill(); }, TimeDomain::Real);
}

InterstitialAdPtr ADMobMgr::LoadInterstitialAd() {
    EventManager::RequestAd(VornixEventName::s_insert_request);
    if (!sdk_) return nullptr;
    auto queued = QueuedOn(main_);
    InterstitialAdHandlers h;
    h.loaded = [queued](const InterstitialAdPtr& u) {
        queued([u](ADMobMgr& m) { m.UpdateInterstitialState(u, AdState::Loaded); });
    };
    h.failedToLoad = [queued](const InterstitialAdPtr& u) {
        queued([u](ADMobMgr& m) {
            m.UpdateInterstitialState(u, AdState::LoadFailed);
            EventManager::RequestAdFail(VornixEventName::s_insert_request_fail);
        });
    };
    h.opening = [queued](const InterstitialAdPtr& u) {
        queued([u](ADMobMgr& m) {
            EventManager::SendStandard_AdCompression(AppEventParameterNameExtend::Interstitial);
            m.UpdateInterstitialState(u, AdState::Watched);
        });
    };
    h.closed = [queued](const InterstitialAdPtr&) {
        queued([](ADMobMgr& m) {
            m.CheckInterstitialFill();
            auto handlers = m.OnInterstitialFinished;  // a handler may subscribe another
            for (auto& done : handlers)
                if (done) done();
        });
    };
    h.leavingApplication = [queued](const InterstitialAdPtr&) {
        queued(
            [](ADMobMgr&) { EventManager::SendStandard_AdClick(AppEventParameterNameExtend::Interstitial); });
    };
    InterstitialAdPtr unit = sdk_->CreateInterstitial(interstitialID, std::move(h));
    unit->Load();
    return unit;
}

InterstitialAdExtend* ADMobMgr::Find(const InterstitialAdPtr& unit) {
    if (!unit) return nullptr;
    for (auto& [u, record] : interQueues_)
        if (u == unit) return &record;
    return nullptr;
}

void ADMobMgr::UpdateInterstitialState(const InterstitialAdPtr& unit, AdState state) {
    if (InterstitialAdExtend* record = Find(unit)) record->Update(record->ID, state);
}

bool ADMobMgr::IsCanShowInterstitial() {
    for (auto& [unit, record] : interQueues_) {
        if (record.adState == AdState::Loaded) {
            interstitial_ = unit;
            return true;
        }
    }
    return false;
}

bool ADMobMgr::ShowInterstitial() { return ShowChosen(interstitial_, interQueues_); }

void ADMobMgr::CheckInterstitialFill() {
    log::Info("开始查询插屏填充情况:");
    removeInters_.clear();
    for (auto& [unit, record] : interQueues_) {
        log::Info("{}插屏状态是:{}", record.ID, AdStateName(record.adState));
        if (record.adState == AdState::LoadFailed || record.adState == AdState::Watched)
            removeInters_.push_back(unit);
    }
    Refill(
        interQueues_, removeInters_, [this] { return LoadInterstitialAd(); },
        [](const InterstitialAdPtr& old) {
            if (old) old->Destroy();
        });
}

void ADMobMgr::InitBanner() {
    m_bannerView = LoadBannerAd();
    m_bannerExtend.emplace(0, AdState::Loading);
}

BannerAdPtr ADMobMgr::LoadBannerAd() {
    EventManager::RequestAd(VornixEventName::s_banner_request);
    if (!sdk_) return nullptr;
    auto queued = QueuedOn(main_);
    BannerAdHandlers h;
    h.loaded = [queued](const BannerAdPtr&) {
        queued([](ADMobMgr& m) {
            m.UpdateBannerState(AdState::Loaded);
            EventManager::SendStandard_AdCompression(AppEventParameterNameExtend::Banner);
        });
    };
    h.failedToLoad = [queued](const BannerAdPtr&) {
        queued([](ADMobMgr& m) {
            m.UpdateBannerState(AdState::LoadFailed);
            EventManager::RequestAdFail(VornixEventName::s_banner_request_fail);
        });
    };
    h.opening = [queued](const BannerAdPtr&) {
        queued([](ADMobMgr&) { EventManager::SendStandard_AdClick(AppEventParameterNameExtend::Banner); });
    };
    h.closed = h.leavingApplication = [](const BannerAdPtr&) {};
    BannerAdPtr unit = sdk_->CreateBanner(bannerID, std::move(h));
    unit->Load();
    return unit;
}

void ADMobMgr::ShowBanner() {
    if (m_bannerView && IsCanShowBanner()) m_bannerView->Show();
}

void ADMobMgr::HideBanner() {
    if (m_bannerView) m_bannerView->Hide();
}

bool ADMobMgr::IsCanShowBanner() const {
    return m_bannerExtend && m_bannerExtend->adState == AdState::Loaded;
}

void ADMobMgr::UpdateBannerState(AdState state) {
    if (m_bannerExtend) m_bannerExtend->adState = state;
}

void ADMobMgr::RaiseVideoFinished(bool rewarded) {
    auto handlers = OnVideoFinished;  // a handler may subscribe another
    for (auto& h : handlers)
        if (h) h(rewarded);
}

}  // namespace qd
