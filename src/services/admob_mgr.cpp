/*
 * Runs a small pool of rewarded units through loading, showing and replacement. InitVideo fills
 * the queue and starts the timer; the SDK's reports then move the records between states, and
 * CheckVideoFill swaps failed or watched units for fresh ones. A show takes two steps:
 * IsCanShowVideo picks a loaded unit into rewardVideo_, and ShowVideo uses up that pick. The
 * shared reward flag carries the result from the reward report to the close report.
 */
#include "services/admob_mgr.h"

#include "context/settings.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "services/event_manager.h"

namespace qd {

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
    videoID = Settings::Instance().GetString("ads.android.video");
    // Both videoID and main_ must be set before InitVideo, because LoadRewardAd uses them for the
    // first units.
    main_ = MainThreadDispatcher::Instance().queue();
    InitVideo();
}

void ADMobMgr::OnDestroy() {
    // The timer's callback holds a bare this, so it must not outlive the manager; the engine
    // itself may already be gone.
    if (Engine* e = Engine::CurrentOrNull(); e && refillTimer_) e->scheduler.Cancel(refillTimer_);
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
    auto main = main_;
    // The handlers capture copies of these shared pointers rather than this, so a late report
    // never touches a destroyed manager.
    auto earned = earnedReward_;
    auto queued = [main](std::function<void(ADMobMgr&)> fn) {
        main->Enqueue([fn = std::move(fn)] {
            if (ADMobMgr* m = InstanceNotAutoCreate()) fn(*m);
        });
    };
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
        // Read now, on the reporting thread: the flag is cleared as soon as the report is queued,
        // so the queued action needs its own copy.
        const bool isReward = *earned;
        queued([isReward, earned](ADMobMgr& m) {
            log::Info("HandleRewardVideoClosed {}", earned->load());
            m.RaiseVideoFinished(isReward);
            // The opening report marked this unit Watched, so the check replaces it now instead of
            // at the next timer run.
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

bool ADMobMgr::ShowVideo() {
    // Taking the pick out means one pick gives at most one show; another call returns false until
    // IsCanShowVideo picks again.
    RewardedAdPtr unit = std::exchange(rewardVideo_, nullptr);
    if (!unit || !unit->IsLoaded()) return false;
    unit->Show();
    return true;
}

void ADMobMgr::CheckVideoFill() {
    removeVideos_.clear();
    log::Info("开始查询激励视频填充情况:");
    for (auto& [unit, record] : videoQueues_) {
        log::Info("{}激励的状态是:{}", record.ID, AdStateName(record.adState));
        if (record.adState == AdState::LoadFailed || record.adState == AdState::Watched)
            removeVideos_.push_back(unit);
    }
    for (const RewardedAdPtr& old : removeVideos_) {
        for (auto& entry : videoQueues_) {
            if (entry.first != old) continue;
            // A swap in place keeps the queue's size and order, so a record's ID still matches its
            // position.
            entry.second.adState = AdState::Loading;
            // The old unit is dropped, not destroyed; the record keeps its ID and its place.
            entry.first = LoadRewardAd();
            break;
        }
    }
}

void ADMobMgr::RaiseVideoFinished(bool rewarded) {
    auto handlers = OnVideoFinished;  // a handler may subscribe another
    for (auto& h : handlers)
        if (h) h(rewarded);
}

}  // namespace qd
