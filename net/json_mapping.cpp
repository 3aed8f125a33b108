/*
 * Turns a reply body into a JSON object or an error text starting with "reply: ", and gives
 * mapping errors without a field path that same start.
 */
#include "net/json_mapping.h"

namespace net {

QString ReplyErrorText(const platform::JsonError& e) {
  // An error about the whole value says so, as every other reply failure does.
  const QString text = QString::fromUtf8(e.what());
  return e.Path().empty() ? QStringLiteral("reply: ") + text : text;
}

Mapped<Json> ParseObject(std::string_view body) {
  Mapped<Json> parsed;
  platform::JsonParse j = platform::TryParseJson(body);
  if (!j) {
    // The empty body is tested first, since it also fails to parse and would otherwise be reported
    // as not being JSON.
    parsed.error = body.empty() ? QStringLiteral("reply: the body is empty")
                   : j.tooDeep  ? QStringLiteral("reply: the body is nested too deeply")
                                : QStringLiteral("reply: the body is not JSON");
  } else if (!j.value->is_object()) {
    parsed.error = QStringLiteral("reply: expected an object, found %1")
                       .arg(QString::fromStdString(platform::DescribeJson(*j.value)));
  } else {
    parsed.value = std::move(j.value);
  }
  return parsed;
}

}  // namespace net
