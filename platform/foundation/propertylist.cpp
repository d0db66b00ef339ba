/*
 * Converts variants to tagged JSON and back without losing their type. A value first goes through
 * normalized(), which narrows it to the types encode() has a case for; encode() does no checking
 * and treats whatever it has no case for as a map. decode() takes nothing for granted: it checks
 * tag and payload at each level, and one bad element makes the whole value fail.
 */
#include "platform/foundation/propertylist.h"

#include <QDateTime>
#include <QJsonArray>
#include <cmath>
#include <limits>

namespace foundation::propertylist {
namespace {

// JSON numbers cannot express NaN or the infinities, so these travel as strings that
// decodeNumber() turns back; other strings are refused there.
QJsonValue encodeNumber(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  return d;
}

std::optional<double> decodeNumber(const QJsonValue& v) {
  if (v.isDouble()) return v.toDouble();
  if (v == QJsonValue("nan")) return std::numeric_limits<double>::quiet_NaN();
  if (v == QJsonValue("inf")) return std::numeric_limits<double>::infinity();
  if (v == QJsonValue("-inf")) return -std::numeric_limits<double>::infinity();
  return std::nullopt;
}

}  // namespace

QVariant normalized(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
      return v;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
      // Integers of all widths become qint64, so encode() needs a single integer case.
      return QVariant(v.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
      // Unsigned values above 9223372036854775807 have no qint64 form and are refused rather than
      // wrapped to a negative number.
      if (v.toULongLong() > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return {};
      return QVariant(v.toLongLong());
    case QMetaType::QDateTime:
      return v.toDateTime().isValid() ? QVariant(v.toDateTime()) : QVariant();
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
      QVariantList out;
      for (const QVariant& item : v.toList()) {
        QVariant n = normalized(item);
        // One element that cannot be stored invalidates the whole list, so nothing is dropped
        // silently; maps do the same. A QStringList comes out as a QVariantList.
        if (!n.isValid()) return {};
        out.append(n);
      }
      return out;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
      QVariantMap out;
      const QVariantMap in = v.toMap();
      for (auto it = in.begin(); it != in.end(); ++it) {
        QVariant n = normalized(it.value());
        if (!n.isValid()) return {};
        out.insert(it.key(), n);
      }
      return out;
    }
    default:
      return {};
  }
}

QJsonObject encode(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Bool:
      return {{"bool", v.toBool()}};
    case QMetaType::LongLong:
      return {{"integer", v.toLongLong()}};
    case QMetaType::Float:
      return {{"float", encodeNumber(v.toFloat())}};
    case QMetaType::Double:
      return {{"double", encodeNumber(v.toDouble())}};
    case QMetaType::QString:
      return {{"string", v.toString()}};
    case QMetaType::QByteArray:
      return {{"data", QString::fromLatin1(v.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
      // The instant is kept to the millisecond but the zone is not: 14:00 at +02:00 is written as
      // 12:00:00.000Z and reads back as UTC.
      return {{"date", v.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
    case QMetaType::QVariantList: {
      QJsonArray items;
      for (const QVariant& item : v.toList()) items.append(encode(item));
      return {{"array", items}};
    }
    default: {  // QVariantMap: normalized() lets nothing else in
      QJsonObject entries;
      const QVariantMap map = v.toMap();
      for (auto it = map.begin(); it != map.end(); ++it) entries.insert(it.key(), encode(it.value()));
      return {{"dictionary", entries}};
    }
  }
}

std::optional<QVariant> decode(const QJsonValue& json, int depth) {
  // The outermost value has depth 0 and each array or dictionary adds one, so a value at depth 64
  // is still read and one at 65 is refused. This bounds the recursion on deeply nested input.
  if (!json.isObject() || depth > 64) return std::nullopt;
  const QJsonObject object = json.toObject();
  if (object.size() != 1) return std::nullopt;
  const QString tag = object.begin().key();
  const QJsonValue v = object.begin().value();
  if (tag == "bool" && v.isBool()) return QVariant(v.toBool());
  if (tag == "integer" && v.isDouble()) {
    const qint64 i = v.toInteger();
    if (i == 0 && v.toDouble() != 0.0) return std::nullopt;  // a fraction or out of range
    return QVariant(i);
  }
  if (tag == "float" || tag == "double") {
    const auto d = decodeNumber(v);
    if (!d) return std::nullopt;
    return tag == "float" ? QVariant(static_cast<float>(*d)) : QVariant(*d);
  }
  if (tag == "string" && v.isString()) return QVariant(v.toString());
  if (tag == "data" && v.isString()) {
    auto bytes =
        QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes) return std::nullopt;
    return QVariant(*bytes);
  }
  if (tag == "date" && v.isString()) {
    const QDateTime date = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    if (!date.isValid()) return std::nullopt;
    return QVariant(date);
  }
  if (tag == "array" && v.isArray()) {
    QVariantList out;
    for (const QJsonValue& item : v.toArray()) {
      auto decoded = decode(item, depth + 1);
      if (!decoded) return std::nullopt;
      out.append(*decoded);
    }
    return QVariant(out);
  }
  if (tag == "dictionary" && v.isObject()) {
    QVariantMap out;
    const QJsonObject entries = v.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      auto decoded = decode(it.value(), depth + 1);
      if (!decoded) return std::nullopt;
      out.insert(it.key(), *decoded);
    }
    return QVariant(out);
  }
  return std::nullopt;
}

}  // namespace foundation::propertylist
