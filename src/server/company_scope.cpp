/*
 * Settles which company a request acts on and turns a problem with that choice into a ready reply.
 * Parsing the query comes first and needs no books; a write then also looks the company up.
 * Callers must test `refusal` before they use `id`, which still holds the default when the query
 * was refused.
 */
#include "server/company_scope.h"

#include <string>

#include "db/request_scope.h"
#include "server/respond.h"

namespace zelvora {

CompanyChoice named_company(const QueryParams& query, std::initializer_list<std::string_view> names) {
    CompanyChoice choice;
    if (query.count("company_id") > 1) {
        choice.refusal = respond_error("company_id is given more than once; a request acts on one company");
        return choice;
    }
    std::optional<int64_t> found;
    std::string_view found_name;
    for (std::string_view name : names) {
        auto id = query.id(name);
        if (!id) {
            choice.refusal = respond_error(id.error());
            return choice;
        }
        // An absent name is skipped, so only names that are present get compared: company_id=3
        // with id=3 passes, company_id=3 with id=4 is refused.
        if (!*id) continue;
        if (found && *found != **id) {
            choice.refusal = respond_error(std::string(found_name) + " and " + std::string(name) +
                                           " name different companies");
            return choice;
        }
        found = **id;
        found_name = name;
    }
    if (found) choice.id = *found;
    return choice;
}

std::optional<HttpResponse> refuse_missing_company(ServerContext& ctx, int64_t company_id) {
    auto exists = company_exists(ctx.books(), company_id);
    if (!exists) return respond_error_status(500, "Cannot read the companies: " + exists.error());
    if (!*exists) return respond_error_status(404, "Company " + std::to_string(company_id) + " does not exist");
    return std::nullopt;
}

CompanyChoice company_to_write(ServerContext& ctx, const QueryParams& query,
                               std::initializer_list<std::string_view> names) {
    CompanyChoice choice = named_company(query, names);
    // A refused query keeps its own reply and the books are not asked.
    if (!choice.refusal) choice.refusal = refuse_missing_company(ctx, choice.id);
    return choice;
}

}  // namespace zelvora
