#pragma once
// The table of text commands through which running lessons reach the study records.
//
// A lesson sends "command::argument" and gets one text back, or none. A failing command is not an
// exception for the caller: the C++ error stays inside onVexilMessage and comes out as an error
// text, which the lesson host raises in the lesson as a script error.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "records/json_mapper.h"

namespace com::vantrel::pelmora::DataBase {

// A command's argument: none when the message had no "::".
using Argument = std::optional<std::string_view>;
// A command's reply: none, or a text (possibly empty).
using Reply = std::optional<std::string>;
using Handler = std::function<Reply(Argument)>;

// The outcome of one message.
struct VexilReply {
  Reply text;
  // Set when the command failed; the text is then none.
  std::string error;
  bool ok() const { return error.empty(); }
};

// Argument forms. A record or a tree is absent for an empty argument or "null"; a message without
// an argument, malformed JSON or a record of the wrong shape throws.
std::optional<Json> ParseTree(Argument argument);

template <class T>
std::optional<T> ParseRecord(Argument argument) {
  std::optional<Json> tree = ParseTree(argument);
  if (!tree) return std::nullopt;
  return tree->get<T>();
}

// Compact JSON of a reply; any text that is not valid UTF-8 is replaced rather than failing.
std::string DumpJson(const Json& value);

class CommandTable {
 public:
  CommandTable();

  // Registers `handler` under `cmd` (exact, case-sensitive), replacing an earlier one.
  void RegisterHandler(std::string cmd, Handler handler);
  // Registers a handler taking the argument parsed into T (std::optional<T>).
  template <class T, class F>
  void RegisterHandler(std::string cmd, F handler) {
    RegisterHandler(std::move(cmd),
                    Handler([handler = std::move(handler)](Argument a) -> Reply { return handler(ParseRecord<T>(a)); }));
  }
  void UnRegisterHandler(std::string_view cmd);
  std::size_t Count() const { return _handlers.size(); }

  // Splits `msg` at the first "::" and runs the command's handler with the rest. An absent
  // message, an empty command and a command without a handler are answered with none.
  VexilReply onVexilMessage(std::optional<std::string_view> msg) const noexcept;

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Handler, NameHash, std::equal_to<>> _handlers;
};

}  // namespace com::vantrel::pelmora::DataBase
