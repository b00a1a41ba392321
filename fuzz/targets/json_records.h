#pragma once
// The JSON reader on arbitrary bytes: every record type that the API
// receives, and the generic-value reader. Whatever a record read accepts must
// be written back and read again to the same text, so nothing a client sends
// can be stored in a form that we cannot serve back.
#include <string>
#include <string_view>

#include "models/json.h"
#include "targets/fail.h"

namespace zelvora::fuzz {

template <class R>
void read_record(std::string_view text, const Fail& fail, const char* type) {
    auto first = from_json<R>(text);
    if (!first) {
        if (first.error().empty()) fail(std::string(type) + ": a refusal without a message");
        return;
    }
    const std::string written = to_json(*first);
    auto again = from_json<R>(written);
    if (!again) return fail(std::string(type) + ": what we wrote does not read back: " + again.error());
    if (to_json(*again) != written) fail(std::string(type) + ": read back differently");
}

inline void json_records_one(std::string_view text, const Fail& fail) {
    read_record<Company>(text, fail, "Company");
    read_record<Ledger>(text, fail, "Ledger");
    read_record<StockItem>(text, fail, "StockItem");
    read_record<Godown>(text, fail, "Godown");
    read_record<CostCentre>(text, fail, "CostCentre");
    read_record<Voucher>(text, fail, "Voucher");
    read_record<VoucherEntry>(text, fail, "VoucherEntry");
    read_record<InventoryEntry>(text, fail, "InventoryEntry");

    auto value = parse_json(text);
    if (!value) {
        if (value.error().empty()) fail("parse_json: a refusal without a message");
        return;
    }
    // The writers never throw, and what they write reads back.
    const std::string compact = dump_json(*value);
    (void)dump_json_pretty(*value);
    auto again = parse_json(compact);
    if (!again) return fail("parse_json: what we wrote does not read back: " + again.error());
    if (dump_json(*again) != compact) fail("parse_json: read back differently");
}

}  // namespace zelvora::fuzz
