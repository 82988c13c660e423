// What the command line set for the outside services: each replaces its setting for this run.
#pragma once

#include <optional>
#include <string>

#include "context/settings.h"
#include "services/remote_config_mgr.h"

namespace qd {

struct ServiceFlags {
    std::optional<std::string> analyticsUrl, remoteConfigUrl, connectivityUrl;
    std::optional<double> adFill, adLoadSeconds, adVideoSeconds;

    // Inside the game's context, before the first frame.
    void Apply() const {
        // The tests ask whether a flag was given, not whether its value is nonzero: an advert fill
        // of 0 is stored as 0.
        Settings& s = Settings::Instance();
        if (analyticsUrl) s.Set("analytics.url", *analyticsUrl);
        if (connectivityUrl) s.Set("connectivity.url", *connectivityUrl);
        if (adFill) s.Set("ads.desktop.fill", *adFill);
        if (adLoadSeconds) s.Set("ads.desktop.loadSeconds", *adLoadSeconds);
        if (adVideoSeconds) s.Set("ads.desktop.videoSeconds", *adVideoSeconds);
        // The address is stored before Init is called; without the flag this method does neither.
        if (remoteConfigUrl) {
            s.Set("remoteConfig.url", *remoteConfigUrl);
            RemoteConfigMgr::Instance().Init();
        }
    }
};

}  // namespace qd
