#include "services/analytics_queue.h"

#include <cstdint>
#include <optional>
#include <system_error>

#include "engine/kv_store.h"
#include "engine/log.h"

namespace qd {

bool AnalyticsQueue::Append(std::string_view line, std::string* err) {
    std::lock_guard lock(mutex_);
    return files::AppendToFile(file_, line, err);
}

std::vector<std::string> AnalyticsQueue::NextBatch(size_t max) {
    if (acceptedAhead_) {
        if (!DropHead(acceptedAhead_)) return {};
        acceptedAhead_ = 0;
    }
    std::vector<std::string> lines;
    {
        std::lock_guard lock(mutex_);
        lines = ReadLines();
    }
    if (lines.size() > max) lines.resize(max);
    return lines;
}

bool AnalyticsQueue::Accepted(size_t n) {
    if (DropHead(n)) return true;
    acceptedAhead_ = n;
    return false;
}

std::vector<std::string> AnalyticsQueue::ReadLines() const {
    std::vector<std::string> lines;
    std::string err;
    const auto text = files::ReadWholeFile(file_, SIZE_MAX, /*followLink=*/false, &err);
    if (!text) {
        std::error_code ec;
        if (std::filesystem::is_symlink(file_, ec))
            log::Error("analytics: the queue {} is a link; it is not read", file_.string());
        return lines;
    }
    size_t start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        if (end > start) lines.emplace_back(*text, start, end - start);
        start = end + 1;
    }
    return lines;
}

// Events queued meanwhile stay behind the ones taken off.
bool AnalyticsQueue::DropHead(size_t n) {
    std::lock_guard lock(mutex_);
    const std::vector<std::string> now = ReadLines();
    std::string rest;
    for (size_t i = n; i < now.size(); ++i) rest += now[i] + '\n';
    const std::filesystem::path temp = file_.string() + ".tmp";
    std::string err;
    if (!files::WriteNewFile(temp, rest, &err)) {
        log::Error("analytics: cannot write the rest of the queue to {} ({}); the queue stays as it was",
                   temp.string(), err);
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, file_, ec);
    if (ec) {
        log::Error("analytics: cannot update the queue file {}: {}", file_.string(), ec.message());
        return false;
    }
    return true;
}

}  // namespace qd
