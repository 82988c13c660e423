// The remote configuration's answer. A body that is a JSON object completes the fetch with its
// members, and the map order it names is read as a plain reading of "3,1,2" lists would read it;
// the list reader meets the whole input too.
#include <cerrno>
#include <cstdlib>

#include "context/context.h"
#include "fuzz_support.h"
#include "services/remote_config_mgr.h"

namespace {

using namespace qd;

// Decimal ints, "-" allowed, separated by ","; nothing at all for anything else.
std::vector<int> PlainList(const std::string& value) {
    std::vector<int> out;
    for (std::string_view piece : fuzz::Split(value, ",")) {
        const size_t digits = piece.starts_with('-') ? 1 : 0;
        if (piece.size() == digits || piece.find_first_not_of("0123456789", digits) != std::string_view::npos)
            return {};
        errno = 0;
        const long long v = std::strtoll(std::string(piece).c_str(), nullptr, 10);
        if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return {};
        out.push_back(static_cast<int>(v));
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qd::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(fuzz::Text(data, size));
    FUZZ_CHECK(RemoteConfigMgr::ParseSortMaps(body) == PlainList(body));
    const auto values = RemoteConfigMgr::ReadAnswer(body);
    if (!values) return 0;
    GameContext context;
    RemoteConfigMgr& config = RemoteConfigMgr::Instance();
    config.FetchComplete(FetchTaskState::Completed, LastFetchStatus::Success, FetchFailureReason::None, 0,
                         *values);
    FUZZ_CHECK(config.fetchDone());
    const auto sort = values->find(RemoteConfigMgr::SortMapKey);
    const std::vector<int> expected = sort == values->end() ? std::vector<int>{} : PlainList(sort->second);
    FUZZ_CHECK(config.sortMaps() == expected);
    return 0;
}
