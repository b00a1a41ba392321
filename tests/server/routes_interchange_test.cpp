// Tally interchange routes over a real books file: imports from the body,
// from a named file and from a data folder, the voucher download, and the
// port-9000 status and test push against a real listener.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "models/json.h"
#include "server/import_file.h"
#include "server_fixture.h"
#include "tally_binary/tally_binary_engine.h"
#include "tally_xml/port9000_server.h"
#include "tally_xml/port9000_state.h"
#include "tally_xml/tally_xml_engine.h"

namespace zelvora {
namespace {

using testing::BooksServerTest;
using testing::HttpReply;

// Drives the Tally import, export and port-9000 routes and compares their answers with what the
// engines return when called directly, or with files the tests write into their own folder. The
// import tests go from a good document to the inputs that are refused, each with its exact message
// or the start of it. The export tests put vouchers in the books and count what comes out. The
// port-9000 tests add a listener on a thread of its own and an API server that shares its state,
// so a push through the one shows in the status of the other.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(ZELVORA_SOURCE_DIR) + "/tests/fixtures/tally/" + name, std::ios::binary);
    // The bytes are taken as they are, with no change of line ends. A file that cannot be opened
    // gives an empty text.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::string& bytes) {
    // The stream is a temporary and closes at the end of the statement, so the bytes are written
    // out before a route reads the file. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string path_body(const std::string& path) {
    // Built as JSON and not pasted together, because some paths below hold backslashes, tabs or a
    // zero byte, which have to be escaped.
    JsonValue body = JsonValue::object();
    body["path"] = path;
    return dump_json(body);
}

// One ledger master, in the form Tally pushes.
const char* kOneLedger =
    "<ENVELOPE><BODY><IMPORTDATA><REQUESTDATA><TALLYMESSAGE><LEDGER NAME=\"Imported Traders\">"
    "<NAME>Imported Traders</NAME><PARENT>Sundry Debtors</PARENT></LEDGER></TALLYMESSAGE>"
    "</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>";

TEST_F(BooksServerTest, ImportFromBody) {
    auto reply = server().post("/api/import/tally-xml", fixture("import_noisy.xml"));
    ASSERT_EQ(reply.status, 200u) << reply.body;
    const JsonValue out = json_of(reply);
    ASSERT_TRUE(out["imported_count"].is_number_integer()) << reply.body;
    EXPECT_GT(out["imported_count"].get<int64_t>(), 0);
    // The count is the only key of the answer.
    EXPECT_EQ(out.size(), 1u);

    // The byte FF never occurs in UTF-8, so the body is refused as unreadable before the
    // importer's own checks matter.
    EXPECT_EQ(error_of(server().post("/api/import/tally-xml", "<ENVELOPE>\xff</ENVELOPE>")),
              "Failed to read XML payload");
    // The importer's own error text, unchanged.
    auto none = TallyXmlEngine::import_tally_xml(*db_, 1, "no xml at all");
    // The engine is given the same text to learn the error that the route has to pass on.
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(error_of(server().post("/api/import/tally-xml", "no xml at all")), none.error());
    EXPECT_EQ(server().get("/api/import/tally-xml").status, 404u);
}

TEST_F(BooksServerTest, ImportFromFilePath) {
    const std::string xml = dir_.file("push.xml");
    write_file(xml, kOneLedger);
    // The blanks, the tab and the line end are cut off, and the answer names the path without
    // them.
    auto reply = server().post("/api/import/file-path", path_body("  " + xml + "\t\n"));
    ASSERT_EQ(reply.status, 200u) << reply.body;
    EXPECT_EQ(reply.body, R"({"filename":")" + xml + R"(","imported_count":1,"status":"success"})");
    // No-break and ideographic spaces around the path go too.
    reply = server().post("/api/import/file-path", path_body("\xC2\xA0" + xml + "\xE3\x80\x80"));
    // The same file a second time still counts 1, so the count is not one of ledgers new to the
    // books.
    ASSERT_EQ(reply.status, 200u) << reply.body;
    EXPECT_EQ(reply.body, R"({"filename":")" + xml + R"(","imported_count":1,"status":"success"})");

    const std::string folder = dir_.file("folder");
    std::filesystem::create_directory(folder);
    const std::string fifo = dir_.file("pipe.xml");
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here. A route that simply opened the path would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir_.file("link.xml");
    // The link leads to the pipe, so the kind of file has to be judged by where the link points.
    std::filesystem::create_symlink(fifo, link);
    const std::string bad_text = dir_.file("latin1.xml");
    // E9 is a letter in Latin-1, but in UTF-8 it starts a sequence of three bytes, which "<"
    // cannot continue.
    write_file(bad_text, "<A>\xe9</A>");
    const std::string denied = "Access denied: Network UNC paths and null bytes are strictly forbidden.";
    auto not_regular = [](const std::string& p) { return "File does not exist or is not a regular file: '" + p + "'"; };

    // The bodies run from no JSON at all, over a path that is missing or no text, to paths that
    // are refused. The second network path starts with a blank, so trimming must not hide it from
    // the check. The text with the zero byte is given its length of 5, as it would otherwise end
    // at that byte.
    struct Case {
        std::string body;
        std::string error;
    } cases[] = {
        {"{oops", "Invalid JSON payload"},
        {R"({"other":"x"})", "Missing 'path' parameter in request"},
        {R"({"path":null})", "Missing 'path' parameter in request"},
        {R"({"path":7})", "Missing 'path' parameter in request"},
        {R"(["/tmp/x"])", "Missing 'path' parameter in request"},
        {path_body("//server/share/a.xml"), denied},
        {path_body(" \\\\server\\share\\a.xml"), denied},
        {path_body(xml + std::string("\0.txt", 5)), denied},
        {path_body(folder), not_regular(folder)},
        {path_body(dir_.file("missing.xml")), not_regular(dir_.file("missing.xml"))},
        {path_body(""), not_regular("")},
        {path_body(fifo), not_regular(fifo)},  // answered at once, never waits for a writer
        {path_body(link), not_regular(link)},
        {path_body(bad_text), "Failed to read file from disk: the file is not valid UTF-8 text"},
        {"{\"path\":\"\xff\"}", "Failed to read request body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // An empty path is a path that names no file, and not a missing parameter.
        EXPECT_EQ(error_of(server().post("/api/import/file-path", c.body)), c.error);
    }
    // Only the first 10 MiB of the body are read.
    std::string long_body = path_body(xml);
    // The blanks go in right after the opening brace, where JSON allows them, so the whole body is
    // valid. Cut at the limit, what remains is the brace and blanks, which is no complete JSON
    // document.
    long_body.insert(1, std::string(kImportBodyLimit, ' '));
    EXPECT_EQ(error_of(server().post("/api/import/file-path", long_body)), "Invalid JSON payload");
}

TEST_F(BooksServerTest, ImportFileSizeCap) {
    const std::string big = dir_.file("big.xml");
    write_file(big, "");
    // One byte over the limit. resize_file needs a file that exists, hence the empty one written
    // first, and fills the added length with zero bytes.
    std::filesystem::resize_file(big, kImportFileLimit + 1);
    EXPECT_EQ(error_of(server().post("/api/import/file-path", path_body(big))), "File too large (exceeds 50MB limit)");

    // At the limit the file is read; its NUL bytes are no Tally document.
    std::filesystem::resize_file(big, kImportFileLimit);
    const std::string error = error_of(server().post("/api/import/file-path", path_body(big)));
    // Exactly the limit is still allowed, so the refusal must be another one than that of size.
    EXPECT_NE(error, "File too large (exceeds 50MB limit)");
    EXPECT_FALSE(error.empty());
}

TEST_F(BooksServerTest, ImportDataFolder) {
    const std::string fallback = "C:\\Users\\Public\\TallyPrime\\data\\100000";
    // Asks the engine itself what it says about a folder, so the test need not fix the wording. It
    // also reports a failure if the scan unexpectedly succeeds.
    auto scan_error = [&](const std::string& path) {
        auto r = TallyBinaryEngine::import_from_folder(*db_, 1, path);
        EXPECT_FALSE(r.ok());
        // The error is only read from a failed result; a success gives an empty text.
        return r.ok() ? std::string() : r.error();
    };
    struct Case {
        // No body, blanks, no path and a null path all mean the fallback folder. A path that is
        // there but empty is taken as given and does not.
        std::string body;
        std::string folder;
    } cases[] = {
        {"", fallback}, {" \n", fallback}, {"{}", fallback}, {R"({"path":null})", fallback},
        {path_body(""), ""}, {path_body(dir_.file("nowhere")), dir_.file("nowhere")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(error_of(server().post("/api/import/tally-binary-folder", c.body)), scan_error(c.folder));
    }
    // A body that is there but unusable is refused, not taken for the usual folder.
    struct Refusal {
        std::string body;
        std::string error;
    } refusals[] = {
        {"not json", "Invalid JSON: "},
        {R"({"path":12})", "path must be a text"},
        {"[]", "The request body must be a JSON object"},
        {"\xff", "Failed to read request body: "},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.body);
        // rfind with position 0 looks only at the start, so the result is 0 when the error begins
        // with the expected text. What follows is left open.
        EXPECT_EQ(error_of(server().post("/api/import/tally-binary-folder", c.body)).rfind(c.error, 0), 0u);
    }

    // A folder with a company file: the summary object goes back unchanged.
    const std::string folder = dir_.file("tally");
    std::filesystem::create_directory(folder);
    std::string utf16;
    for (const char* s : {"Meher Textiles", "Gujarat", "380001"}) {
        // Each character is followed by a zero byte, which is UTF-16 with the low byte first: "M"
        // becomes 4D 00. This works because the texts are plain ASCII.
        for (const char* p = s; *p; ++p) {
            utf16 += *p;
            utf16 += '\0';
        }
        // The length is given because the text holds a zero byte, at which it would otherwise end.
        // The pair divides the texts from each other.
        utf16 += std::string("\x01\x00", 2);
    }
    write_file(folder + "/Company.900", utf16);
    auto reply = server().post("/api/import/tally-binary-folder", path_body(folder));
    ASSERT_EQ(reply.status, 200u) << reply.body;
    const JsonValue summary = json_of(reply);
    // Only the presence of the keys is checked, not the values read from this small file.
    EXPECT_TRUE(summary.contains("company_name")) << reply.body;
    EXPECT_TRUE(summary.contains("vouchers_imported")) << reply.body;
}

TEST_F(BooksServerTest, TallyXmlDownload) {
    const char* receipt =
        R"({"voucher_type":"Receipt","voucher_number":"R-1","date":"2026-04-05","total_amount":500.0,)"
        R"("entries":[{"ledger_id":3,"amount":500.0,"is_debit":true},{"ledger_id":12,"amount":500.0,"is_debit":false}]})";
    ASSERT_EQ(server().post("/api/vouchers", receipt).status, 200u);
    // Read straight from the books, to run the same export on them and compare it with the
    // download byte for byte.
    auto vouchers = db_->get_vouchers(1, 1000);
    ASSERT_TRUE(vouchers.ok());

    // A name the route does not know changes nothing in the document.
    auto reply = server().get("/api/export/tally-xml?anything");
    EXPECT_EQ(reply.status, 200u);
    EXPECT_EQ(reply.body, TallyXmlEngine::export_vouchers_to_xml(*vouchers));
    EXPECT_NE(reply.body.find("R-1"), std::string::npos);
    EXPECT_EQ(reply.header("Content-Type"), "application/xml");
    EXPECT_EQ(reply.header("Content-Disposition"), "attachment; filename=\"Vouchers_Export.xml\"");
    EXPECT_FALSE(reply.has_header("Access-Control-Allow-Origin"));

    // Books that cannot be read are an error, never a document that looks
    // like books without vouchers.
    db_->with_connection([](sqlite3* conn) { sqlite3_exec(conn, "DROP TABLE vouchers", nullptr, nullptr, nullptr); });
    // The table of vouchers is gone by now, so this has to be the last request of the test.
    auto failed = server().get("/api/export/tally-xml");
    EXPECT_EQ(failed.status, 500u);
    EXPECT_EQ(json_of(failed)["error"].get<std::string>().rfind("Failed to read the vouchers: ", 0), 0u);
}

// Every voucher of the company asked for, or of the period asked for; no
// cut at a thousand.
TEST_F(BooksServerTest, TallyXmlDownloadIsTheWholeCompanyOrTheAskedPeriod) {
    db_->with_connection([](sqlite3* c) {
        // All vouchers go into one transaction, which create_voucher_in_transaction leaves to its
        // caller to open and close. It also saves a commit for every single voucher.
        ASSERT_EQ(sqlite3_exec(c, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        for (int i = 0; i < 1005; ++i) {
            Voucher v;
            v.company_id = 1;
            v.voucher_type = "Receipt";
            v.voucher_number = "R-" + std::to_string(i);
            // The first five vouchers fall on 2026-04-01 to 2026-04-05, one a day, and the other
            // 1000 on 2026-05-10. The counts below follow from this.
            v.date = i < 5 ? "2026-04-0" + std::to_string(i + 1) : "2026-05-10";
            v.total_amount = 10.0;
            VoucherEntry dr, cr;
            dr.ledger_id = 3;
            dr.amount = 10.0;
            dr.is_debit = true;
            // The credit leg leaves is_debit at its default, which has to mean credit for the two
            // legs of 10 to balance.
            cr.ledger_id = 12;
            cr.amount = 10.0;
            v.entries = {dr, cr};
            ASSERT_TRUE(Database::create_voucher_in_transaction(c, v).ok());
        }
        ASSERT_EQ(sqlite3_exec(c, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    });
    auto count = [](const std::string& xml) {
        std::size_t n = 0;
        // The blank after the tag name keeps out longer names that begin the same way, and closing
        // tags do not match either.
        for (auto at = xml.find("<VOUCHER "); at != std::string::npos; at = xml.find("<VOUCHER ", at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(server().get("/api/export/tally-xml").body), 1005u);
    // A receipt names its party; none here, so no PARTYLEDGERNAME at all.
    EXPECT_EQ(server().get("/api/export/tally-xml").body.find("PARTYLEDGERNAME"), std::string::npos);
    // Both ends belong to the period: the 2nd, 3rd and 4th of April give 3.
    EXPECT_EQ(count(server().get("/api/export/tally-xml?from=2026-04-02&to=2026-04-04").body), 3u);
    // Either end may be left open: from May on there are 1000 vouchers, and up to the 1st of April
    // there is 1.
    EXPECT_EQ(count(server().get("/api/export/tally-xml?from=2026-05-01").body), 1000u);
    EXPECT_EQ(count(server().get("/api/export/tally-xml?to=2026-04-01").body), 1u);
    ASSERT_EQ(server().post("/api/companies", R"({"name":"Kovalam Spices","financial_year_from":"2026-04-01","state":"Kerala","state_code":"32"})").status,
              200u);
    // The new company has no vouchers, and those of company 1 must not show up in its download.
    EXPECT_EQ(count(server().get("/api/export/tally-xml?company_id=2").body), 0u);
    // A month 13, a word instead of a date, and a period that ends before it begins.
    for (const char* bad : {"?from=2026-13-01", "?to=yesterday", "?from=2026-05-02&to=2026-05-01"}) {
        auto reply = server().get(std::string("/api/export/tally-xml") + bad);
        EXPECT_EQ(reply.status, 400u) << bad;
        EXPECT_NE(reply.body.find("error"), std::string::npos) << bad;
    }
}

// Runs a real listener beside the books server, with an API server of its own, because the state
// and the port have to be handed over when that server is made.
class Port9000RoutesTest : public BooksServerTest {
protected:
    void SetUp() override {
        BooksServerTest::SetUp();
        state_ = std::make_shared<Port9000State>();
        // Port 0 lets the system pick a free port, so the test does not clash with a program
        // already on 9000. The port picked is asked for below.
        auto bound = Port9000Listener::bind(db_, state_, 0);
        // If this fails, listener_ stays empty and no thread is started, which is why TearDown
        // checks both.
        ASSERT_TRUE(bound.ok()) << bound.error();
        listener_ = std::move(*bound);
        // run() keeps this thread busy until stop() is called. The thread reaches the listener
        // through this object, so it has to be joined before the listener goes.
        serving_ = std::thread([this] { listener_->run(); });
        ServerContext ctx;
        ctx.db = db_;
        // The same state object as the listener holds: what the listener records is what the
        // status route reads.
        ctx.port9000 = state_;
        ctx.tally_port = listener_->port();
        api_ = std::make_unique<testing::RunningServer>(ctx);
    }
    void TearDown() override {
        // The API server goes first, so that no request can reach the listener while it stops.
        // Then the listener is stopped and the thread joined, as destroying a thread that is still
        // joinable ends the program. The books of the base class go last.
        api_.reset();
        if (listener_) listener_->stop();
        // TestPushWithoutListener has joined the thread already, and joining twice is an error.
        if (serving_.joinable()) serving_.join();
        BooksServerTest::TearDown();
    }
    std::shared_ptr<Port9000State> state_;
    std::unique_ptr<Port9000Listener> listener_;
    std::thread serving_;
    std::unique_ptr<testing::RunningServer> api_;
};

TEST_F(Port9000RoutesTest, StatusAndTestPush) {
    // The status says 9000 although the listener is on another port, so the number is not read
    // from the listener.
    EXPECT_EQ(api_->get("/api/tally/port9000-status").body,
              R"({"active":true,"port":9000,"total_requests":0,"total_vouchers_imported":0,"logs":[]})");

    auto push = api_->post("/api/tally/test-push-9000", "");
    ASSERT_EQ(push.status, 200u) << push.body;
    const JsonValue out = json_of(push);
    EXPECT_EQ(out["success"], true);
    // The push goes to the port really in use, which reached the route as tally_port.
    EXPECT_EQ(out["target"], "http://127.0.0.1:" + std::to_string(listener_->port()));
    EXPECT_EQ(out["response"].get<std::string>().rfind("HTTP/1.1 200", 0), 0u) << push.body;

    const JsonValue status = json_of(api_->get("/api/tally/port9000-status?x=1"));
    EXPECT_EQ(status["active"], true);
    EXPECT_EQ(status["port"], 9000);
    // Only the push is counted. The status requests go to the API server and leave the count
    // alone.
    EXPECT_EQ(status["total_requests"], 1);
    ASSERT_EQ(status["logs"].size(), 1u);
    EXPECT_EQ(status["logs"][0]["id"], 1);
    EXPECT_EQ(api_->post("/api/tally/port9000-status", "").status, 404u);
    EXPECT_EQ(api_->get("/api/tally/test-push-9000").status, 404u);
}

TEST_F(Port9000RoutesTest, TestPushWithoutListener) {
    // The order matters: stop() lets run() return, join() waits for that, and only then may the
    // listener be destroyed. Afterwards the API server still has the old port, on which this test
    // no longer listens.
    listener_->stop();
    serving_.join();
    listener_.reset();
    auto reply = api_->post("/api/tally/test-push-9000", "");
    const std::string error = error_of(reply);
    EXPECT_EQ(error.rfind("Failed to connect to Port 9000: ", 0), 0u) << error;
    // Something must follow the fixed words, namely the reason. Its wording is left open.
    EXPECT_GT(error.size(), std::string("Failed to connect to Port 9000: ").size());
}

TEST_F(BooksServerTest, StatusWithoutSharedState) {
    // The same text as from a listener that has not yet had a request.
    EXPECT_EQ(server().get("/api/tally/port9000-status").body,
              R"({"active":true,"port":9000,"total_requests":0,"total_vouchers_imported":0,"logs":[]})");
}

}  // namespace
}  // namespace zelvora
