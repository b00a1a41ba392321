// Every kept fuzz input, run through the entry point of the fuzz target it
// came from. Kept findings live in cases/<target>/; the fuzzers' seeds are
// run too, so the checks themselves hold on ordinary inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "targets/backup_restore.h"
#include "targets/http_request.h"
#include "targets/json_records.h"
#include "targets/tally_xml.h"

namespace zelvora::testing {
namespace {

namespace fs = std::filesystem;

// The target name picks the branch in KeepsEveryPromise; a name other than json, tally_xml or http
// runs as a restore.
struct Case {
    std::string target;  // json, tally_xml, http, restore
    fs::path file;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* os) { *os << c.target << ": " << c.file.filename().string(); }

std::vector<Case> all_cases() {
    const fs::path root(ZELVORA_SOURCE_DIR);
    const std::vector<std::pair<std::string, std::vector<fs::path>>> sources = {
        {"json", {root / "tests/regression/cases/json", root / "fuzz/corpus/json"}},
        {"tally_xml", {root / "tests/regression/cases/tally_xml", root / "fuzz/corpus/tally_xml"}},
        {"http", {root / "tests/regression/cases/http", root / "fuzz/corpus/http"}},
        {"restore", {root / "tests/regression/cases/restore"}},
    };
    std::vector<Case> cases;
    for (const auto& [target, dirs] : sources)
        for (const auto& dir : dirs) {
            // With the error code, a directory that cannot be opened gives an end iterator instead
            // of throwing, so a target without kept cases simply adds none.
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(dir, ec))
                if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                    cases.push_back({target, entry.path()});
        }
    // Directory order is unspecified; sorting by path keeps the index in each test name the same
    // between runs over the same files.
    std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.file < b.file; });
    return cases;
}

std::string read_file(const fs::path& file) {
    // Binary mode hands the bytes over without newline translation.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    // An empty file sets the fail bit on out, but str() still returns an empty string, so the
    // empty input is run too.
    out << in.rdbuf();
    return out.str();
}

class KeptInput : public ::testing::TestWithParam<Case> {};

TEST_P(KeptInput, KeepsEveryPromise) {
    const Case& c = GetParam();
    const std::string input = read_file(c.file);
    // ADD_FAILURE does not stop the test, so one input can report several broken promises.
    const fuzz::Fail fail = [&](const std::string& why) { ADD_FAILURE() << c.file << ": " << why; };
    if (c.target == "json") {
        fuzz::json_records_one(input, fail);
    } else if (c.target == "tally_xml") {
        auto db = Database::open(":memory:");
        ASSERT_TRUE(db.ok()) << db.error();
        fuzz::tally_xml_one(**db, input, fail);
    } else if (c.target == "http") {
        auto ctx = fuzz::make_http_context();
        ASSERT_TRUE(ctx.ok()) << ctx.error();
        fuzz::http_request_one(*ctx, input, fail);
    } else {
        // Declared before db, so it is destroyed after the database handle that uses a file in it.
        TempDir dir;
        auto db = Database::open(dir.file("books.sqlite"));
        ASSERT_TRUE(db.ok()) << db.error();
        fuzz::backup_restore_one(**db, input, fail);
    }
}

// GoogleTest accepts only letters, digits and underscores here, and names must be unique. Files
// a-b.json and a.b.json both become json_a_b, and the index tells them apart.
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.target + "_" + info.param.file.stem().string();
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(FuzzInputs, KeptInput, ::testing::ValuesIn(all_cases()), case_name);

}  // namespace
}  // namespace zelvora::testing
