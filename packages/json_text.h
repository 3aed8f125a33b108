#pragma once
// The one place where package and cache files turn from text into JSON. Nesting is capped so that
// a hostile file gives an error instead of exhausting the stack of whatever walks the result.
#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace packages {

constexpr int kMaxJsonDepth = 32;

std::optional<nlohmann::ordered_json> ParseJson(const QByteArray& text, QString* error);

}  // namespace packages
