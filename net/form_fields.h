#pragma once
#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace net {

// The fields of one form post, in insertion order. Writing a key that is already present
// replaces its value and keeps its place.
class FormFields {
 public:
  using Field = std::pair<QString, QString>;

  void Set(const QString& key, const QString& value);
  bool Contains(const QString& key) const;
  QString Value(const QString& key) const;

  const std::vector<Field>& Items() const { return fields_; }
  std::size_t size() const { return fields_.size(); }
  bool empty() const { return fields_.empty(); }
  auto begin() const { return fields_.begin(); }
  auto end() const { return fields_.end(); }

  // The body of an "application/x-www-form-urlencoded" post, UTF-8, fields in order, exactly as
  // HttpUtils::Post sends it.
  QByteArray ToFormBody() const;
  // One line per field, "key:value\r\n", in order.
  QString DataToString() const;

  bool operator==(const FormFields&) const = default;

 private:
  std::vector<Field> fields_;
};

}  // namespace net
