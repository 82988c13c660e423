// The bag handed to a window when it is shown or hidden: text keys to any value, plus named
// actions. A missing or empty key reads as none.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qd {

class UIWindowContextData {
public:
    // The value under key, or an empty std::any.
    std::any Get(const std::string& key) const;
    // Adds or replaces; an empty key is ignored.
    void Set(const std::string& key, std::any value);
    bool ContainsKey(const std::string& key) const;

    // The value as T when it holds exactly a T, else none.
    template <class T>
    std::optional<T> GetAs(const std::string& key) const {
        std::any v = Get(key);
        if (const T* t = std::any_cast<T>(&v)) return *t;
        return std::nullopt;
    }

    std::string name;
    std::any data;
    std::map<std::string, std::function<void()>> actions;

private:
    std::unique_ptr<std::map<std::string, std::any>> values_;  // made on first write
};

}  // namespace qd
