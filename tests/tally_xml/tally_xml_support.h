#pragma once
// Helpers shared by the Tally XML tests: fixtures on disk and a real XML
// parser (xmllint) to prove that what we write is well-formed.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace zelvora::testing {

inline std::string tally_fixture_path(const std::string& name) {
    return std::string(ZELVORA_SOURCE_DIR) + "/tests/fixtures/tally/" + name;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string read_tally_fixture(const std::string& name) {
    return read_file(tally_fixture_path(name));
}

// True when xmllint parses the text without error.
inline bool xml_well_formed(const std::string& xml) {
    TempDir dir;
    const std::string path = dir.file("doc.xml");
    {
        std::ofstream out(path, std::ios::binary);
        out << xml;
    }
    const std::string cmd = "xmllint --noout '" + path + "' 2>/dev/null";
    return std::system(cmd.c_str()) == 0;
}

}  // namespace zelvora::testing
