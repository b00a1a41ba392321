#pragma once
// Conversion of a field-listed record into a generic value, for placing it
// inside an object assembled at run time (its members then come out in key
// order, with the same values as the compact form).
#include <cmath>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "models/json_writer.h"

namespace zelvora {

template <class T>
nlohmann::json field_to_value(const T& value);

template <FieldRecord R>
nlohmann::json record_to_value(const R& record) {
    nlohmann::json object = nlohmann::json::object();
    visit_fields(record, [&object](std::string_view name, const auto& field) {
        object[std::string(name)] = field_to_value(field);
    });
    return object;
}

template <class T>
nlohmann::json field_to_value(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return nlohmann::json(value);
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        return nlohmann::json(static_cast<int64_t>(value));
    } else if constexpr (std::is_integral_v<T>) {
        return nlohmann::json(static_cast<uint64_t>(value));
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) return nlohmann::json(nullptr);
        return nlohmann::json(static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return nlohmann::json(value);
    } else if constexpr (is_optional<T>::value) {
        if (!value) return nlohmann::json(nullptr);
        return field_to_value(*value);
    } else if constexpr (is_vector<T>::value) {
        nlohmann::json array = nlohmann::json::array();
        for (const auto& element : value) array.push_back(field_to_value(element));
        return array;
    } else {
        static_assert(FieldRecord<T>, "field type has no JSON form");
        return record_to_value(value);
    }
}

}  // namespace zelvora
