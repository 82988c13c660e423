// quadrille-config: exports the designers' CSV tables to the binary table file, and dumps a
// table file back to CSV.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "data/config_csv.h"
#include "data/config_tables.h"

namespace fs = std::filesystem;

namespace {

// Returns false on any stream or rename error and leaves the message to the caller. The temporary
// file sits in the target's folder, so the rename stays within one file system.
bool WriteFile(const fs::path& file, const void* data, size_t size) {
    // Write beside the target and rename, so a failed run never leaves half a file behind.
    const fs::path temp = fs::path(file.string() + ".tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        // Small writes may sit in the buffer, so a full disk can first show here. Returning now
        // leaves the old target as it was.
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(temp, file, ec);
    return !ec;
}

// Tables are read and serialised in full before the output is touched, so an exception from either
// step leaves an existing file alone.
int Build(const fs::path& tablesDir, const fs::path& output) {
    const qd::Table tables = qd::ReadTablesFromCsv(tablesDir);
    const std::vector<uint8_t> bytes = qd::WriteConfigFile(tables);
    if (!WriteFile(output, bytes.data(), bytes.size())) {
        std::cerr << "quadrille-config: cannot write " << output.string() << "\n";
        return 1;
    }
    std::cout << "wrote " << output.string() << " (" << bytes.size() << " bytes: " << tables.global.size()
              << " global, " << tables.GoldData.size() << " GoldData, " << tables.GuideData.size()
              << " GuideData, " << tables.language.size() << " language, " << tables.LevelData.size()
              << " LevelData rows)\n";
    return 0;
}

// An empty outDir means print to standard output. The tables are used only after the header check
// has passed.
int Dump(const fs::path& input, const fs::path& outDir) {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::cerr << "quadrille-config: cannot read " << input.string() << "\n";
        return 1;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    qd::Table tables;
    const qd::HeaderCheck check = qd::ReadConfigFile(bytes, tables);
    if (check != qd::HeaderCheck::Passed) {
        std::cerr << "quadrille-config: " << input.string()
                  << ": header check failed: " << qd::HeaderCheckName(check) << "\n";
        return 1;
    }
    if (!outDir.empty()) fs::create_directories(outDir);
    // Each name serves as the heading when printing and as the file name when writing. Files are
    // replaced one by one, so a failure leaves those already written in place.
    for (const auto& [name, text] : qd::TablesToCsv(tables)) {
        if (outDir.empty()) {
            std::cout << "==> " << name << " <==\n" << text;
        } else if (!WriteFile(outDir / name, text.data(), text.size())) {
            std::cerr << "quadrille-config: cannot write " << (outDir / name).string() << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"quadrille-config: the configuration table exporter"};
    // Exactly one subcommand must be given, which is why main can treat anything other than build
    // as dump.
    cli.require_subcommand(1);

    fs::path tablesDir, buildOutput;
    CLI::App* build = cli.add_subcommand("build", "Write the table file from the CSV tables");
    build->add_option("tables", tablesDir, "Folder holding the five <table>.csv files")
        ->required()
        ->check(CLI::ExistingDirectory);
    build->add_option("-o,--output", buildOutput, "The table file to write")->required();

    fs::path dumpInput, dumpDir;
    CLI::App* dump = cli.add_subcommand("dump", "Write the tables of a table file back as CSV");
    dump->add_option("file", dumpInput, "The table file to read")->required()->check(CLI::ExistingFile);
    dump->add_option("-o,--output", dumpDir, "Folder for the CSV files (default: print them)");

    // The macro returns from main on a parse error or a help request, so the paths below have been
    // filled and checked.
    CLI11_PARSE(cli, argc, argv);
    try {
        if (*build) return Build(tablesDir, buildOutput);
        return Dump(dumpInput, dumpDir);
    } catch (const std::exception& e) {
        // Exceptions from reading, converting or creating folders end here as one line and exit
        // status 1.
        std::cerr << "quadrille-config: " << e.what() << "\n";
        return 1;
    }
}
