/*
 * Routes one text message to one registered handler and turns the outcome, a C++ exception
 * included, into a VexilReply. The text before the first separator picks the handler; the rest
 * reaches it as a view into the message, which ParseTree can turn into JSON. Handlers run inside
 * the dispatch call itself.
 */
#include "records/command_table.h"

namespace com::vantrel::pelmora::DataBase {

namespace {
constexpr std::size_t kExpectedCommands = 30;
constexpr std::string_view kSeparator = "::";
}  // namespace

std::optional<Json> ParseTree(Argument argument) {
  if (!argument) throw JsonError("missing argument: the message has no \"::\"");
  if (argument->empty()) return std::nullopt;
  Json tree = JsonMapper::Parse(*argument);
  if (tree.is_null()) return std::nullopt;
  return tree;
}

std::string DumpJson(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

CommandTable::CommandTable() { _handlers.reserve(kExpectedCommands); }

void CommandTable::RegisterHandler(std::string cmd, Handler handler) {
  _handlers.insert_or_assign(std::move(cmd), std::move(handler));
}

void CommandTable::UnRegisterHandler(std::string_view cmd) {
  if (auto it = _handlers.find(cmd); it != _handlers.end()) _handlers.erase(it);
}

VexilReply CommandTable::onVexilMessage(std::optional<std::string_view> msg) const noexcept {
  if (!msg) return {};
  const std::size_t split = msg->find(kSeparator);
  const std::string_view cmd = msg->substr(0, split);
  if (cmd.empty()) return {};
  auto it = _handlers.find(cmd);
  if (it == _handlers.end()) return {};
  Argument argument;
  // "a::b::c" gives the command "a" and the argument "b::c"; "a::" gives an empty argument, "a"
  // none.
  if (split != std::string_view::npos) argument = msg->substr(split + kSeparator.size());
  try {
    return {it->second(argument), {}};
  } catch (const std::exception& e) {
    return {std::nullopt, std::string(cmd) + ": " + e.what()};
  } catch (...) {
    // An exception of another type must stop here too, since leaving a noexcept function ends the
    // process.
    return {std::nullopt, std::string(cmd) + ": unknown error"};
  }
}

}  // namespace com::vantrel::pelmora::DataBase
