#pragma once
// The literacy course's textbook table: the units of its two volumes in order, each with the
// characters its lessons earn. Position p of the table (from 0, over both volumes) belongs to the
// lesson at position p + 1; the mark '#' stands for a lesson without a character (a test).
#include <QList>
#include <QString>
#include <vector>

namespace maps {

class MenuItem {
 public:
  MenuItem(QString name, std::vector<char16_t> data) : name_(std::move(name)), data_(std::move(data)) {}
  const QString& Name() const { return name_; }
  const std::vector<char16_t>& Data() const { return data_; }
  // The running total of the Data lengths up to and including this unit, over both volumes.
  int EndPosition() const { return endPosition_; }
  int FirstPosition() const { return endPosition_ - int(data_.size()); }

 private:
  friend class Menu;
  QString name_;
  std::vector<char16_t> data_;
  int endPosition_ = 0;
};

class Menu {
 public:
  static constexpr char16_t kMark = u'#';
  static const QList<MenuItem>& Volume1() { return Units().volume1; }
  static const QList<MenuItem>& Volume2() { return Units().volume2; }
  // Where volume 1 ends: the first position of volume 2.
  static int Volume1End() { return Volume1().back().EndPosition(); }
  // The character of a table position, or the mark for a test and for a position outside the table.
  static char16_t At(int position);

 private:
  struct Table {
    QList<MenuItem> volume1;
    QList<MenuItem> volume2;
  };
  static const Table& Units();
  static MenuItem Unit(const char16_t* name, const char16_t* data);
  static void Number(Table& t);
};

}  // namespace maps
