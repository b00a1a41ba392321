#pragma once
// The one company a request acts on. Every books route names it with
// "company_id" in its query (the company routes also take the older "id");
// a read without it shows company 1, as does a write, but an id that is
// given must be a positive whole number, and a write must name a company
// that exists: a request never falls back to another company than the one
// it names.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "server/http_message.h"
#include "server/params.h"
#include "server/server_context.h"

namespace zelvora {

inline constexpr int64_t kDefaultCompany = 1;

// The company, or the reply that refuses the request.
struct CompanyChoice {
    int64_t id = kDefaultCompany;
    std::optional<HttpResponse> refusal;
};

// "company_id" (then the other names given, such as "id") read from the
// query; 400 when one is not a positive whole number, when company_id is
// given twice, or when two names disagree. None given: company 1.
CompanyChoice named_company(const QueryParams& query, std::initializer_list<std::string_view> names = {"company_id"});

// For a write: the named company, which must exist (404 when it does not).
CompanyChoice company_to_write(ServerContext& ctx, const QueryParams& query,
                               std::initializer_list<std::string_view> names = {"company_id"});

// The 404 of a write to a company that does not exist (500 when that cannot
// be read); nothing when it exists.
std::optional<HttpResponse> refuse_missing_company(ServerContext& ctx, int64_t company_id);

}  // namespace zelvora
