#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>
#include <optional>

namespace foundation::propertylist {

// Property-list values (bool, integer, float, double, string, data, date, array,
// dictionary) as tagged JSON, so that each reads back with the type it was written
// with: {"integer": 3}, {"double": 3}, {"array": [{"string": "a"}]}.

// Brings a value into the stored set of types, or returns an invalid QVariant.
QVariant normalized(const QVariant& v);
// `v` must be normalized.
QJsonObject encode(const QVariant& v);
// One tagged value; nothing when the tag or its payload is malformed.
std::optional<QVariant> decode(const QJsonValue& json, int depth = 0);

}  // namespace foundation::propertylist
