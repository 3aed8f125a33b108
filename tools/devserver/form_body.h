#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devserver {

using FieldList = std::vector<std::pair<std::string, std::string>>;

// Decodes one "application/x-www-form-urlencoded" component: '+' is a space, "%XX" a byte; a '%'
// that does not start a valid escape stays as it is.
std::string FormDecode(std::string_view text);

// The fields of a form body in the order they were sent, repeated keys included.
FieldList ParseFormBody(std::string_view body);

}  // namespace devserver
