/*
 * Converts script values to engine vectors, colours, lists and integers, and points back to script
 * objects. Vectors and colours are read leniently, with defaults for missing parts, while
 * ListLength, ToInt and Finite throw standard exceptions that name the caller's what. ToPoints
 * combines the two: it reads each item leniently, then passes it through Finite.
 */
#include "host/script_values.h"

#include <QJSEngine>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace com::vantrel::starter {

namespace {
// Arrays are read by index, other values by name. [3] gives x 3 and y 0, but a text that is no
// number gives NaN, not 0.
float Axis(const QJSValue& v, const char* name, quint32 index) {
  const QJSValue part = v.isArray() ? v.property(index) : v.property(QString::fromLatin1(name));
  return part.isUndefined() || part.isNull() ? 0.f : float(part.toNumber());
}

// Clamps, then drops the fraction: {r: 300, g: -5, b: 12.7} becomes 255, 0, 12 with alpha 255.
// Only undefined takes the fallback; a null alpha counts as 0.
std::uint8_t Channel(const QJSValue& v, const char* name, int fallback) {
  const QJSValue c = v.property(QString::fromLatin1(name));
  const double n = c.isUndefined() ? fallback : c.toNumber();
  // NaN compares false both ways and lands on 0.
  return std::uint8_t(n >= 255 ? 255 : n > 0 ? int(n) : 0);
}
}  // namespace

engine::Vec2 ToVec2(const QJSValue& v) { return {Axis(v, "x", 0), Axis(v, "y", 1)}; }

engine::Vec3 ToVec3(const QJSValue& v) { return {Axis(v, "x", 0), Axis(v, "y", 1), Axis(v, "z", 2)}; }

Color32 ToColor32(const QJSValue& v) {
  return {Channel(v, "r", 0), Channel(v, "g", 0), Channel(v, "b", 0), Channel(v, "a", 255)};
}

QJSValue Point(QJSEngine& engine, engine::Vec2 p) {
  QJSValue v = engine.newObject();
  v.setProperty(QStringLiteral("x"), double(p.x));
  v.setProperty(QStringLiteral("y"), double(p.y));
  return v;
}

std::size_t ListLength(const QJSValue& list, std::size_t limit, const char* what) {
  const QJSValue length = list.isObject() ? list.property(QStringLiteral("length")) : QJSValue();
  // The negated comparison also refuses a NaN length.
  if (!length.isNumber() || !(length.toNumber() >= 0))
    throw std::invalid_argument(std::string(what) + " needs a list");
  const double n = std::floor(length.toNumber());
  // Compared as a double, before the cast, so an infinite or huge length is refused rather than
  // converted. A length of 2.7 counts as 2.
  if (n > double(limit))
    throw std::length_error(std::string(what) + " takes at most " + std::to_string(limit) + " items, not " +
                            QString::number(n, 'g', 15).toStdString());
  return std::size_t(n);
}

std::vector<engine::Vec2> ToPoints(const QJSValue& list, std::size_t limit, const char* what) {
  // The length is checked against the limit before any memory is reserved for it.
  const std::size_t n = ListLength(list, limit, what);
  std::vector<engine::Vec2> points;
  points.reserve(n);
  // A hole in the list reads as (0, 0); an item with a NaN part throws and no points are returned.
  for (std::size_t i = 0; i < n; ++i) points.push_back(Finite(ToVec2(list.property(quint32(i))), what));
  return points;
}

int ToInt(const QJSValue& v, const char* what) {
  if (!v.isNumber() || !std::isfinite(v.toNumber())) throw std::invalid_argument(std::string(what) + " needs a whole number");
  // Truncated before the range check, so 2147483647.9 still passes as 2147483647, and -1.5 gives
  // -1.
  const double n = std::trunc(v.toNumber());
  if (n < -2147483648.0 || n > 2147483647.0)
    throw std::out_of_range(std::string(what) + ": " + QString::number(n, 'g', 15).toStdString() + " is past 32 bits");
  return int(n);
}

double Finite(double v, const char* what) {
  if (!std::isfinite(v)) throw std::invalid_argument(std::string(what) + " needs a finite number");
  return v;
}

engine::Vec2 Finite(engine::Vec2 v, const char* what) {
  if (!std::isfinite(v.x) || !std::isfinite(v.y))
    throw std::invalid_argument(std::string(what) + " needs points with finite x and y");
  return v;
}

}  // namespace com::vantrel::starter
