/*
 * Reads test for a missing map first, since a bag that was never written holds a null pointer, and
 * Get hands back a copy of the stored value.
 */
#include "framework/ui/window_context_data.h"

namespace qd {

std::any UIWindowContextData::Get(const std::string& key) const {
    if (key.empty() || !values_) return {};
    auto it = values_->find(key);
    return it == values_->end() ? std::any() : it->second;
}

void UIWindowContextData::Set(const std::string& key, std::any value) {
    if (key.empty()) return;
    if (!values_) values_ = std::make_unique<std::map<std::string, std::any>>();
    (*values_)[key] = std::move(value);
}

bool UIWindowContextData::ContainsKey(const std::string& key) const {
    return !key.empty() && values_ && values_->count(key) != 0;
}

}  // namespace qd
