// The remote configuration's fetch in the browser: the page's fetch instead of a worker thread,
// the same outcome handed to the main thread's dispatcher.
#include <algorithm>
#include <chrono>
#include <memory>

#include "context/settings.h"
#include "engine/log.h"
#include "services/main_thread_dispatcher.h"
#include "services/remote_config_mgr.h"
#include "services/web/fetch_bridge.h"

namespace qd {

namespace {
// The configuration is a small JSON object; anything near this is not one.
constexpr size_t kMaxAnswerBytes = 256 * 1024;
}  // namespace

void RemoteConfigMgr::FetchDataAsync() {
    log::Info("Fetching data...");
    std::shared_ptr<ActionQueue> main = MainThreadDispatcher::Instance().queue();
    FetchRequest request;
    request.url = url_;
    request.timeoutSeconds = Settings::Instance().GetNumber("remoteConfig.timeoutSeconds", 10);
    request.maxBytes = kMaxAnswerBytes;
    FetchAsync(request, [main](const HttpResult& r) {
        const bool ok = r.error.empty() && r.status >= 200 && r.status < 300;
        FetchFailureReason reason = FetchFailureReason::None;
        double until = 0;
        if (!ok) {
            reason = r.status == 429 ? FetchFailureReason::Throttled : FetchFailureReason::Error;
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            until = std::chrono::duration<double>(now).count() + std::max(0.0, r.retryAfterSeconds);
        }
        main->Enqueue([ok, reason, until, body = r.body] {
            if (RemoteConfigMgr* m = InstanceNotAutoCreate())
                m->FetchComplete(ok ? FetchTaskState::Completed : FetchTaskState::Faulted,
                                 ok ? LastFetchStatus::Success : LastFetchStatus::Failure, reason, until,
                                 body);
        });
    });
}

}  // namespace qd
