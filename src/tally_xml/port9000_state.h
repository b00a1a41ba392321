#pragma once
// What the Tally XML listener remembers between requests: how many import
// pushes arrived, how many vouchers (and masters) they brought in, and the
// most recent pushes, newest first. One object per process, shared by
// reference count between the listener thread and the API server, behind its
// own lock. Nothing here touches the database, so holding this lock can
// never wait on the connection lock.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "models/json.h"
#include "models/json_writer.h"
#include "models/result.h"

namespace zelvora {

// One logged import push.
struct Port9000Log {
    uint64_t id = 0;  // total_requests right after this push was counted
    std::string timestamp;
    std::string client;
    std::string method;
    uint64_t payload_bytes = 0;
    uint64_t vouchers_imported = 0;
    std::string status;  // "SUCCESS" or "ERROR"
    std::string message;
};

// The listener's status as the API server reports it.
struct Port9000Status {
    bool active = false;
    uint16_t port = 0;
    uint64_t total_requests = 0;
    uint64_t total_vouchers_imported = 0;
    std::vector<Port9000Log> logs;
};

ZELVORA_RECORD(Port9000Log) {
    v("id", r.id);
    v("timestamp", r.timestamp);
    v("client", r.client);
    v("method", r.method);
    v("payload_bytes", r.payload_bytes);
    v("vouchers_imported", r.vouchers_imported);
    v("status", r.status);
    v("message", r.message);
}

ZELVORA_RECORD(Port9000Status) {
    v("active", r.active);
    v("port", r.port);
    v("total_requests", r.total_requests);
    v("total_vouchers_imported", r.total_vouchers_imported);
    v("logs", r.logs);
}

// Compact JSON, members in declared order.
std::string to_json(const Port9000Log& log);
std::string to_json(const std::vector<Port9000Log>& logs);
std::string to_json(const Port9000Status& status);
// Generic values, for placing inside objects assembled at run time.
JsonValue to_value(const Port9000Log& log);
JsonValue to_value(const Port9000Status& status);

class Port9000State {
public:
    static constexpr std::size_t kMaxLogs = 50;

    // Counts one import push and logs it at the front, dropping the oldest
    // entry beyond kMaxLogs. `outcome` is the import's count or its error.
    // A count of zero imported nothing and is logged as an error, never as a
    // success. Returns the entry as logged.
    Port9000Log record_import(std::string timestamp, std::string client, uint64_t payload_bytes,
                              const Result<std::size_t>& outcome);

    // A consistent copy of the counters and the log; `active` and `port`
    // are the caller's to set.
    Port9000Status snapshot() const;

    // Runs f(const Port9000Status&) while holding the state lock, for a
    // reader that must answer from exactly what it saw. f must not take the
    // database lock.
    template <class F>
    decltype(auto) read(F&& f) const {
        std::lock_guard lock(mutex_);
        const Port9000Status view = view_locked();
        return f(view);
    }

    uint64_t total_requests() const;
    uint64_t total_vouchers_imported() const;

private:
    Port9000Status view_locked() const;

    mutable std::mutex mutex_;
    uint64_t total_requests_ = 0;
    uint64_t total_vouchers_imported_ = 0;
    std::deque<Port9000Log> logs_;  // newest first
};

}  // namespace zelvora
