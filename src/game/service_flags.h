// The command-line flags of the outside services: each replaces its setting for this run.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "context/settings.h"
#include "services/remote_config_mgr.h"

namespace qd {

// Each flag is an optional, so one not given on the command line stays empty and its setting is
// left alone. Add runs before the command line is parsed, Apply after it.
struct ServiceFlags {
    std::optional<std::string> analyticsUrl, remoteConfigUrl, connectivityUrl;
    std::optional<double> adFill, adLoadSeconds, adVideoSeconds;

    // CLI11 keeps references to these fields and fills them while parsing, so the object must stay
    // in place until then. A number outside its range makes the parse fail, so Apply gets no such
    // value.
    void Add(CLI::App& cli) {
        cli.add_option("--analytics-url", analyticsUrl,
                       "Send analytics batches to this address (default: none)");
        cli.add_option("--remote-config-url", remoteConfigUrl,
                       "Fetch the remote configuration from this address at start");
        cli.add_option("--connectivity-url", connectivityUrl, "Address the connectivity check requests");
        cli.add_option("--ad-fill", adFill, "Chance that a simulated advert loads, 0 to 1 (default 1)")
            ->check(CLI::Range(0.0, 1.0));
        cli.add_option("--ad-load-seconds", adLoadSeconds,
                       "Seconds a simulated advert takes to load (default 1)")
            ->check(CLI::Range(0.0, 3600.0));
        cli.add_option("--ad-video-seconds", adVideoSeconds, "Length of the simulated video (default 5)")
            ->check(CLI::Range(0.0, 3600.0));
    }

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
