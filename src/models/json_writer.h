#pragma once
// Streaming JSON writer into one growing buffer, compact or two-space
// indented, and the templates that write any field-listed record with it.
// Records of other modules (declared with ZELVORA_RECORD) use
// record_to_json / record_to_json_pretty directly.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "models/record_fields.h"

namespace zelvora {

class JsonWriter {
public:
    explicit JsonWriter(std::string& out, bool pretty = false) : out_(out), pretty_(pretty) {}

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }
    // The next value written is this member's value.
    void key(std::string_view name);

    void null_value();
    void bool_value(bool v);
    void int_value(int64_t v);
    void uint_value(uint64_t v);
    void double_value(double v);  // null when not finite
    void string_value(std::string_view v);

private:
    void open(char bracket);
    void close(char bracket);
    void before_value();
    void newline_indent(size_t depth);

    std::string& out_;
    bool pretty_;
    bool after_key_ = false;
    // One entry per open container: whether it already has a member.
    std::vector<bool> has_members_;
};

// A generic value, objects in their (byte-sorted) key order.
void write_value(JsonWriter& w, const nlohmann::json& value);

template <class T>
void write_field(JsonWriter& w, const T& value);

template <FieldRecord R>
void write_record(JsonWriter& w, const R& record) {
    w.begin_object();
    visit_fields(record, [&w](std::string_view name, const auto& field) {
        w.key(name);
        write_field(w, field);
    });
    w.end_object();
}

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};

// Dispatch on the exact field type, so bool never swallows other kinds and
// int32/int64 (long or long long) all land on the integer writer.
template <class T>
void write_field(JsonWriter& w, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        w.bool_value(value);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        w.int_value(static_cast<int64_t>(value));
    } else if constexpr (std::is_integral_v<T>) {
        w.uint_value(static_cast<uint64_t>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        w.double_value(static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, std::string>) {
        w.string_value(value);
    } else if constexpr (is_optional<T>::value) {
        if (value) {
            write_field(w, *value);
        } else {
            w.null_value();
        }
    } else if constexpr (is_vector<T>::value) {
        w.begin_array();
        for (const auto& element : value) write_field(w, element);
        w.end_array();
    } else {
        static_assert(FieldRecord<T>, "field type has no JSON form");
        write_record(w, value);
    }
}

template <FieldRecord R>
std::string record_to_json(const R& record) {
    std::string out;
    out.reserve(128);
    JsonWriter w(out);
    write_record(w, record);
    return out;
}

template <FieldRecord R>
std::string record_to_json(const std::vector<R>& records) {
    std::string out;
    out.reserve(128);
    JsonWriter w(out);
    write_field(w, records);
    return out;
}

template <FieldRecord R>
std::string record_to_json_pretty(const R& record) {
    std::string out;
    out.reserve(256);
    JsonWriter w(out, true);
    write_record(w, record);
    return out;
}

}  // namespace zelvora
