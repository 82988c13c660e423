// The bot's command-line options, read the same in every build (the browser's has no bot).
#include <charconv>

#include "game/bot.h"

namespace qd {

std::optional<std::pair<int, int>> ParseLevelRange(const std::string& text) {
    auto number = [](const char* from, const char* to) -> std::optional<int> {
        int v = 0;
        auto [p, ec] = std::from_chars(from, to, v);
        if (from == to || ec != std::errc() || p != to || v < 1) return std::nullopt;
        return v;
    };
    const char* begin = text.data();
    const char* end = begin + text.size();
    const size_t dash = text.find('-');
    if (dash == std::string::npos) {
        auto v = number(begin, end);
        if (!v) return std::nullopt;
        return std::pair(*v, *v);
    }
    auto a = number(begin, begin + dash), b = number(begin + dash + 1, end);
    if (!a || !b || *a > *b) return std::nullopt;
    return std::pair(*a, *b);
}

std::optional<RevivePolicy> ParseRevivePolicy(const std::string& text) {
    if (text == "never") return RevivePolicy::Never;
    if (text == "coins") return RevivePolicy::Coins;
    return std::nullopt;
}

std::optional<BotPolicy> ParseBotPolicy(const std::string& text) {
    if (text == "best") return BotPolicy::Best;
    if (text == "casual") return BotPolicy::Casual;
    return std::nullopt;
}

const char* BotPolicyName(BotPolicy policy) { return policy == BotPolicy::Casual ? "casual" : "best"; }

}  // namespace qd
