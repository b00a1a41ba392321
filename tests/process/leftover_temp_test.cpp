// The real program killed in the middle of a restore: the next start removes
// the private temporary folders it left behind, and the books are intact.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "main/zelvora_process.h"
#include "support/http_client.h"
#include "support/temp_dir.h"

namespace zelvora::testing {
namespace {

std::vector<std::string> ours_in(const fs::path& tmp) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(tmp)) names.push_back(entry.path().filename().string());
    return names;
}

bool has_prefix(const std::vector<std::string>& names, const std::string& prefix) {
    for (const auto& n : names)
        if (n.rfind(prefix, 0) == 0) return true;
    return false;
}

// Vouchers with long narrations, so that the books run to megabytes and the
// copy of a restore takes a while.
std::string bulky_push() {
    const std::string narration(4000, 'n');
    std::string doc = "<ENVELOPE><BODY><IMPORTDATA><REQUESTDATA>";
    for (int i = 0; i < 2000; ++i) {
        doc += "<TALLYMESSAGE><VOUCHER VCHTYPE=\"Journal\"><DATE>20261101</DATE><VOUCHERTYPENAME>Journal"
               "</VOUCHERTYPENAME><VOUCHERNUMBER>BULK-" + std::to_string(i) + "</VOUCHERNUMBER><NARRATION>" +
               narration + "</NARRATION><ALLLEDGERENTRIES.LIST><LEDGERNAME>Bulk Debit</LEDGERNAME>"
               "<ISDEEMEDPOSITIVE>Yes</ISDEEMEDPOSITIVE><AMOUNT>-10.00</AMOUNT></ALLLEDGERENTRIES.LIST>"
               "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Bulk Credit</LEDGERNAME><ISDEEMEDPOSITIVE>No"
               "</ISDEEMEDPOSITIVE><AMOUNT>10.00</AMOUNT></ALLLEDGERENTRIES.LIST></VOUCHER></TALLYMESSAGE>";
    }
    return doc + "</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>";
}

TEST(LeftoverTempFolders, AKilledRestoreLeavesNothingBehindAfterARestart) {
    TempDir dir;
    const fs::path tmp = dir.path() / "tmp";
    fs::create_directories(tmp);
    const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TMPDIR=" + tmp.string()};
    ZelvoraCopy zelvora(dir.path());
    const uint16_t page = zelvora.page_port();
    const uint16_t tally = zelvora.tally_port();
    ASSERT_FALSE(port_answers(page)) << "port " << page << " is taken by another program";
    ASSERT_FALSE(port_answers(tally)) << "port " << tally << " is taken by another program";
    zelvora.start(env);
    ASSERT_TRUE(eventually([&] { return port_answers(page) && port_answers(tally); })) << zelvora.err();

    const auto pushed = http_request(tally, "POST", "/", bulky_push());
    ASSERT_EQ(pushed.status, 200u);
    ASSERT_NE(pushed.body.find("<CREATED>2000</CREATED>"), std::string::npos) << pushed.body;
    const auto backup = http_request(page, "GET", "/api/backup/export");
    ASSERT_EQ(backup.status, 200u);
    ASSERT_GT(backup.body.size(), 4u << 20);
    const auto books_before = http_request(page, "GET", "/api/company/stats").body;

    // The restore, and the kill while its upload and its validation copy
    // are both on disk.
    std::thread restore([&] {
        try {
            (void)http_request(page, "POST", "/api/backup/restore", backup.body);
        } catch (const std::exception&) {
            // the connection dies with the program
        }
    });
    const bool caught = eventually(
        [&] {
            const auto names = ours_in(tmp);
            return has_prefix(names, "zelvora-upload-") && has_prefix(names, "zelvora-backup-");
        },
        20s);
    zelvora.kill();
    restore.join();
    ASSERT_TRUE(caught) << "the restore never had both copies on disk";
    ASSERT_FALSE(ours_in(tmp).empty());
    // Someone else's folder of a similar name stays.
    fs::create_directory(tmp / "zelvora-test-keep");

    zelvora.start(env);
    ASSERT_TRUE(eventually([&] { return port_answers(page); })) << zelvora.err();
    EXPECT_EQ(ours_in(tmp), std::vector<std::string>{"zelvora-test-keep"});
    // The books are as they were before the restore began.
    EXPECT_EQ(http_request(page, "GET", "/api/company/stats").body, books_before);
    const auto integrity = http_request(page, "GET", "/api/system/integrity-check");
    EXPECT_EQ(integrity.status, 200u);
    EXPECT_NE(integrity.body.find("\"integrity_rows\":[\"ok\"]"), std::string::npos) << integrity.body;
    zelvora.kill();
}

}  // namespace
}  // namespace zelvora::testing
