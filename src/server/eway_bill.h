#pragma once
// The e-way bill document (NIC bulk-generation layout) for one voucher.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "models/json.h"
#include "models/masters.h"
#include "models/voucher.h"

namespace zelvora {

inline constexpr std::string_view kEwayBillVersion = "1.0.0421";

// The transport details of a bill, as the query gives them or defaulted.
struct EwayTransport {
    int64_t voucher_id = 1;
    std::string vehicle_no = "DL01AB1234";
    std::string transporter_name = "Direct Road Transport";
    std::string transporter_id;
    std::string trans_doc_no = "LR-1";
    int64_t distance = 50;
};

// The parameters of a raw request target, each with its default when it is
// absent, blank or not a usable value.
EwayTransport eway_transport_from_target(std::string_view target);

// "2026-04-15" -> "15/04/2026". A date not of that form is returned as
// stored, so the bill shows what the books hold rather than a made-up date.
std::string eway_doc_date(std::string_view iso_date);

// The whole document {"billLists": [bill], "version": "1.0.0421"}.
// `party` is the voucher's party ledger when it could be read.
JsonValue build_eway_bill(const Voucher& voucher, const Company& company, const std::optional<Ledger>& party,
                          const EwayTransport& transport);

}  // namespace zelvora
