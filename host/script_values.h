#pragma once
// Script values to the host's small types and back, one reading for every binding: a point is
// {x, y} (or [x, y]); a coordinate that is missing or null reads 0. A colour is {r, g, b, a} with
// 8-bit channels, alpha 255 when missing.
//
// Lists coming from script are array-likes whose "length" a lesson controls, so every reader takes
// the most it will copy and refuses a longer list before it touches a single element.
#include <QJSValue>
#include <QString>

#include <vector>

#include "engine/core/math.h"
#include "host/texture_drawing_aux.h"

namespace com::vantrel::starter {

engine::Vec2 ToVec2(const QJSValue& v);
engine::Vec3 ToVec3(const QJSValue& v);
Color32 ToColor32(const QJSValue& v);
QJSValue Point(QJSEngine& engine, engine::Vec2 p);

// The length of a script list; throws std::invalid_argument for a value without a length and
// std::length_error for one longer than `limit`, naming `what` and the limit.
std::size_t ListLength(const QJSValue& list, std::size_t limit, const char* what);
// The points of a script list; throws as ListLength does, and std::invalid_argument for a point
// whose coordinates are not finite numbers.
std::vector<engine::Vec2> ToPoints(const QJSValue& list, std::size_t limit, const char* what);

// An integer argument: a finite number within 32 bits, taken toward zero; else throws
// std::invalid_argument (not a number) or std::out_of_range, naming `what`.
int ToInt(const QJSValue& v, const char* what);

// `v` when it is a finite number; else throws std::invalid_argument naming `what`.
double Finite(double v, const char* what);
engine::Vec2 Finite(engine::Vec2 v, const char* what);

}  // namespace com::vantrel::starter
