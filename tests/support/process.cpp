// A command line run through the shell, its standard error kept apart in a temporary file.
#include "support/process.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/harness.h"

namespace qd::test {

ProcessResult RunProcess(const std::string& command) {
    TempDir dir;
    const auto errFile = dir.path() / "stderr.txt";
    const std::string cmd = "(" + command + ") 2>'" + errFile.string() + "'";
    ProcessResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(errFile);
    std::stringstream text;
    text << in.rdbuf();
    r.err = text.str();
    return r;
}

}  // namespace qd::test
