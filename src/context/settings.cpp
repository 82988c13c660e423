/*
 * Answers typed lookups by dotted key from one JSON document that is loaded on first use. The
 * getters go through Lookup and so through All, which fills doc_ once. A value of another JSON
 * type counts as missing and yields the fallback.
 */
#include "context/settings.h"

#include "engine/engine.h"
#include "engine/log.h"

namespace qd {

const nlohmann::json& Settings::All() {
    if (!loaded_) {
        // Set before reading, so a missing or malformed resource is not tried again and the empty
        // object stays in use.
        loaded_ = true;
        if (auto text = Engine::Current().assets.Text("settings")) {
            // With exceptions off, bad JSON comes back as a discarded value, which fails the
            // is_object test.
            auto parsed = nlohmann::json::parse(*text, nullptr, false);
            if (parsed.is_object())
                doc_ = std::move(parsed);
            else
                log::Error("settings.json is not a JSON object; using defaults");
        }
    }
    return doc_;
}

const nlohmann::json* Settings::Lookup(const std::string& key) {
    const nlohmann::json* cur = &All();
    size_t start = 0;
    // Each pass descends one key part: "a.b" looks up "a", then "b"; start then becomes 4, past
    // the size of 3, and ends the loop.
    while (start <= key.size()) {
        size_t dot = key.find('.', start);
        if (dot == std::string::npos) dot = key.size();
        if (!cur->is_object()) return nullptr;
        auto it = cur->find(key.substr(start, dot - start));
        if (it == cur->end()) return nullptr;
        cur = &*it;
        start = dot + 1;
    }
    return cur;
}

std::string Settings::GetString(const std::string& key, const std::string& fallback) {
    const nlohmann::json* v = Lookup(key);
    return v && v->is_string() ? v->get<std::string>() : fallback;
}

bool Settings::GetBool(const std::string& key, bool fallback) {
    const nlohmann::json* v = Lookup(key);
    return v && v->is_boolean() ? v->get<bool>() : fallback;
}

double Settings::GetNumber(const std::string& key, double fallback) {
    const nlohmann::json* v = Lookup(key);
    return v && v->is_number() ? v->get<double>() : fallback;
}

void Settings::Set(const std::string& key, nlohmann::json value) {
    // Going through All loads the file first, so a later load cannot overwrite the value set here.
    nlohmann::json* cur = &const_cast<nlohmann::json&>(All());
    size_t start = 0;
    for (;;) {
        const size_t dot = key.find('.', start);
        // A plain value in the middle of the path is replaced by an object, losing the old value.
        if (!cur->is_object()) *cur = nlohmann::json::object();
        if (dot == std::string::npos) {
            (*cur)[key.substr(start)] = std::move(value);
            return;
        }
        cur = &(*cur)[key.substr(start, dot - start)];
        start = dot + 1;
    }
}

}  // namespace qd
