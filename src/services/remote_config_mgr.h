// Remote configuration: fetches a JSON object from the configured address ("remoteConfig.url",
// or --remote-config-url) and checks that its "SortMapKey" is a comma-separated list of
// integers. Nothing in the game reads the list yet. The fetch runs on a worker thread; its
// continuation comes back on the main thread through the dispatcher. Only a 2xx answer completes
// the fetch; 429 is the service throttling it (until its Retry-After, at most a day), anything
// else an error, and so is an answer over kMaxConfigBytes. The worker parses the answer, so a
// large one costs the frame nothing.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "context/context.h"

namespace qd {

struct HttpResult;
class ActionQueue;

enum class RemoteDependencyStatus { Available, UnavailableOther };
enum class FetchTaskState { Completed, Faulted, Canceled };
enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { None, Throttled, Error };

class RemoteConfigMgr : public Singleton<RemoteConfigMgr> {
public:
    static constexpr const char* SortMapKey = "SortMapKey";
    static constexpr size_t kMaxConfigBytes = 1024 * 1024;

    RemoteDependencyStatus dependencyStatus = RemoteDependencyStatus::UnavailableOther;
    bool isRemoteInitialized = false;

    void InitializeRemoteService();
    void FetchDataAsync();
    // The fetch's end, on the main thread: `values` are the members of the object the address
    // answered (texts as they are, anything else as its JSON); a throttled fetch may try again at
    // `throttledUntil` (UTC seconds since the epoch).
    void FetchComplete(FetchTaskState task, LastFetchStatus status, FetchFailureReason reason,
                       double throttledUntil, const std::map<std::string, std::string>& values);
    // What an answer (or the lack of one) means for the fetch, read on the calling thread and
    // handed to FetchComplete on the main thread's queue; the worker and the browser's fetch both
    // end here.
    static void QueueFetchOutcome(const HttpResult& answer, ActionQueue& main);
    void OnGetRemoteConfig();

    // The list the last validation made (empty when the value was empty or malformed).
    const std::vector<int>& sortMaps() const { return sortMaps_; }
    bool fetchDone() const { return fetchDone_; }

    // The pieces of a "3,1,2" list; empty at the first piece that is not a decimal int.
    static std::vector<int> ParseSortMaps(const std::string& value);
    // The members of the JSON object an answer holds (texts as they are, anything else as its
    // JSON); none when the answer is not a JSON object.
    static std::optional<std::map<std::string, std::string>> ReadAnswer(const std::string& body);

protected:
    void OnInit() override;

private:
    std::string url_;
    std::map<std::string, std::string> defaults_, fetched_, active_;
    std::vector<int> sortMaps_;
    bool fetchDone_ = false;
};

}  // namespace qd
