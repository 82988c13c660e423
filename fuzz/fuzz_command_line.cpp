// The command line. The input is the arguments after the program's name, separated by NUL bytes
// (as argv holds them). A run's options are within every flag's range; a refusal says why and
// ends with a failing status; help and the version end the run with status 0 on standard output.
#include <cmath>

#include "app/options.h"
#include "fuzz_support.h"

namespace {

using namespace qd;

void CheckOptions(const ProgramOptions& o) {
    FUZZ_CHECK(o.botRuns >= 1 && o.botRuns <= 1'000'000);
    if (o.window)
        FUZZ_CHECK(o.window->first >= 100 && o.window->first <= 8192 && o.window->second >= 100 &&
                   o.window->second <= 8192);
    if (o.botLevels) FUZZ_CHECK(o.botLevels->first >= 1 && o.botLevels->first <= o.botLevels->second);
    if (o.bot) FUZZ_CHECK(o.headless && o.script.empty() && !o.frames);
    if (!o.bot) FUZZ_CHECK(!o.botLevels && o.botRuns == 1 && o.revive == RevivePolicy::Never);
    if (o.debugShapes) FUZZ_CHECK(!o.debugShapes->empty());
    const ServiceFlags& s = o.services;
    for (const auto& [value, max] :
         {std::pair{s.adFill, 1.0}, {s.adLoadSeconds, 3600.0}, {s.adVideoSeconds, 3600.0}})
        if (value) FUZZ_CHECK(std::isfinite(*value) && *value >= 0 && *value <= max, "%g", *value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qd::fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"quadrille"};
    if (size > 0)
        for (std::string_view a : fuzz::Split(fuzz::Text(data, size), std::string_view("\0", 1)))
            args.emplace_back(a);
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const ParsedCommandLine r =
        ParseCommandLine(static_cast<int>(args.size()), argv.data(), "quadrille fuzz");
    if (r.options) {
        FUZZ_CHECK(r.status == 0 && r.err.empty() && r.out.empty());
        CheckOptions(*r.options);
    } else if (r.status == 0) {
        FUZZ_CHECK(!r.out.empty() && r.err.empty(), "a run that ends at once with status 0 printed nothing");
    } else {
        FUZZ_CHECK(!r.err.empty(), "a refusal without a reason");
    }
    return 0;
}
