// Opens a preference store, prints one integer of it and tries to change it twice, printing
// whether each save succeeded. Run as another user, it shows what a store it cannot write gives.
#include "platform/prefs.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc != 3) return 2;
  const QString key = QString::fromLocal8Bit(argv[2]);
  platform::Prefs prefs(QString::fromLocal8Bit(argv[1]));
  std::printf("%d\n", prefs.GetInt(key));
  for (int value : {2, 3}) {
    prefs.SetInt(key, value);
    std::printf("%s\n", prefs.Save() ? "saved" : "not saved");
  }
  std::printf("%d\n", prefs.GetInt(key));
  return 0;
}
