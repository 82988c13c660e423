// Runs a command line through the shell and collects its exit status and both output streams.
#pragma once

#include <string>

namespace qd::test {

struct ProcessResult {
    int status = -1;  // the exit status; -1 when the command did not exit normally
    std::string out;
    std::string err;
};

// `command` is handed to /bin/sh as it stands: quote paths in it.
ProcessResult RunProcess(const std::string& command);

}  // namespace qd::test
