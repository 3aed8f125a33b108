// Writes a stream of saves into a preference store until it is killed. Every save moves all keys
// to the next generation in one go, so a reader can tell a complete state from a torn one.
#include "platform/prefs.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 2;
  const int keys = QString::fromLocal8Bit(argv[2]).toInt();
  platform::Prefs prefs(QString::fromLocal8Bit(argv[1]));
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  for (int gen = prefs.GetInt(QStringLiteral("gen")) + 1;; ++gen) {
    prefs.SetInt(QStringLiteral("gen"), gen);
    for (int k = 0; k < keys; ++k) {
      prefs.SetString(QStringLiteral("text/%1").arg(k), QStringLiteral("第%1代").arg(gen));
      prefs.SetFloat(QStringLiteral("float#%1").arg(k), float(gen) / 10.0f);
    }
    if (gen % 2)
      prefs.SetInt(QStringLiteral("odd"), gen);
    else
      prefs.DeleteKey(QStringLiteral("odd"));
    if (!prefs.Save()) return 1;
  }
}
