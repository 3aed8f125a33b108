#include "packages/edu/records.h"

#include <QStringList>

#include "platform/json_record.h"
#include "platform/log.h"

namespace Plugins::Tamsor {

std::optional<BundleContainer> BundleContainer::Parse(const QByteArray& text, QString* error) {
  const platform::JsonParse parsed = platform::TryParseJson(std::string_view(text.constData(), std::size_t(text.size())));
  if (!parsed) {
    if (error) *error = QString::fromStdString(parsed.error);
    return std::nullopt;
  }
  try {
    return platform::ReadJson<BundleContainer>(*parsed.value, platform::kScriptNumbers);
  } catch (const platform::JsonError& e) {
    if (error) *error = QString::fromUtf8(e.what());
    return std::nullopt;
  }
}

QString VersionInfo::ToSaveString() const {
  if (LocalVersion.isEmpty()) return QStringLiteral("%1:%2:%3").arg(Key, NetVersion, Md5hash);
  return QStringLiteral("%1:%2:%3:%4").arg(Key, LocalVersion, NetVersion, Md5hash);
}

bool VersionInfo::LoadFromString(const QString& value) {
  const QStringList parts = value.split(QLatin1Char(':'));
  if (!value.isEmpty() && parts.size() == 4) {
    Key = parts[0];
    LocalVersion = parts[1];
    NetVersion = parts[2];
    Md5hash = parts[3];
    return true;
  }
  if (!value.isEmpty() && parts.size() == 3) {
    Key = parts[0];
    NetVersion = parts[1];
    Md5hash = parts[2];
    return true;
  }
  platform::Log::Error(QStringLiteral("wrong string data:") + value);
  return false;
}

}  // namespace Plugins::Tamsor
