#pragma once
// The e-way bill document (NIC bulk-generation layout) for one voucher.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "gst/supplies.h"
#include "models/json.h"
#include "models/masters.h"
#include "models/voucher.h"

namespace zelvora {

inline constexpr std::string_view kEwayBillVersion = "1.0.0421";

// The transport details of a bill, as the query gives them. Nothing is
// made up: a detail the user did not give stays empty, and the distance,
// which the bill cannot go without, stays unknown.
struct EwayTransport {
    int64_t voucher_id = 1;
    std::string vehicle_no;
    std::string transporter_name;
    std::string transporter_id;
    std::string trans_doc_no;
    std::optional<int64_t> distance;
};

// The parameters of a raw request target; a blank or unusable value counts
// as not given.
EwayTransport eway_transport_from_target(std::string_view target);

// "2026-04-15" -> "15/04/2026". A date not of that form is returned as
// stored, so the bill shows what the books hold rather than a made-up date.
std::string eway_doc_date(std::string_view iso_date);

// The whole document {"billLists": [bill], "version": "1.0.0421"}, or, when
// the books lack what the bill must carry, the list of what to fill in.
struct EwayBillResult {
    JsonValue document;
    std::vector<std::string> missing;
};
EwayBillResult build_eway_bill(const Voucher& voucher, const GstMasters& masters, const EwayTransport& transport);

}  // namespace zelvora
