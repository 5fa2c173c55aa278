// hub-embed-assets <dist folder> <output .cpp> <function name>
// Writes the output only when the build folder changed, so an unchanged front end rebuilds nothing.

#include <cstdio>
#include <fstream>
#include <iostream>

#include "asset_embedder.hpp"

int main(int argc, char** argv) {
    // Wrong usage exits with 2; failures reading the folder or writing the output exit with 1.
    if (argc != 4) {
        std::cerr << "usage: hub-embed-assets <dist folder> <output .cpp> <function name>\n";
        return 2;
    }
    const std::filesystem::path dist = argv[1], output = argv[2];
    const std::string function_name = argv[3];

    auto files = hub::embed::read_dist(dist);
    if (!files) {
        std::cerr << "hub-embed-assets: " << files.error() << "\n";
        return 1;
    }
    // The existing output's first line carries the fingerprint it was made from. When it equals
    // the new fingerprint of files and function name, the output is left untouched and keeps its
    // timestamp.
    auto print = hub::embed::fingerprint(*files, function_name);
    {
        std::ifstream existing(output);
        std::string first;
        if (existing && std::getline(existing, first) &&
            first == hub::embed::fingerprint_line(print))
            return 0;
    }
    auto source = hub::embed::render_table_source(*files, function_name, print);
    // The text goes to a side file and is renamed over the output only after it has been flushed
    // in full, so a failed write leaves the old output in place.
    auto temp = output;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << source;
        if (!out.flush()) {
            std::cerr << "hub-embed-assets: could not write " << temp << "\n";
            return 1;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, output, ec);
    if (ec) {
        std::cerr << "hub-embed-assets: could not write " << output << ": " << ec.message() << "\n";
        return 1;
    }
    return 0;
}
