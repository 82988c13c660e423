// The game's own settings (advert unit ids, service addresses, the support mail address), read
// once from the text resource "settings" (assets/settings.json).
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "context/context.h"

namespace qd {

class Settings : public Singleton<Settings> {
public:
    // The text under a dotted key ("ads.android.banner"), or fallback when missing or not a text.
    std::string GetString(const std::string& key, const std::string& fallback = {});
    bool GetBool(const std::string& key, bool fallback = false);
    double GetNumber(const std::string& key, double fallback = 0);
    // Replaces the value under a dotted key for this run (a command-line flag over the file).
    void Set(const std::string& key, nlohmann::json value);
    const nlohmann::json& All();

private:
    const nlohmann::json* Lookup(const std::string& key);
    bool loaded_ = false;
    nlohmann::json doc_ = nlohmann::json::object();
};

}  // namespace qd
