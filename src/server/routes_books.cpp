// Companies, masters, vouchers and backups: the routes that read and write
// the books through the database's own operations, each for the one company
// the request names (company_scope.h).
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "db/database.h"
#include "db/request_scope.h"
#include "gst/gst_states.h"
#include "models/date.h"
#include "server/backup_name.h"
#include "server/company_scope.h"
#include "server/handlers.h"
#include "server/json_fields.h"
#include "server/params.h"
#include "server/respond.h"
#include "server/routes.h"

namespace zelvora::handlers {

namespace {

// Given to get_vouchers by the GET side of vouchers; no query parameter changes it.
constexpr int64_t kVoucherListLimit = 200;

// The common ending of the read handlers: a failed Result becomes an error response with its own
// text, a good one is written as JSON. T must be a type that respond_json accepts.
template <class T>
HttpResponse json_or_error(const Result<T>& result) {
    if (!result) return respond_error(result.error());
    return respond_json(*result);
}

// The reply for a new master or voucher. A new company is answered by companies itself, with a
// message and the status "success", so the two shapes differ for clients.
HttpResponse created(int64_t id) {
    JsonValue out = JsonValue::object();
    out["id"] = id;
    out["status"] = "created";
    return respond_json(out);
}

HttpResponse id_status(int64_t id, const char* status) {
    JsonValue out = JsonValue::object();
    out["id"] = id;
    out["status"] = status;
    return respond_json(out);
}

// The company names that the company routes take: "company_id", as every
// other route, and the older "id".
const std::initializer_list<std::string_view> kCompanyNames = {"company_id", "id"};

// Masters are created in the company the request names (company 1 when it
// names none), whatever the body says.
// `check` may mend the record or refuse it before it is written.
template <class R, class Create, class Check = std::optional<HttpResponse> (*)(R&)>
HttpResponse create_master(ServerContext& ctx, const HttpRequest& req, Create create,
                           Check check = [](R&) -> std::optional<HttpResponse> { return std::nullopt; }) {
    // The company is settled before the body is read, so a refusal over the company comes first,
    // whatever the body holds.
    auto company = company_to_write(ctx, QueryParams(req.target));
    if (company.refusal) return *company.refusal;
    auto text = read_body_text(req);
    if (!text) return respond_error("Failed to read request body");
    auto record = from_json<R>(*text);
    if (!record) return respond_error("Invalid JSON: " + record.error());
    // Set after parsing, so it overwrites a company_id from the JSON, and before the check, so the
    // check sees the record with its final owner.
    record->company_id = company.id;
    // The check gets the record by reference, so what it changes is what is stored; a response
    // from it ends the request with nothing written.
    if (auto refusal = check(*record)) return *refusal;
    // `create` is a pointer to a member function of the books, such as &Database::create_ledger,
    // and R must be the record type it takes.
    auto id = (ctx.books().*create)(*record);
    if (!id) return respond_error(id.error());
    return created(*id);
}

// The refusal of an id that is not a voucher of `company_id`; nothing when it is.
std::optional<HttpResponse> refuse_foreign_voucher(ServerContext& ctx, int64_t voucher_id, int64_t company_id,
                                                   const char* missing) {
    // The result has three outcomes: a failed read, an empty value for a voucher that does not
    // exist, and the id of the company that owns it. They must be tested in this order, since each
    // dereference relies on the test before it. Voucher 12 of company 2, asked for under company
    // 1, gets the "belongs to another company" refusal.
    auto owner = voucher_company(ctx.books(), voucher_id);
    if (!owner) return respond_error(owner.error());
    // The caller supplies this text because altering and deleting word a missing voucher
    // differently.
    if (!*owner) return respond_error(missing);
    if (**owner != company_id)
        return respond_error("Voucher " + std::to_string(voucher_id) + " belongs to another company than company " +
                             std::to_string(company_id));
    return std::nullopt;
}

}  // namespace

// --- companies -------------------------------------------------------------

HttpResponse companies(ServerContext& ctx, const HttpRequest& req) {
    // The route serves GET and POST only, so whatever is not a GET creates a company from the
    // body. The query is not consulted for either.
    if (req.method == "GET") return json_or_error(ctx.books().get_companies());
    auto text = read_body_text(req);
    if (!text) return respond_error("Failed to read request body: " + text.error());
    auto company = from_json<Company>(*text);
    if (!company) return respond_error("Invalid company JSON: " + company.error());
    auto id = ctx.books().create_company(*company);
    if (!id) return respond_error("Failed to create company: " + id.error());
    JsonValue out = JsonValue::object();
    out["id"] = *id;
    out["message"] = "Company created successfully";
    out["status"] = "success";
    return respond_json(out);
}

HttpResponse company_stats(ServerContext& ctx, const HttpRequest& req) {
    auto company = named_company(QueryParams(req.target), kCompanyNames);
    if (company.refusal) return *company.refusal;
    return json_or_error(ctx.books().get_company_stats(company.id));
}

// named_company is given the query alone, so it can judge how the id is written but not whether
// the company is there; a missing one shows up as the error of the books.
HttpResponse get_company(ServerContext& ctx, const HttpRequest& req) {
    auto company = named_company(QueryParams(req.target), kCompanyNames);
    if (company.refusal) return *company.refusal;
    return json_or_error(ctx.books().get_company(company.id));
}

// The body names the company: an id of 0 (or none) is company 1.
HttpResponse update_company(ServerContext& ctx, const HttpRequest& req) {
    auto text = read_body_text(req);
    if (!text) return respond_error("Failed to read request body: " + text.error());
    auto company = from_json<Company>(*text);
    if (!company) return respond_error("Invalid company JSON payload: " + company.error());
    // Replaced before the two checks below, so a body without an id is also held to the existence
    // check, as company 1.
    if (company->id == 0) company->id = kDefaultCompany;
    if (company->id < 0) return respond_error("id must be a positive whole number");
    if (auto missing = refuse_missing_company(ctx, company->id)) return *missing;
    auto updated = ctx.books().update_company(*company);
    if (!updated) return respond_error("Failed to update company: " + updated.error());
    JsonValue out = JsonValue::object();
    // The reply echoes the record that was handed to the books, with the id settled above; it is
    // not read back.
    out["company"] = to_value(*company);
    out["status"] = "success";
    out["updated"] = *updated;
    return respond_json(out);
}

// Body (optional): `name`, `state`, `state_code`, `gstin`, each a text.
HttpResponse reset_clean_company(ServerContext& ctx, const HttpRequest& req) {
    auto company = company_to_write(ctx, QueryParams(req.target));
    if (company.refusal) return *company.refusal;
    auto text = read_body_text(req);
    if (!text) return respond_error("Failed to read request body: " + text.error());
    JsonValue body = JsonValue::object();
    // A body of nothing but spaces, tabs and line ends counts as no body and leaves the empty
    // object, so all the defaults apply. Anything else must parse to an object: "[]" is refused.
    if (text->find_first_not_of(" \t\r\n") != std::string::npos) {
        auto parsed = parse_json(*text);
        if (!parsed) return respond_error("Invalid JSON: " + parsed.error());
        if (!parsed->is_object()) return respond_error("The reset body must be a JSON object");
        body = std::move(*parsed);
    }
    // The two arrays run in parallel, and their order is also the order of the arguments to
    // reset_to_clean_company below. A change to one has to be made in all three places.
    std::string values[4] = {"My Business Co.", "Delhi", "07", ""};
    const char* keys[4] = {"name", "state", "state_code", "gstin"};
    for (int i = 0; i < 4; ++i) {
        auto given = optional_text(body, keys[i], keys[i]);
        if (!given) return respond_error(given.error());
        // Each default is replaced on its own, and only by a text that was given: {"name": "Shop"}
        // changes the name and leaves the other three as they are. A failed read has already
        // returned, so an empty inner value here just means nothing was given.
        if (*given) values[i] = std::move(**given);
    }
    auto done = ctx.books().reset_to_clean_company(company.id, values[0], values[1], values[2], values[3]);
    if (!done) return respond_error("Failed to reset company: " + done.error());
    JsonValue out = JsonValue::object();
    out["message"] = "Company reset to clean zero-data state successfully";
    out["name"] = values[0];
    out["status"] = "success";
    return respond_json(out);
}

HttpResponse load_sample_data(ServerContext& ctx, const HttpRequest& req) {
    auto company = company_to_write(ctx, QueryParams(req.target));
    if (company.refusal) return *company.refusal;
    auto done = ctx.books().load_sample_demo_data(company.id);
    if (!done) return respond_error("Failed to load sample data: " + done.error());
    JsonValue out = JsonValue::object();
    out["message"] = "Loaded sample practice data successfully";
    out["status"] = "success";
    return respond_json(out);
}

HttpResponse rollover_year(ServerContext& ctx, const HttpRequest& req) {
    // Passing kCompanyNames lets this route take the older "id" as well; the reset and sample-data
    // routes leave the argument out and get the default of company_to_write.
    auto company = company_to_write(ctx, QueryParams(req.target), kCompanyNames);
    if (company.refusal) return *company.refusal;
    auto result = ctx.books().rollover_financial_year(company.id);
    if (!result) return respond_error("Rollover failed: " + result.error());
    return respond_json(*result);
}

// Body: the new company's `name`, `state`, `state_code`, `gstin`,
// `financial_year_from` and `books_from` (the split date when missing), and
// `split_date` (the new year's start when missing); the source is the
// company the query names.
HttpResponse split_company(ServerContext& ctx, const HttpRequest& req) {
    auto source = company_to_write(ctx, QueryParams(req.target));
    if (source.refusal) return *source.refusal;
    auto text = read_body_text(req);
    if (!text) return respond_error("Failed to read request body: " + text.error());
    auto company = from_json<Company>(*text);
    if (!company) return respond_error("Invalid company JSON: " + company.error());
    // The fallback when the body names no split date. With financial_year_from 2026-04-01 and
    // neither split_date nor books_from, both of those become 2026-04-01.
    std::string split_date = company->financial_year_from;
    // The same text is parsed a second time as plain JSON because split_date is read from the body
    // itself, not from the Company record.
    if (auto body = parse_json(*text); body.ok() && body->is_object()) {
        auto date = optional_text(*body, "split_date", "split_date");
        // `date` fails when the field cannot be read as an optional text; an empty `*date` means
        // no split date was given and passes, leaving the fallback in place. The inner test must
        // come before `**date` is read.
        if (!date || (*date && !Date::parse_iso(**date)))
            return respond_error("split_date must be a real date written YYYY-MM-DD");
        if (*date) split_date = **date;
    }
    // Has to follow the block above, which settles split_date: a body with split_date 2026-05-01
    // and no books_from opens its books on 2026-05-01, not at the start of the financial year.
    if (company->books_from.empty()) company->books_from = split_date;
    // The id is the existing company to split; the record describes the new one.
    auto result = ctx.books().split_company(source.id, *company, split_date);
    if (!result) return respond_error("Failed to split company: " + result.error());
    return respond_json(*result);
}

// --- masters ---------------------------------------------------------------

namespace {

// A list read for the company the query names.
template <class Read>
HttpResponse read_list(ServerContext& ctx, const HttpRequest& req, Read read) {
    auto company = named_company(QueryParams(req.target));
    if (company.refusal) return *company.refusal;
    // `read` is a pointer to a Database member that takes a company id and returns a Result, so a
    // list handler only has to name its function.
    return json_or_error((ctx.books().*read)(company.id));
}

}  // namespace

HttpResponse groups(ServerContext& ctx, const HttpRequest& req) { return read_list(ctx, req, &Database::get_groups); }

HttpResponse units(ServerContext& ctx, const HttpRequest& req) { return read_list(ctx, req, &Database::get_units); }

// A party's state follows its GSTIN: left blank, it is filled from the
// GSTIN's first two digits; given, it must agree with them.
HttpResponse ledgers(ServerContext& ctx, const HttpRequest& req) {
    // Only creation goes through the GSTIN check below; a list is returned as the books give it.
    if (req.method == "GET") return read_list(ctx, req, &Database::get_ledgers);
    return create_master<Ledger>(ctx, req, &Database::create_ledger, [](Ledger& l) -> std::optional<HttpResponse> {
        // A ledger without a GSTIN has nothing to compare, so its state and code are stored as
        // given.
        if (!l.gstin) return std::nullopt;
        // Tested before anything is filled in, so the comparison is with what the client sent; a
        // missing state or code is passed as an empty text.
        if (auto conflict = gstin_state_conflict(*l.gstin, l.state.value_or(""), l.state_code.value_or("")))
            return respond_error(*conflict);
        // The code is always taken from the GSTIN once the conflict test has passed, while the
        // name is filled only when blank. A GSTIN beginning with 07 and no state gives the code 07
        // and the state Delhi. If no code can be derived, the record stays as it came.
        if (auto code = gstin_state_code(*l.gstin)) {
            l.state_code = *code;
            // Dereferenced without a test, so gst_state_name must know every code that
            // gstin_state_code can return.
            if (!l.state || l.state->empty()) l.state = std::string(*gst_state_name(*code));
        }
        return std::nullopt;
    });
}

HttpResponse stock_items(ServerContext& ctx, const HttpRequest& req) {
    if (req.method == "GET") return read_list(ctx, req, &Database::get_stock_items);
    // No check is passed here or for godowns and cost centres, so the default one lets every
    // parsed record through to the books.
    return create_master<StockItem>(ctx, req, &Database::create_stock_item);
}

HttpResponse godowns(ServerContext& ctx, const HttpRequest& req) {
    if (req.method == "GET") return read_list(ctx, req, &Database::get_godowns);
    return create_master<Godown>(ctx, req, &Database::create_godown);
}

HttpResponse cost_centres(ServerContext& ctx, const HttpRequest& req) {
    if (req.method == "GET") return read_list(ctx, req, &Database::get_cost_centres);
    return create_master<CostCentre>(ctx, req, &Database::create_cost_centre);
}

// --- vouchers --------------------------------------------------------------

namespace {

// The company a voucher body is written to: the query's, which a non-zero
// `company_id` of the body must agree with; without one in the query the
// body's, else company 1.
Result<int64_t> voucher_company_of(const QueryParams& query, int64_t named, int64_t in_body) {
    // Tested first, so a negative id in the body is refused even when the query names no company.
    if (in_body < 0) return fail("company_id must be a positive whole number");
    if (in_body == 0) return named;
    // `named` is 1 when the query is silent, so the has() test is what tells a real choice of
    // company 1 from the default. Without it, a body for company 3 and no query would be refused
    // as a conflict with company 1.
    if (query.has("company_id") && in_body != named)
        return fail("company_id " + std::to_string(in_body) + " of the voucher is another company than the " +
                    "company " + std::to_string(named) + " the request names");
    // Query 2 with body 2 gives 2, and no query with body 3 gives 3; query 2 with body 3 has been
    // refused above.
    return in_body;
}

}  // namespace

HttpResponse vouchers(ServerContext& ctx, const HttpRequest& req) {
    const QueryParams query(req.target);
    auto named = named_company(query);
    // Settled before the methods part, so a malformed company in the query refuses a POST too,
    // even if its body names one.
    if (named.refusal) return *named.refusal;
    if (req.method == "GET") return json_or_error(ctx.books().get_vouchers(named.id, kVoucherListLimit));
    auto text = read_body_text(req);
    if (!text) return respond_error("Failed to read request body");
    auto voucher = from_json<Voucher>(*text);
    if (!voucher) return respond_error("Invalid JSON: " + voucher.error());
    auto company = voucher_company_of(query, named.id, voucher->company_id);
    if (!company) return respond_error(company.error());
    // Written back so that the voucher is stored under the company that was agreed on, including
    // when the body left it at 0.
    voucher->company_id = *company;
    // The existence check uses the agreed company, which may come from the body. Checking only the
    // company of the query would miss that case.
    if (auto missing = refuse_missing_company(ctx, *company)) return *missing;
    auto id = ctx.books().create_voucher(*voucher);
    if (!id) return respond_error(id.error());
    return created(*id);
}

// A voucher is read, altered and deleted only as one of the company the
// request names (company 1 when it names none).
HttpResponse voucher_by_id(ServerContext& ctx, const HttpRequest& req) {
    // The table only sends targets whose id parses.
    const int64_t id = path_id("/api/vouchers/", req.target).value_or(0);
    const QueryParams query(req.target);
    auto named = named_company(query);
    if (named.refusal) return *named.refusal;
    if (req.method == "GET") {
        // The result nests two questions: whether the read worked, and whether there is such a
        // voucher. Both are tested before the company is compared.
        auto voucher = ctx.books().get_voucher_by_id(id);
        if (!voucher) return respond_error(voucher.error());
        if (!voucher->has_value()) return respond_error("Voucher not found");
        // A read can compare the loaded voucher itself; the PUT and DELETE branches ask
        // refuse_foreign_voucher instead, before they change anything.
        if ((*voucher)->company_id != named.id)
            return respond_error("Voucher " + std::to_string(id) + " belongs to another company than company " +
                                 std::to_string(named.id));
        return respond_json(**voucher);
    }
    if (req.method == "PUT") {
        auto text = read_body_text(req);
        if (!text) return respond_error("Failed to read request body");
        auto voucher = from_json<Voucher>(*text);
        if (!voucher) return respond_error("Invalid JSON: " + voucher.error());
        auto company = voucher_company_of(query, named.id, voucher->company_id);
        if (!company) return respond_error(company.error());
        // The id in the path wins over any id in the body, so the voucher altered is the one the
        // address names.
        voucher->id = id;
        voucher->company_id = *company;
        if (auto missing = refuse_missing_company(ctx, *company)) return *missing;
        // The stored voucher must already belong to the company the altered one will carry, so a
        // PUT cannot move a voucher from one company to another. Without a company in the query
        // this is the company of the body: a body for company 3 can alter only a voucher of
        // company 3.
        if (auto foreign = refuse_foreign_voucher(ctx, id, *company, "Voucher not found")) return *foreign;
        auto updated = ctx.books().update_voucher(*voucher);
        if (!updated) return respond_error(updated.error());
        // The books can still report that nothing was updated after the check above has found the
        // voucher, and that is answered as a missing one.
        if (!*updated) return respond_error("Voucher not found");
        return id_status(id, "updated");
    }
    // What gets here is a DELETE, because the route serves only GET, PUT and DELETE. A further
    // method added to that route would delete the voucher unless it gets its own branch above.
    if (auto missing = refuse_missing_company(ctx, named.id)) return *missing;
    if (auto foreign = refuse_foreign_voucher(ctx, id, named.id, "Voucher not found or already deleted"))
        return *foreign;
    // delete_voucher is given the id alone, with no company, so the ownership check has to come
    // first.
    auto deleted = ctx.books().delete_voucher(id);
    if (!deleted) return respond_error(deleted.error());
    if (!*deleted) return respond_error("Voucher not found or already deleted");
    return id_status(id, "deleted");
}

// ?voucher_type=Sales&prefix=INV-2026-[&voucher_number=...]: the next free
// number "{prefix}{sequence, at least four digits}", and whether the number
// given is already stored.
HttpResponse next_voucher_number(ServerContext& ctx, const HttpRequest& req) {
    const QueryParams query(req.target);
    auto company = named_company(query);
    if (company.refusal) return *company.refusal;
    const std::string type = query.text("voucher_type").value_or("");
    const std::string prefix = query.text("prefix").value_or("");
    // Only the type is required; a missing prefix goes on as an empty text and the number is then
    // the digits alone.
    if (type.empty()) return respond_error("voucher_type is required");
    auto sequence = ctx.books().next_voucher_sequence(company.id, type, prefix);
    if (!sequence) return respond_error(sequence.error());
    std::string digits = std::to_string(*sequence);
    // Sequence 7 with the prefix INV-2026- gives INV-2026-0007, while 12345 keeps its five digits.
    // The size test also guards the subtraction, which is unsigned and would wrap for more than
    // four digits.
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    JsonValue out = JsonValue::object();
    out["sequence"] = *sequence;
    out["voucher_number"] = prefix + digits;
    // "taken" is in the reply only when the request gave a voucher_number, so a client must not
    // read its absence as false.
    if (auto asked = query.text("voucher_number")) {
        auto taken = ctx.books().voucher_number_taken(company.id, type, *asked);
        if (!taken) return respond_error(taken.error());
        out["taken"] = *taken;
    }
    return respond_json(out);
}

// --- backup ----------------------------------------------------------------

HttpResponse backup_export(ServerContext& ctx, const HttpRequest& req) {
    auto named = named_company(QueryParams(req.target));
    if (named.refusal) return *named.refusal;
    const int64_t company_id = named.id;
    std::optional<std::string> company_name;
    // A failure to read the company does not stop the export; the name stays empty and
    // backup_content_disposition is called without one.
    if (auto company = ctx.books().get_company(company_id)) company_name = company->name;
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    // The clamp turns a clock set before 1970 into 0, so the file name is never built from a
    // negative time.
    const int64_t seconds = std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
    auto bytes = ctx.books().export_backup_bytes(company_id);
    if (!bytes) return respond_error("Backup export failed: " + bytes.error());
    HttpResponse res;
    res.set_header("Content-Type", "application/octet-stream");
    res.set_header("Content-Disposition", backup_content_disposition(company_name, seconds));
    res.set_header("Access-Control-Allow-Origin", "*");
    // Copies by range, not as a C string, so zero bytes in the backup are kept.
    res.body.assign(bytes->begin(), bytes->end());
    return res;
}

// No company is read from the request; the books get only the backup, from the upload file when
// there is one and otherwise from the bytes of the body.
HttpResponse backup_restore(ServerContext& ctx, const HttpRequest& req) {
    // A large upload arrives on disk and is restored from there, so a
    // database of gigabytes is never held in memory.
    auto result = req.upload ? ctx.books().restore_from_backup_file(req.upload->path().string())
                             : ctx.books().restore_from_backup_bytes(
                                   std::vector<std::uint8_t>(req.body.begin(), req.body.end()));
    if (!result) return respond_error(result.error());
    // The page reads `status`; `success` stays for other clients.
    JsonValue out = std::move(*result);
    // Set on the object the books returned, so its other fields go out unchanged beside "status".
    // `result` has been moved from and must not be read after this.
    out["status"] = "success";
    return respond_json(out);
}

}  // namespace zelvora::handlers
