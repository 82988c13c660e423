// The remote configuration's fetch in the browser: the page's fetch instead of a worker thread,
// the same outcome handed to the main thread's dispatcher.
#include <memory>

#include "context/settings.h"
#include "engine/log.h"
#include "services/main_thread_dispatcher.h"
#include "services/remote_config_mgr.h"
#include "services/web/fetch_bridge.h"

namespace qd {

void RemoteConfigMgr::FetchDataAsync() {
    log::Info("Fetching data...");
    std::shared_ptr<ActionQueue> main = MainThreadDispatcher::Instance().queue();
    FetchRequest request;
    request.url = url_;
    request.timeoutSeconds = Settings::Instance().GetNumber("remoteConfig.timeoutSeconds", 10);
    request.maxBytes = kMaxConfigBytes;
    FetchAsync(request, [main](const HttpResult& r) { QueueFetchOutcome(r, *main); });
}

}  // namespace qd
