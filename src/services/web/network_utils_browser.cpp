// The connectivity check in the browser: the configured address through the page's fetch, an
// answer of any kind counting as connected (a cross-origin address need not allow reading it).
#include <emscripten.h>

#include <cstdlib>
#include <memory>

#include "context/settings.h"
#include "services/main_thread_dispatcher.h"
#include "services/network_utils.h"
#include "services/web/fetch_bridge.h"

extern "C" char* quadrille_net_state();  // web/library_quadrille.js

namespace qd {

std::string NetworkUtils::NetState() {
    char* text = quadrille_net_state();
    std::string state = text ? text : "unknow";
    std::free(text);
    return state;
}

void NetworkUtils::checkInternetConnection(std::function<void(bool)> action) {
    Settings& s = Settings::Instance();
    FetchRequest request;
    request.url = s.GetString("connectivity.url");
    request.timeoutSeconds = s.GetNumber("connectivity.timeoutSeconds", 10);
    request.answerOnly = true;
    std::shared_ptr<ActionQueue> main = MainThreadDispatcher::Instance().queue();
    FetchAsync(request, [main, action = std::move(action)](const HttpResult& r) {
        const bool connected = r.error.empty();
        main->Enqueue([action, connected] {
            if (action) action(connected);
        });
    });
}

}  // namespace qd
