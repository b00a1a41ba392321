// The JSON forms of the records declared in json.h, all produced from the
// records' field lists.
#include "models/json.h"
#include "models/json_writer.h"
#include "models/record_value.h"

namespace zelvora {

#define ZELVORA_DEFINE_JSON(R)                                                      \
    std::string to_json(const R& record) { return record_to_json(record); }         \
    std::string to_json(const std::vector<R>& records) { return record_to_json(records); } \
    JsonValue to_value(const R& record) { return record_to_value(record); }         \
    JsonValue to_value(const std::vector<R>& records) { return field_to_value(records); }
ZELVORA_JSON_RECORDS(ZELVORA_DEFINE_JSON)
#undef ZELVORA_DEFINE_JSON

}  // namespace zelvora
