// The analytics events waiting for the endpoint: one JSON line each in a file of the data folder,
// oldest first. The main thread appends; the sender (the desktop's worker, the browser's page)
// takes batches off the head. A batch leaves the file only once the endpoint took it and the rest
// is wholly on disk: a failed rewrite (a full disk) keeps the old queue, and nothing is lost. A
// queue that is a link is not read (its file would be sent away).
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qd {

class AnalyticsQueue {
public:
    explicit AnalyticsQueue(std::filesystem::path file) : file_(std::move(file)) {}

    // Any thread. `line` ends with its newline.
    bool Append(std::string_view line, std::string* err);
    // The sender's: the next batch, at most `max` events; empty when nothing waits, or while the
    // events the endpoint already took cannot yet be taken off (they are never sent twice in a run).
    std::vector<std::string> NextBatch(size_t max);
    // The sender's: the endpoint took the first `n` events of the last batch. False when they are
    // still on disk (NextBatch takes them off first).
    bool Accepted(size_t n);

    const std::filesystem::path& file() const { return file_; }

private:
    std::vector<std::string> ReadLines() const;
    bool DropHead(size_t n);

    std::filesystem::path file_;
    std::mutex mutex_;          // the file
    size_t acceptedAhead_ = 0;  // taken by the endpoint, still at the head of the file
};

}  // namespace qd
