/*
 * Keeps the running totals and a bounded list of recent pushes behind one mutex, and turns them
 * into JSON. Each push becomes a log entry that updates the totals and goes to the front of the
 * list. Readers receive copies, so they need no lock afterwards.
 */
#include "tally_xml/port9000_state.h"

#include <utility>

#include "models/record_value.h"

namespace zelvora {

std::string to_json(const Port9000Log& log) { return record_to_json(log); }
std::string to_json(const std::vector<Port9000Log>& logs) { return record_to_json(logs); }
std::string to_json(const Port9000Status& status) { return record_to_json(status); }
JsonValue to_value(const Port9000Log& log) { return record_to_value(log); }
JsonValue to_value(const Port9000Status& status) { return record_to_value(status); }

Port9000Log Port9000State::record_import(std::string timestamp, std::string client, uint64_t payload_bytes,
                                         const Result<std::size_t>& outcome) {
    Port9000Log entry;
    entry.timestamp = std::move(timestamp);
    entry.client = std::move(client);
    entry.method = "POST";
    entry.payload_bytes = payload_bytes;
    // An import that worked but stored nothing counts as an error, with its own message;
    // outcome.error() is read only when the import failed.
    if (outcome.ok() && *outcome > 0) {
        entry.vouchers_imported = *outcome;
        entry.status = "SUCCESS";
        entry.message = "Successfully imported " + std::to_string(*outcome) + " voucher(s)";
    } else {
        entry.vouchers_imported = 0;
        entry.status = "ERROR";
        entry.message = outcome.ok() ? "Nothing was imported from the pushed document" : outcome.error();
    }

    std::lock_guard lock(mutex_);
    ++total_requests_;
    total_vouchers_imported_ += entry.vouchers_imported;
    // Taken after the increment, so ids start at 1 and keep rising even when old entries are
    // dropped from the back.
    entry.id = total_requests_;
    logs_.push_front(entry);
    while (logs_.size() > kMaxLogs) logs_.pop_back();
    return entry;
}

// Takes no lock itself: the caller must hold `mutex_`, as snapshot() does, so that totals and
// entries belong to the same moment.
Port9000Status Port9000State::view_locked() const {
    Port9000Status status;
    status.total_requests = total_requests_;
    status.total_vouchers_imported = total_vouchers_imported_;
    status.logs.assign(logs_.begin(), logs_.end());
    return status;
}

Port9000Status Port9000State::snapshot() const {
    std::lock_guard lock(mutex_);
    return view_locked();
}

uint64_t Port9000State::total_requests() const {
    std::lock_guard lock(mutex_);
    return total_requests_;
}

uint64_t Port9000State::total_vouchers_imported() const {
    std::lock_guard lock(mutex_);
    return total_vouchers_imported_;
}

}  // namespace zelvora
